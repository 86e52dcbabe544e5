/*
 * Turns a program's table of options into a parsed command line and a help page, leaving the
 * splitting of arguments to Qt. ParseCommandLine registers the rows with QCommandLineParser,
 * copies what it found into a ParsedCommandLine, and answers help and version requests itself;
 * ExitStatusOfCommandLine reduces the outcome to an exit status, or to nothing when the program
 * should go on. Parser and help page both take their rows from WithStandardOptions, so an option
 * added to the usage reaches both, except that hidden rows are accepted but not listed.
 */
#include "core/platform/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// Arguments go through Qt as Latin-1, one character a byte, so that a file
// name that is not valid in the locale's encoding comes back as it was given.
QString FromBytes(std::string_view bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }
// Undoes FromBytes exactly. Only text made by it belongs here, since characters beyond Latin-1
// would be lost.
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

// The options every program has.
std::vector<OptionRow> WithStandardOptions(const ProgramUsage& usage) {
    // The program's own rows must not use h, help or version: Qt refuses an option whose name is
    // already taken.
    std::vector<OptionRow> options = usage.options;
    options.push_back({{"h", "help"}, "", "이 도움말을 보입니다"});
    options.push_back({{"version"}, "", "판 정보를 보입니다"});
    return options;
}

std::string Dashed(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

// Terminal columns of UTF-8 text: Hangul and other wide characters take two.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t c = byte;
        std::size_t length = 1;
        // The lead byte gives the length and the top bits. 파 is ED 8C 8C: 0xD, then 0x34C, then
        // 0xD30C, which lies in the Hangul range and counts two columns.
        if (byte >= 0xF0) length = 4, c = byte & 0x07;
        else if (byte >= 0xE0) length = 3, c = byte & 0x0F;
        else if (byte >= 0xC0) length = 2, c = byte & 0x1F;
        // A sequence cut off by the end of the text stops here; the step below may then pass the
        // end, which ends the outer loop.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
        columns += wide ? 2 : 1;
    }
    return columns;
}

// "-o, --output 파일"; options without a short name line up under the long
// names of those with one.
std::string Label(const OptionRow& option, bool anyShort) {
    std::string shorts, longs;
    for (const std::string& name : option.names) {
        // Sorting by length puts short names first whatever their order in the row.
        std::string& into = name.size() == 1 ? shorts : longs;
        into += (into.empty() ? "" : ", ") + Dashed(name);
    }
    // The four spaces are as wide as "-o, ".
    std::string label = shorts.empty() ? std::string(anyShort ? "    " : "") : shorts + (longs.empty() ? "" : ", ");
    label += longs;
    if (!option.valueName.empty()) label += " " + option.valueName;
    return label;
}

// Qt's refusal in Korean. Qt stops at the first value it misses and names
// the argument as given.
std::string KoreanError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    // Unknown names come first, ahead of any complaint about values. Qt reports them without
    // dashes, so these are put back.
    if (!unknown.isEmpty()) {
        std::string names;
        for (const QString& name : unknown) names += (names.empty() ? "" : ", ") + Dashed(ToBytes(name));
        return "알 수 없는 옵션입니다: " + names;
    }
    const QString text = parser.errorText();
    // These patterns depend on Qt's English wording; a message that matches neither is passed on
    // as Qt wrote it.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    if (const auto m = missing.match(text); m.hasMatch()) return ToBytes(m.captured(1)) + " 다음에 값이 필요합니다";
    if (const auto m = unexpected.match(text); m.hasMatch()) return ToBytes(m.captured(1)) + " 에는 값을 줄 수 없습니다";
    return text.toStdString();
}

}  // namespace

bool ParsedCommandLine::Has(std::string_view name) const { return values_.find(name) != values_.end(); }

// The last value wins: "-o a -o b" gives b. Nothing comes back both for an option not given and
// for one given without a value; Has tells them apart.
std::optional<std::string> ParsedCommandLine::Value(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end() || found->second.empty()) return std::nullopt;
    return found->second.back();
}

std::vector<std::string> ParsedCommandLine::Values(std::string_view name) const {
    const auto found = values_.find(name);
    return found == values_.end() ? std::vector<std::string>{} : found->second;
}

std::string HelpText(const ProgramUsage& usage) {
    const std::vector<OptionRow> options = WithStandardOptions(usage);
    const bool anyShort = std::any_of(options.begin(), options.end(), [](const OptionRow& o) {
        return std::any_of(o.names.begin(), o.names.end(), [](const std::string& n) { return n.size() == 1; });
    });
    // A long label takes a line of its own rather than push every help to the right.
    constexpr std::size_t kLongestInline = 24;
    std::size_t widest = 0;
    for (const OptionRow& o : options) {
        const std::size_t w = Columns(Label(o, anyShort));
        // Long labels and hidden rows do not widen the column.
        if (!o.hidden && w <= kLongestInline) widest = std::max(widest, w);
    }
    // Two spaces before the label and two after. With a widest label of 17 columns the help starts
    // after 21; a label of 30 needs 2 + 30 + 2 = 34, so its help goes to the next line.
    const std::string indent(2 + widest + 2, ' ');
    std::string text = usage.head;
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (const OptionRow& o : options) {
        if (o.hidden) continue;
        const std::string label = "  " + Label(o, anyShort);
        // Measured in columns, because a Hangul label has more bytes than columns and padding by
        // size would come out short.
        const std::size_t w = Columns(label);
        text += label;
        if (w + 2 > indent.size()) text += "\n" + indent;
        else text += std::string(indent.size() - w, ' ');
        for (const char c : o.help) {
            text += c;
            if (c == '\n') text += indent;
        }
        text += '\n';
    }
    text += usage.tail;
    return text;
}

int RefuseUsage(const ProgramUsage& usage, std::string_view message) {
    // The message is a view with no terminating zero, so its length is passed along.
    std::fprintf(stderr, "%s: %.*s\n(도움말: %s --help)\n", usage.name.c_str(), static_cast<int>(message.size()),
                 message.data(), usage.name.c_str());
    return kUsageStatus;
}

// On Wrong the refusal is already printed and `out` is untouched; otherwise `out` is replaced
// whole, also for Help and Version.
ParseOutcome ParseCommandLine(const ProgramUsage& usage, int argc, char** argv, ParsedCommandLine& out) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(usage.singleDashLongOptions ? QCommandLineParser::ParseAsLongOptions
                                                                  : QCommandLineParser::ParseAsCompactedShortOptions);
    const std::vector<OptionRow> options = WithStandardOptions(usage);
    for (const OptionRow& o : options) {
        QStringList names;
        for (const std::string& name : o.names) names << FromBytes(name);
        // A row with a value name takes a value; one without is a plain switch.
        parser.addOption(QCommandLineOption(names, QString(), FromBytes(o.valueName)));
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << FromBytes(argv[i]);
    // Qt skips the first argument as the program's name, so an empty argv still needs one.
    if (arguments.isEmpty()) arguments << FromBytes(usage.name);
    // parse() only reports failure, where process() would print Qt's own message and exit. A bad
    // option is refused even beside --help.
    if (!parser.parse(arguments)) {
        RefuseUsage(usage, KoreanError(parser));
        return ParseOutcome::Wrong;
    }
    out = ParsedCommandLine();
    for (const OptionRow& o : options) {
        // Qt knows an option by any of its names, so the first finds them all. Each row needs at
        // least one name.
        const QString first = FromBytes(o.names.front());
        if (!parser.isSet(first)) continue;
        std::vector<std::string> values;
        for (const QString& v : parser.values(first)) values.push_back(ToBytes(v));
        // Stored under every name, so callers may ask by any: "-o a --output b" gives a, b under
        // both.
        for (const std::string& name : o.names) out.values_[name] = values;
    }
    for (const QString& a : parser.positionalArguments()) out.arguments_.push_back(ToBytes(a));
    if (out.Has("help")) {
        std::fputs(HelpText(usage).c_str(), stdout);
        return ParseOutcome::Help;
    }
    if (out.Has("version")) {
        std::printf("%s\n", usage.version.c_str());
        return ParseOutcome::Version;
    }
    return ParseOutcome::Run;
}

std::optional<int> ExitStatusOfCommandLine(const ProgramUsage& usage, int argc, char** argv, ParsedCommandLine& out) {
    switch (ParseCommandLine(usage, argc, argv, out)) {
    case ParseOutcome::Run: return std::nullopt;
    case ParseOutcome::Wrong: return kUsageStatus;
    case ParseOutcome::Help:
    case ParseOutcome::Version: return 0;
    }
    return kUsageStatus;
}
