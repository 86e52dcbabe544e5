// Command lines of every program, read one way (Qt's QCommandLineParser
// underneath): `--opt=value` and `--opt value`, short options with their
// value attached (`-oFILE`) or apart, `--` before arguments that start with
// a dash, `-h`/`--help` and `--version`, Korean help and refusals.
//
// Each program describes its options once, in a table; the help text is
// made from the same table, so the two cannot disagree.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct OptionRow {
    std::vector<std::string> names;  // one letter for a short name: {"o", "output"}
    std::string valueName;           // shown in the help; empty for an option without a value
    std::string help;                // Korean; further lines ('\n') go under the first
    bool hidden = false;             // accepted, not shown (the options Qt takes itself)
};

struct ProgramUsage {
    std::string name;     // "vorneka-record": the prefix of every refusal
    std::string version;  // the line --version prints
    std::string head;     // the usage lines and what the program does, before the options
    std::vector<OptionRow> options;
    std::string tail;     // after the options; may be empty
    // "-platform" is one option, as Qt's own are; no short options are
    // then taken together or with a value attached.
    bool singleDashLongOptions = false;
};

enum class ParseOutcome {
    Run,      // go on with `out`
    Help,     // the help went to standard output: exit 0
    Version,  // the version went to standard output: exit 0
    Wrong,    // the refusal went to standard error: exit kUsageStatus
};

constexpr int kUsageStatus = 2;

class ParsedCommandLine {
public:
    // True when the option named `name` (any of its names) was given.
    bool Has(std::string_view name) const;
    // The option's last value, as the bytes given.
    std::optional<std::string> Value(std::string_view name) const;
    // Every value given, in order: for options that may be repeated.
    std::vector<std::string> Values(std::string_view name) const;
    // The arguments that are not options, in order.
    const std::vector<std::string>& Arguments() const { return arguments_; }

private:
    friend ParseOutcome ParseCommandLine(const ProgramUsage&, int, char**, ParsedCommandLine&);
    std::map<std::string, std::vector<std::string>, std::less<>> values_;  // under each name of the option
    std::vector<std::string> arguments_;
};

// Reads `argv` by `usage`. `-h`, `--help` and `--version` are added to the
// options; Help and Version are answered here, as is a wrong command line.
ParseOutcome ParseCommandLine(const ProgramUsage& usage, int argc, char** argv, ParsedCommandLine& out);

// ParseCommandLine for a program's main: the status to exit with when the
// command line ends the program here (0 after the help or the version,
// kUsageStatus after a refusal), nothing when the program goes on.
std::optional<int> ExitStatusOfCommandLine(const ProgramUsage& usage, int argc, char** argv, ParsedCommandLine& out);

// The full help: head, one line (or more) per visible option, tail.
std::string HelpText(const ProgramUsage& usage);

// Writes "<program>: <message>" and where to find the help to standard
// error, and returns kUsageStatus.
int RefuseUsage(const ProgramUsage& usage, std::string_view message);
