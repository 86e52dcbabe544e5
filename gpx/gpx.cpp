/*
 * Turns GPX text into points and paths, and builds GPX text from points. Bytes enter through Feed,
 * which hands them to Expat; Expat's callbacks drive State, where Start opens a path, a point or a
 * value by its depth, Text collects the value, and End closes it and passes the result to the
 * sink. ParseGpx and ReadGpxFile both run on this reader, one gathering a whole document in
 * memory, the other streaming a file in chunks. Once an error is set the reader refuses further
 * input, but points found before it have already reached the sink.
 */
#include "gpx/gpx.h"

// Debian's Expat is built with DTD support, whose entity-amplification
// limits are declared only under this name.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/calendar.h"
#include "core/cp949.h"
#include "core/fixed_format.h"
#include "core/import_text.h"
#include "core/os_error.h"
#include "core/text.h"

namespace {

constexpr char kNamespaceSeparator = '\x01';  // not a character XML can hold
constexpr std::size_t kMaxNameBytes = 1024;   // a longer name is cut, keeping memory flat
constexpr std::size_t kMaxValueBytes = 64;    // <ele>, <time>, <hdop>
// Expat keeps an unfinished token (a tag, a comment, a declaration) whole in
// its buffer; a token longer than this refuses the document rather than
// read it into memory. Text is handed on in pieces and needs no limit.
constexpr std::uint64_t kMaxPendingBytes = 16u << 20;
// The unit ReadGpxFile reads and feeds, so the size of a file does not decide the memory needed to
// read it.
constexpr std::size_t kChunkBytes = 256u << 10;
// Entity amplification: Expat refuses past this ratio once this much has
// been expanded.
constexpr float kMaxAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 1u << 20;

// Folds only A to Z, by hand, so the process locale has no influence on the result.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsKoreanCodePage(std::string_view name) {
    for (std::string_view known : {"EUC-KR", "CP949", "UHC", "KS_C_5601-1987", "windows-949", "x-windows-949"})
        if (EqualsNoCase(name, known)) return true;
    return false;
}

// The Unicode value of every CP949 double-byte pair, through the program's
// own converter, made once.
const std::array<std::int32_t, 0x10000>& Cp949PairTable() {
    // Made at the first pair looked up, so a file in UTF-8 never pays for it. It sits on the heap
    // because 65,536 entries of four bytes are 256 KB, a lot for a stack.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::int32_t, 0x10000>>();
        t->fill(-1);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x41; trail <= 0xFE; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const std::u16string unit = Utf16FromCp949(std::string_view(pair, 2));
                // The index is the two bytes side by side: lead 0xB0 and trail 0xA1 fill entry
                // 0xB0A1 with U+AC00. A pair that gives no single UTF-16 unit, or gives the
                // replacement character, keeps the -1 from fill, which Expat takes as a malformed
                // character.
                if (unit.size() == 1 && unit[0] != u'\uFFFD') (*t)[static_cast<std::size_t>(lead << 8 | trail)] = unit[0];
            }
        }
        return t;
    }();
    return *table;
}

int ConvertCp949Pair(void*, const char* bytes) {
    // Through unsigned char, because a plain char above 0x7F can be negative and would index
    // outside the table.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const auto trail = static_cast<unsigned char>(bytes[1]);
    return Cp949PairTable()[static_cast<std::size_t>(lead << 8 | trail)];
}

// Expat calls this for an encoding it does not know itself. In the map a value of 0 or more is the
// character of a single byte, -1 marks a byte that cannot occur, and -2 marks the first of two
// bytes, which Expat then passes to ConvertCp949Pair.
int KoreanEncodingHandler(void*, const XML_Char* name, XML_Encoding* info) {
    if (!IsKoreanCodePage(name)) return XML_STATUS_ERROR;
    for (int b = 0; b < 0x80; ++b) info->map[b] = b;
    info->map[0x80] = -1;
    for (int b = 0x81; b <= 0xFE; ++b) info->map[b] = -2;
    info->map[0xFF] = -1;
    // The table is static and shared by every parser, so there is no data to pass along and
    // nothing to release.
    info->data = nullptr;
    info->convert = ConvertCp949Pair;
    info->release = nullptr;
    return XML_STATUS_OK;
}

std::string ExpatErrorText(XML_Error code) {
    switch (code) {
        case XML_ERROR_NO_MEMORY: return "메모리가 부족합니다.";
        case XML_ERROR_SYNTAX: return "XML 문법 오류가 있습니다.";
        case XML_ERROR_NO_ELEMENTS: return "GPX 파일이 아닙니다 (요소가 없습니다).";
        case XML_ERROR_INVALID_TOKEN: return "잘못된 글자나 태그가 있습니다.";
        case XML_ERROR_UNCLOSED_TOKEN: return "태그가 닫히지 않은 채 파일이 끝납니다.";
        case XML_ERROR_PARTIAL_CHAR: return "글자가 중간에 끊겼습니다.";
        case XML_ERROR_TAG_MISMATCH: return "닫는 태그가 여는 태그와 맞지 않습니다.";
        case XML_ERROR_DUPLICATE_ATTRIBUTE: return "같은 속성이 두 번 있습니다.";
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "최상위 요소 뒤에 다른 내용이 있습니다.";
        case XML_ERROR_UNDEFINED_ENTITY: return "정의되지 않은 엔티티(&...;)가 있습니다.";
        case XML_ERROR_RECURSIVE_ENTITY_REF: return "엔티티가 자기 자신을 참조합니다.";
        case XML_ERROR_BAD_CHAR_REF: return "잘못된 문자 참조(&#...;)가 있습니다.";
        case XML_ERROR_UNKNOWN_ENCODING: return "지원하지 않는 인코딩입니다 (UTF-8, UTF-16 또는 EUC-KR).";
        case XML_ERROR_INCORRECT_ENCODING: return "선언된 인코딩과 실제 인코딩이 다릅니다.";
        case XML_ERROR_UNCLOSED_CDATA_SECTION: return "CDATA 구역이 닫히지 않았습니다.";
        case XML_ERROR_UNBOUND_PREFIX: return "선언되지 않은 이름공간 접두어가 있습니다.";
        case XML_ERROR_XML_DECL: return "XML 선언이 잘못되었습니다.";
        case XML_ERROR_MISPLACED_XML_PI: return "XML 선언이 파일 맨 앞에 있지 않습니다.";
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return "엔티티 확장이 너무 커서 읽지 않습니다.";
        case XML_ERROR_PARAM_ENTITY_REF: return "DTD 밖에서 매개변수 엔티티(%...;)를 참조합니다.";
        case XML_ERROR_BINARY_ENTITY_REF: return "글이 아닌 엔티티를 참조합니다.";
        case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF: return "속성 값에서 외부 엔티티를 참조합니다.";
        case XML_ERROR_ASYNC_ENTITY:
        case XML_ERROR_INCOMPLETE_PE: return "엔티티의 내용이 요소나 선언의 중간에서 끝납니다.";
        case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
        case XML_ERROR_NOT_STANDALONE: return "외부 DTD나 엔티티가 필요한 문서라 읽지 않습니다.";
        case XML_ERROR_ENTITY_DECLARED_IN_PE: return "매개변수 엔티티 안에서 엔티티를 선언합니다.";
        case XML_ERROR_TEXT_DECL: return "외부 엔티티의 텍스트 선언이 잘못되었습니다.";
        case XML_ERROR_PUBLICID: return "공개 식별자(PUBLIC)에 쓸 수 없는 글자가 있습니다.";
        case XML_ERROR_UNDECLARING_PREFIX: return "이름공간 접두어의 선언을 비울 수 없습니다.";
        case XML_ERROR_RESERVED_PREFIX_XML:
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
        case XML_ERROR_RESERVED_NAMESPACE_URI: return "예약된 이름공간 접두어나 URI를 잘못 씁니다.";
        // Codes without a text of their own still give their number and Expat's English wording.
        default: return FormatC("XML 오류 %d입니다 (%s).", static_cast<int>(code), XML_ErrorString(code));
    }
}

// The local name of an Expat name "uri\x01local" and whether it has a namespace.
std::string_view LocalName(std::string_view name, std::string_view& uri) {
    // Both views point into `name`, which Expat keeps only for the length of the callback; whoever
    // needs the namespace longer must copy it, as Start does for the root.
    const std::size_t sep = name.find(kNamespaceSeparator);
    if (sep == std::string_view::npos) {
        uri = {};
        return name;
    }
    uri = name.substr(0, sep);
    return name.substr(sep + 1);
}

// The local name of an Expat name "uri\x01local" whose namespace is
// `gpx`, the one nearly every element of a file has: that namespace is then
// compared once, not measured, searched and compared again. Empty when the
// name has another namespace or none.
std::string_view GpxLocalName(const char* name, std::string_view gpx) {
    // strncmp stops at the end of a shorter name, so name[gpx.size()] is read only once that many
    // bytes have matched. The separator test keeps a namespace that merely begins with `gpx` from
    // passing.
    if (gpx.empty() || std::strncmp(name, gpx.data(), gpx.size()) != 0 || name[gpx.size()] != kNamespaceSeparator)
        return {};
    return name + gpx.size() + 1;
}

// The elements the reader knows, told apart once per start tag rather than
// by comparing the name with each in turn.
enum class Element : std::uint8_t { Other, Gpx, Extensions, Trk, Rte, Wpt, Trkpt, Rtept, Trkseg, Name, Ele, Time, Hdop };

template <std::size_t N>
bool Is(std::string_view name, const char (&known)[N]) {
    return std::memcmp(name.data(), known, N - 1) == 0;  // the caller has compared the sizes
}

// The length picks the few candidates, which is also what lets Is compare without a length check:
// a new name must go under the case of its own length. Names are case-sensitive, as in XML.
Element ElementOf(std::string_view name) {
    switch (name.size()) {
        case 3:
            if (Is(name, "ele")) return Element::Ele;
            if (Is(name, "trk")) return Element::Trk;
            if (Is(name, "wpt")) return Element::Wpt;
            if (Is(name, "rte")) return Element::Rte;
            if (Is(name, "gpx")) return Element::Gpx;
            break;
        case 4:
            if (Is(name, "time")) return Element::Time;
            if (Is(name, "name")) return Element::Name;
            if (Is(name, "hdop")) return Element::Hdop;
            break;
        case 5:
            if (Is(name, "trkpt")) return Element::Trkpt;
            if (Is(name, "rtept")) return Element::Rtept;
            break;
        case 6:
            if (Is(name, "trkseg")) return Element::Trkseg;
            break;
        case 10:
            if (Is(name, "extensions")) return Element::Extensions;
            break;
        default:
            break;
    }
    return Element::Other;
}

// Whether an attribute's name is exactly `known`, three letters, read
// without measuring it first.
bool IsAttribute(const char* name, const char (&known)[4]) {
    // The tests stop at the first difference, so a shorter name is not read past its NUL. An
    // attribute with a namespace arrives as "uri\x01lat" and does not match.
    return name[0] == known[0] && name[1] == known[1] && name[2] == known[2] && name[3] == 0;
}

// A name on one line without surrounding blanks.
std::string OneLine(std::string_view text) {
    std::string line(text);
    // Line feeds and tabs inside a name become blanks, and those at its ends are then trimmed
    // away.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return std::string(TrimBlanks(line));
}

// The longest prefix of UTF-8 `text` of at most `limit` bytes that ends on
// a character boundary.
std::size_t Utf8FitLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // text[n] is the first byte left out; while it is a continuation byte the cut lies inside a
    // character. With 342 three-byte syllables (1026 bytes) and a limit of 1024, text[1024] is a
    // continuation byte and text[1023] a lead byte, so 1023 bytes remain: 341 whole syllables.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// "<name>" for a message.
std::string Tag(std::string_view name) {
    std::string tag(1, '<');
    tag += name;
    tag += '>';
    return tag;
}

enum class Capture : std::uint8_t { None, PathName, PointName, Elevation, Time, Hdop };

}  // namespace

// What is known between two callbacks. The open element of each sort is remembered by its depth,
// with 0 for none, which works because the root already has depth 1.
struct GpxStreamReader::State {
    GpxSink sink;  // a copy: a reader may outlive the sink it was given
    XML_Parser parser = nullptr;
    std::string error;
    // Less tokenStart, this is what Expat is holding back as an unfinished token; Feed limits that
    // difference.
    std::uint64_t fed = 0;            // bytes given to Expat
    std::uint64_t tokenStart = 0;     // byte index of the token Expat is in

    int depth = 0;                    // open elements
    bool sawRoot = false;
    std::string gpxNamespace;         // the root's namespace: the one GPX elements share
    // Holds the depth of the outermost ignored element; everything below it is only counted until
    // that element ends.
    int skipDepth = 0;                // inside an ignored element from this depth, 0 when not
    int pathDepth = 0, pointDepth = 0, captureDepth = 0;
    bool pointIsWaypoint = false;
    Capture capture = Capture::None;
    std::string captured;
    GpxPathKind pathKind = GpxPathKind::Track;
    std::string pathName;
    // One record reused for all points, so Start must clear each field before the next point is
    // filled in.
    GpxPoint point;

    explicit State(const GpxSink& s) : sink(s) {}

    // Text is asked of Expat only while a value is being captured: the
    // blanks between elements then cost nothing.
    static void OnText(void* data, const XML_Char* text, int length) {
        static_cast<State*>(data)->Text(std::string_view(text, static_cast<std::size_t>(length)));
    }
    // Called from Start after depth has been raised, so captureDepth is the depth of the value's
    // own element. FinishCapture takes the text handler away again.
    void BeginCapture(Capture what) {
        capture = what;
        captureDepth = depth;
        captured.clear();
        XML_SetCharacterDataHandler(parser, OnText);
    }

    void Fail(const std::string& what) {
        // The first fault is the one reported; a later one would only follow from it.
        if (!error.empty()) return;
        error = LineLabel(static_cast<int>(XML_GetCurrentLineNumber(parser))) + ": " + what;
        // XML_FALSE makes the stop final. XML_Parse then returns an error of its own, which Feed
        // passes over because `error` is already set.
        XML_StopParser(parser, XML_FALSE);
    }

    void Start(const XML_Char* rawName, const XML_Char** attrs);
    void End();
    void Text(std::string_view text) {
        // Text of a nested element is deeper than captureDepth and is left out:
        // "<name>A<b>x</b>B</name>" gives "AB".
        if (capture == Capture::None || depth != captureDepth) return;
        const std::size_t limit = capture == Capture::PathName || capture == Capture::PointName ? kMaxNameBytes
                                                                                                : kMaxValueBytes;
        // Expat may deliver one value in several pieces, hence the appending. The four bytes
        // beyond the limit let FinishCapture see that a name was too long and look at the byte
        // after the cut to find a character boundary.
        if (captured.size() < limit + 4) captured.append(text.substr(0, limit + 4 - captured.size()));
    }
    void FinishCapture();
};

void GpxStreamReader::State::Start(const XML_Char* rawName, const XML_Char** attrs) {
    // Raised before any return, since End lowers it for every element, ignored ones too.
    ++depth;
    if (skipDepth) return;
    std::string_view uri, name = GpxLocalName(rawName, gpxNamespace);
    const bool inGpxNamespace = !name.empty();
    // The slower way, taken for the root, for files without a namespace and for foreign elements.
    // Only here is `uri` filled in.
    if (!inGpxNamespace) name = LocalName(rawName, uri);
    const Element element = ElementOf(name);
    if (!sawRoot) {
        // The root decides which namespace counts as GPX for the rest of the file, so files of GPX
        // 1.0 and 1.1 are read alike.
        if (element != Element::Gpx) return Fail("GPX 파일이 아닙니다 (최상위 요소가 <gpx>가 아닙니다).");
        sawRoot = true;
        gpxNamespace = uri;
        return;
    }
    // Extensions and other vocabularies say nothing this reader needs; text
    // inside a value is the value alone.
    if ((!inGpxNamespace && !uri.empty()) || element == Element::Extensions || capture != Capture::None) {
        // An element without any namespace does not come here on that account, even in a file
        // whose root has one: it is judged by its name alone.
        skipDepth = depth;
        return;
    }
    // The root is at depth 1, so its direct children are at 2.
    const bool atTop = depth == 2;
    if ((element == Element::Trk || element == Element::Rte) && atTop) {
        pathDepth = depth;
        pathKind = element == Element::Trk ? GpxPathKind::Track : GpxPathKind::Route;
        pathName.clear();
        // The path's name is not known yet, as <name> is a child still to come; it goes out with
        // pathEnd instead.
        if (sink.pathStart) sink.pathStart(pathKind);
    } else if ((element == Element::Wpt && atTop) ||
               (pathDepth && !pointDepth &&
                ((element == Element::Trkpt && pathKind == GpxPathKind::Track && depth == pathDepth + 2) ||
                 (element == Element::Rtept && pathKind == GpxPathKind::Route && depth == pathDepth + 1)))) {
        // The depths tell a point in its proper place: <trk> at 2 puts <trkpt> at 4, with <trkseg>
        // between them, and <rte> at 2 puts <rtept> at 3.
        std::optional<double> lat, lon;
        // Expat lists names and values by turns and ends the list with a null pointer.
        for (const XML_Char** a = attrs; *a; a += 2) {
            if (IsAttribute(a[0], "lat")) lat = ParseStrictDouble(a[1]);
            if (IsAttribute(a[0], "lon")) lon = ParseStrictDouble(a[1]);
        }
        // A point without a position refuses the whole document, while an unreadable elevation,
        // time or HDOP does not.
        if (!lat || !lon) return Fail(Tag(name) + "에 올바른 lat, lon 속성이 없습니다.");
        // The limits themselves, 90 and 180 degrees, are still accepted.
        if (std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return Fail(Tag(name) + "의 경위도가 범위를 벗어났습니다.");
        point.lat = *lat;
        point.lon = *lon;
        // Without these resets a point lacking <ele> or <time> would take over the value of the
        // point before it.
        point.elevation.reset();
        point.hdop.reset();
        point.utcMillis = kNoGpxTime;
        point.name.clear();
        // Set only after the position has passed, so that a refused point is not open and End has
        // nothing to deliver for it.
        pointDepth = depth;
        pointIsWaypoint = element == Element::Wpt;
    } else if (pointDepth && depth == pointDepth + 1 &&
               (element == Element::Name || element == Element::Ele || element == Element::Time ||
                element == Element::Hdop)) {
        // Only direct children of the point count. When an element is repeated, the later one
        // replaces the earlier.
        BeginCapture(element == Element::Name  ? Capture::PointName
                     : element == Element::Ele ? Capture::Elevation
                     : element == Element::Time ? Capture::Time
                                                : Capture::Hdop);
    } else if (pathDepth && !pointDepth && depth == pathDepth + 1 && element == Element::Trkseg &&
               pathKind == GpxPathKind::Track) {
        // Tells the sink of a gap in the track: the points that follow belong to a new segment of
        // the same path.
        if (sink.segmentStart) sink.segmentStart();
    } else if (pathDepth && !pointDepth && depth == pathDepth + 1 && element == Element::Name) {
        BeginCapture(Capture::PathName);
    }
}

// Stores the collected text in the field that `capture` names. Names are cut to the limit before
// they are trimmed.
void GpxStreamReader::State::FinishCapture() {
    switch (capture) {
        case Capture::PathName:
            pathName = OneLine(std::string_view(captured).substr(0, Utf8FitLength(captured, kMaxNameBytes)));
            break;
        case Capture::PointName:
            point.name = OneLine(std::string_view(captured).substr(0, Utf8FitLength(captured, kMaxNameBytes)));
            break;
        case Capture::Elevation:
            // An empty result leaves the field unset, the same as if the element were missing.
            point.elevation = ParseStrictDouble(captured);
            break;
        case Capture::Hdop:
            point.hdop = ParseStrictDouble(captured);
            break;
        case Capture::Time:
            point.utcMillis = ParseIsoTime(captured);
            break;
        case Capture::None:
            break;
    }
    // Start ignores every element while a capture is open, so leaving this set would lose the rest
    // of the document.
    capture = Capture::None;
    XML_SetCharacterDataHandler(parser, nullptr);
}

// Tests from the innermost state outwards, so an end tag closes just the thing it opened. The
// comparisons need the depth of the ending element, which is why it is lowered last.
void GpxStreamReader::State::End() {
    if (skipDepth) {
        if (depth == skipDepth) skipDepth = 0;
    } else if (capture != Capture::None && depth == captureDepth) {
        FinishCapture();
    } else if (pointDepth && depth == pointDepth) {
        pointDepth = 0;
        const auto& deliver = pointIsWaypoint ? sink.waypoint : sink.pathPoint;
        // The sink gets a reference to the record the next point will overwrite; to keep the point
        // it must copy it, as ParseGpx does.
        if (deliver) deliver(point);
    } else if (pathDepth && depth == pathDepth) {
        pathDepth = 0;
        if (sink.pathEnd) sink.pathEnd(pathName);
    }
    --depth;
}

GpxStreamReader::GpxStreamReader(const GpxSink& sink) : state_(std::make_unique<State>(sink)) {
    State& s = *state_;
    // The null encoding leaves the choice to the document's own declaration or byte order mark.
    // The separator makes Expat deliver names as namespace, '\x01' and local name.
    s.parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!s.parser) {
        s.error = "메모리가 부족합니다.";
        // Feed looks at `error` first and so does not touch the missing parser.
        return;
    }
    // Expat keeps this address for its callbacks; State is a separate heap object, so the address
    // does not depend on where the reader itself lies.
    XML_SetUserData(s.parser, &s);
    XML_SetUnknownEncodingHandler(s.parser, KoreanEncodingHandler, nullptr);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(s.parser, kMaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(s.parser, kAmplificationThreshold);
    XML_SetElementHandler(
        s.parser,
        [](void* data, const XML_Char* name, const XML_Char** attrs) { static_cast<State*>(data)->Start(name, attrs); },
        [](void* data, const XML_Char*) { static_cast<State*>(data)->End(); });
}

GpxStreamReader::~GpxStreamReader() {
    if (state_->parser) XML_ParserFree(state_->parser);
}

const std::string& GpxStreamReader::Error() const { return state_->error; }

// Pieces may end anywhere, even inside a tag or a character. `last` must come with the final
// piece, as only then does Expat check that the document is complete. After a false result each
// further call returns false with the same error.
bool GpxStreamReader::Feed(std::span<const std::uint8_t> bytes, bool last) {
    State& s = *state_;
    if (!s.error.empty()) return false;
    // Expat takes an int length: long pieces go in slices.
    constexpr std::size_t kSlice = 1u << 30;
    // Runs at least once, so that an empty final piece still tells Expat the document has ended.
    do {
        const std::size_t n = std::min(bytes.size(), kSlice);
        // Only the slice that uses up the piece may be final; an earlier one would end the
        // document too soon.
        const bool final = last && n == bytes.size();
        const XML_Status status =
            XML_Parse(s.parser, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(n), final);
        s.fed += n;
        bytes = bytes.subspan(n);
        // Asked before the status: a message from Fail says more than Expat's note that parsing
        // was aborted.
        if (!s.error.empty()) return false;
        if (status != XML_STATUS_OK) {
            const XML_Error code = XML_GetErrorCode(s.parser);
            // Expat says "no element found" also when the root is open at the end.
            const std::string what = code == XML_ERROR_NO_ELEMENTS && s.sawRoot
                                         ? "요소가 닫히지 않은 채 파일이 끝납니다."
                                         : ExpatErrorText(code);
            s.error = LineLabel(static_cast<int>(XML_GetCurrentLineNumber(s.parser))) + ": " + what;
            return false;
        }
        // Expat's position rests at the start of the token it could not
        // finish: what lies beyond it is what Expat holds in its buffer.
        const XML_Index at = XML_GetCurrentByteIndex(s.parser);
        // Expat gives -1 when it has no position; the last known one then stands.
        if (at >= 0) s.tokenStart = static_cast<std::uint64_t>(at);
        // With 20 MB fed and a comment open since 3 MB, 17 MB are pending and the document is
        // refused. The test comes after each slice, so a caller feeding small pieces goes over the
        // limit by one piece at most.
        if (s.fed - s.tokenStart > kMaxPendingBytes) {
            s.error = LineLabel(static_cast<int>(XML_GetCurrentLineNumber(s.parser))) +
                      ": 끝나지 않는 태그, 주석이나 선언이 너무 깁니다 (16 MB 넘게 이어집니다).";
            return false;
        }
    } while (!bytes.empty());
    if (last && !s.sawRoot) {
        s.error = "GPX 파일이 아닙니다 (<gpx> 요소가 없습니다).";
        return false;
    }
    return true;
}

// All or nothing: a fault anywhere in the document discards what was read before it.
GpxResult ParseGpx(std::span<const std::uint8_t> bytes) {
    GpxResult result;
    GpxPath path;
    GpxSink sink;
    sink.pathStart = [&](GpxPathKind kind) {
        path = GpxPath{};
        path.kind = kind;
    };
    // No segmentStart is set, so the segments of a track run together into one list of points.
    sink.pathPoint = [&](const GpxPoint& point) { path.points.push_back(point); };
    sink.pathEnd = [&](std::string_view name) {
        path.name = name;
        // Moving empties `path` without a copy of its points; pathStart gives it a fresh value
        // before the next use.
        result.data.paths.push_back(std::move(path));
    };
    sink.waypoint = [&](const GpxPoint& point) { result.data.waypoints.push_back(point); };
    GpxStreamReader reader(sink);
    if (!reader.Feed(bytes, true)) {
        result.error = reader.Error();
        result.data = {};
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

// "\"path\"" followed by `what`; appended, which also keeps GCC 12 from a
// false -Wrestrict on `"literal" + std::string`.
std::string AboutFile(const std::filesystem::path& path, std::string_view what) {
    std::string text(1, '"');
    text += path.string();
    text += "\" ";
    text += what;
    return text;
}

}  // namespace

// Returns an empty string on success and a message otherwise. The sink receives points while the
// file is still being read, so after an error the caller holds part of a route and must decide
// what to do with it.
std::string ReadGpxFile(const std::filesystem::path& path, const GpxSink& sink,
                        const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return AboutFile(path, "파일을 열 수 없습니다: ") + OsErrorText(errno);
    std::error_code ec;
    // If the size cannot be had, reading goes on and progress is told the bytes done as the total.
    const std::uint64_t total = std::filesystem::file_size(path, ec);
    GpxStreamReader reader(sink);
    std::vector<std::uint8_t> chunk(kChunkBytes);
    std::uint64_t done = 0;
    std::string error;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        // A short count means either a read error or the end of the file; only ferror tells them
        // apart.
        if (n < chunk.size() && std::ferror(file)) {
            error = AboutFile(path, "파일을 읽는 중 오류가 났습니다.");
            break;
        }
        // A file of exactly 512 KB takes three reads, of 256 KB, 256 KB and 0 bytes, and the empty
        // one ends the document.
        const bool last = n < chunk.size();
        if (!reader.Feed({chunk.data(), n}, last)) {
            error = reader.Error();
            break;
        }
        done += n;
        if (progress) progress(done, ec ? done : total);
        if (last) break;
    }
    std::fclose(file);
    return error;
}

namespace {

// Two digits at `at` as their value, or above 99 when either is no digit.
unsigned TwoDigits(const char* at) {
    // A character below '0' gives a negative difference that wraps to a large value in unsigned
    // char, so one comparison with 10 covers both sides.
    const unsigned tens = static_cast<unsigned char>(at[0] - '0'), ones = static_cast<unsigned char>(at[1] - '0');
    return tens < 10 && ones < 10 ? tens * 10 + ones : 100;
}

}  // namespace

// Reads "2009-03-12T12:35:19" with an optional fraction and an optional "Z" or "+hh:mm"; without a
// zone the time counts as UTC. Anything else gives kNoGpxTime.
std::int64_t ParseIsoTime(std::string_view text) {
    text = TrimBlanks(text);
    // The date and time at fixed places, each field two digits.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':')
        return kNoGpxTime;
    // At least 19 characters are known to be there, so the fixed places below need no further
    // length checks.
    const char* t = text.data();
    const unsigned century = TwoDigits(t), year = TwoDigits(t + 2), month = TwoDigits(t + 5),
                   day = TwoDigits(t + 8), hour = TwoDigits(t + 11), minute = TwoDigits(t + 14),
                   second = TwoDigits(t + 17);
    const int y = static_cast<int>(century * 100 + year), mo = static_cast<int>(month), d = static_cast<int>(day),
              h = static_cast<int>(hour), mi = static_cast<int>(minute), s = static_cast<int>(second);
    // The order matters: year and month are checked before DaysInMonth is asked about them. A
    // field that is not two digits came back as 100 and fails its range here. Second 60 is let
    // through for leap seconds.
    if (century > 99 || year > 99 || y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 ||
        mi > 59 || s > 60)
        return kNoGpxTime;
    std::int64_t millis = MillisFromUtc(y, mo, d, h, mi, s);
    std::size_t p = 19;
    if (p < text.size() && text[p] == '.') {
        // ".25" adds 2 * 100 + 5 * 10 = 250 ms. After three digits the scale is 0, so further
        // digits are read but add nothing: ".1239" gives 123 ms.
        int scale = 100;
        for (++p; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
            millis += (text[p] - '0') * scale;
            scale /= 10;
        }
    }
    if (p == text.size() || text.substr(p) == "Z") return millis;
    // The offset must be exactly six characters with its colon: "+09:00" is read, "+0900" is not.
    if (text.size() - p != 6 || (text[p] != '+' && text[p] != '-') || text[p + 3] != ':') return kNoGpxTime;
    const unsigned oh = TwoDigits(t + p + 1), om = TwoDigits(t + p + 4);
    if (oh > 23 || om > 59) return kNoGpxTime;
    const std::int64_t offset = (oh * 60LL + om) * 60000;
    // Local time runs ahead of UTC by a positive offset, so that is taken off: 21:35:19+09:00 less
    // 32,400,000 ms is 12:35:19 UTC.
    return text[p] == '+' ? millis - offset : millis + offset;
}

// Writes whole seconds; a fraction in `utcMillis` has no place in the text. The caller must rule
// out kNoGpxTime first, as AppendGpxPointElement does.
void AppendIsoTime(std::string& out, std::int64_t utcMillis) {
    const UtcTime t = UtcFromMillis(utcMillis);
    char text[] = "YYYY-MM-DDThh:mm:ssZ";  // filled in place: one append
    PutDigits<4>(text, static_cast<std::uint32_t>(t.year));
    PutDigits<2>(text + 5, static_cast<std::uint32_t>(t.month));
    PutDigits<2>(text + 8, static_cast<std::uint32_t>(t.day));
    PutDigits<2>(text + 11, static_cast<std::uint32_t>(t.hour));
    PutDigits<2>(text + 14, static_cast<std::uint32_t>(t.minute));
    PutDigits<2>(text + 17, static_cast<std::uint32_t>(t.second));
    // Less one for the NUL that ends the array: 20 characters are appended.
    out.append(text, sizeof text - 1);
}

std::string FormatIsoTime(std::int64_t utcMillis) {
    std::string out;
    AppendIsoTime(out, utcMillis);
    return out;
}

// Escapes both kinds of quotes as well, so the result fits element text and attribute values
// alike. The text should be UTF-8, which is what GpxDocumentStart declares.
std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Most control characters are not allowed in XML 1.0, even escaped, so they become
                // blanks. The cast keeps the bytes of UTF-8 characters, negative where char is
                // signed, from being taken for control characters.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? ' ' : c;
        }
    }
    return out;
}

// Leaves <gpx> open; GpxDocumentEnd must follow the last element.
std::string GpxDocumentStart(std::string_view creator) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"" +
           EscapeXml(creator) +
           "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
}

std::string GpxDocumentEnd() { return "</gpx>\n"; }

// The children come in the order the GPX schema demands: ele, time, name. Fields that are not set
// are left out, and the HDOP is not written. `tag` goes out unescaped, so it must be a plain
// element name such as "trkpt".
void AppendGpxPointElement(std::string& out, std::string_view tag, const GpxPoint& point, std::string_view indent) {
    out += indent;
    out += '<';
    out += tag;
    out += " lat=\"";
    // Six decimals of a degree of latitude are about 0.11 m.
    AppendFixed(out, point.lat, 6);
    out += "\" lon=\"";
    AppendFixed(out, point.lon, 6);
    out += "\">";
    if (point.elevation) {
        out += "<ele>";
        AppendFixed(out, *point.elevation, 1);
        out += "</ele>";
    }
    if (point.utcMillis != kNoGpxTime) {
        out += "<time>";
        AppendIsoTime(out, point.utcMillis);
        out += "</time>";
    }
    if (!point.name.empty()) {
        out += "<name>";
        out += EscapeXml(point.name);
        out += "</name>";
    }
    out += "</";
    out += tag;
    out += ">\n";
}

std::string GpxPointElement(std::string_view tag, const GpxPoint& point, std::string_view indent) {
    std::string out;
    AppendGpxPointElement(out, tag, point, indent);
    return out;
}

// Opens the track and a single segment, both closed by GpxTrackEnd; the points go between the two
// calls.
std::string GpxTrackStart(std::string_view name) {
    std::string out = "  <trk>\n";
    if (!name.empty()) out += "    <name>" + EscapeXml(name) + "</name>\n";
    out += "    <trkseg>\n";
    return out;
}

std::string GpxTrackEnd() { return "    </trkseg>\n  </trk>\n"; }
