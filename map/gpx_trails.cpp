/*
 * Parses GPX bytes in one forward pass, without building a document tree. Run looks at what stands
 * at pos_ and hands it to the matching reader. Start and end tags go on to StartElement and
 * EndElement, which open and close at most one path, point or name at a time and move finished
 * paths and points into data_. The stack of open elements decides both whether tags match and what
 * a name belongs to. The first failure ends the loop, and its message is returned without data.
 */
#include "map/gpx_trails.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "core/cp949.h"
#include "core/text.h"
#include "core/utf8.h"
#include "map/maker/import_text.h"

namespace {

// Bounds how many elements may be open at once, the root included; a 257th nested start tag is
// refused.
constexpr std::size_t kMaxDepth = 256;

// Bytes from 0x80 up all pass, so non-ASCII names are read without being decoded.
bool IsNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || c >= 0x80;
}

// Cuts after the last colon: "gpx:trkpt" gives "trkpt", and a name without a colon comes back
// whole.
std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Folds only A to Z, so the result does not depend on the locale.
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

// One code point as UTF-8, through the converter the rest of the program uses.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    std::u16string unit;
    if (cp < 0x10000) {
        unit += static_cast<char16_t>(cp);
    } else {
        // Above 0xFFFF a code point needs a surrogate pair. For 0x1F600 the remainder is 0xF600:
        // its upper bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
        unit += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        unit += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    out += Utf8FromUtf16(unit);
}

// What the reader is inside of, for the elements that matter.
struct OpenElement {
    // A view into text_, so the input bytes must outlive the reader; the strings in the result are
    // copies of their own.
    std::string_view name;  // local name
};

class GpxReader {
public:
    explicit GpxReader(std::string_view text) : text_(text) {}

    GpxResult Run();

private:
    // Keeps the first message only and labels it with the line reached at that moment. The
    // constant false lets a caller fail and return in one statement.
    bool Fail(const std::string& what) {
        if (error_.empty()) error_ = LineLabel(line_) + ": " + what;
        return false;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    // substr clips at the end of the text, so a prefix longer than what is left compares unequal.
    // It needs pos_ <= text_.size(), which Advance and ReadName keep.
    bool Starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    // Steps byte by byte because line_ counts the line feeds passed. Jumping pos_ over text that
    // may hold one would shift the line numbers of later messages.
    void Advance(std::size_t n) {
        for (std::size_t i = 0; i < n && pos_ < text_.size(); ++i, ++pos_)
            if (text_[pos_] == '\n') ++line_;
    }
    // Moves past `terminator`; false when the text ends first.
    bool SkipPast(std::string_view terminator, const char* what) {
        // The search runs before anything is advanced, so a missing terminator is reported at the
        // line where the construct opens.
        const std::size_t at = text_.find(terminator, pos_);
        if (at == std::string_view::npos) return Fail(std::string(what) + "이(가) 닫히지 않았습니다.");
        Advance(at + terminator.size() - pos_);
        return true;
    }
    void SkipBlanks() {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
            Advance(1);
    }
    // May move pos_ directly, since no name byte is a line feed. An empty result means that no
    // name starts here, and callers test for it.
    std::string_view ReadName() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsNameByte(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    bool DecodeText(std::string_view raw, std::string& out);
    bool ReadDeclaration();
    bool SkipDoctype();
    bool ReadStartTag();
    bool ReadEndTag();
    bool StartElement(std::string_view name, const std::vector<std::pair<std::string_view, std::string>>& attrs);
    bool EndElement(std::string_view name);
    bool ConvertName(std::string& text);

    // Looks one below the top of the stack, so it is meaningful only after the current element was
    // pushed. The root has no parent and gets an empty view.
    std::string_view Parent() const { return stack_.size() >= 2 ? stack_[stack_.size() - 2].name : std::string_view{}; }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
    // Set by the XML declaration and used when a name is converted. Markup can be scanned bytewise
    // in either encoding, because CP949 trail bytes never equal '<', '>' or '&'.
    bool cp949_ = false;
    bool sawRoot_ = false;
    std::vector<OpenElement> stack_;

    GpxData data_;
    // A value in path_ or point_ means that such an element is open now; EndElement moves it out
    // and resets it.
    std::optional<GpxPath> path_;
    std::optional<GpxPoint> point_;
    bool pointIsWaypoint_ = false;
    bool capturing_ = false;  // inside a name element that names a path or point
    // Stack depths at which the open path, point and name began: each ends
    // with the element that began it, whatever is nested inside.
    std::size_t pathDepth_ = 0, pointDepth_ = 0, captureDepth_ = 0;
    std::string captured_;
};

// Appends to `out` rather than replacing it, so a name interrupted by a comment or CDATA is
// gathered piece by piece.
bool GpxReader::DecodeText(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        // The distance limit keeps a stray '&' from pairing with a semicolon far away. The longest
        // plain form, "&#x10FFFF;", has a distance of 9, which leaves room for a few leading
        // zeros.
        if (semi == std::string_view::npos || semi - i > 12) return Fail("잘못된 문자 참조(&)가 있습니다.");
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            std::uint32_t cp = 0;
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) return Fail("잘못된 문자 참조(&)가 있습니다.");
            for (char c : digits) {
                int d;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                else return Fail("잘못된 문자 참조(&)가 있습니다.");
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                // Checked after each digit, so cp is at most 0x10FFFF before the next
                // multiplication and cannot overflow 32 bits.
                if (cp > 0x10FFFF) return Fail("잘못된 문자 참조(&)가 있습니다.");
            }
            // NUL is refused as a character, and surrogate values are not code points by
            // themselves.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("잘못된 문자 참조(&)가 있습니다.");
            AppendUtf8(out, cp);
        } else {
            return Fail("알 수 없는 엔티티 &" + std::string(ref) + "; 가 있습니다.");
        }
        // The loop's ++i then steps past the semicolon.
        i = semi;
    }
    return true;
}

bool GpxReader::ReadDeclaration() {
    // <?xml version="1.0" encoding="UTF-8"?> only at the very start names the encoding.
    const std::size_t end = text_.find("?>", pos_);
    if (end == std::string_view::npos) return Fail("처리 명령(<?)이 닫히지 않았습니다.");
    const std::string_view body = text_.substr(pos_, end - pos_);
    // Elsewhere in the text a processing instruction is skipped unread. After a UTF-8 byte-order
    // mark pos_ is 3, so there the declaration is skipped too and the text stays UTF-8.
    if (pos_ == 0 && body.substr(0, 5) == "<?xml") {
        const std::size_t at = body.find("encoding");
        if (at != std::string_view::npos) {
            const std::size_t q = body.find_first_of("\"'", at);
            // The closing quote must be the same character as the opening one. A missing opening
            // quote passes npos on, so one test covers both cases.
            const std::size_t q2 = q == std::string_view::npos ? q : body.find(body[q], q + 1);
            if (q2 == std::string_view::npos) return Fail("XML 선언의 인코딩을 읽을 수 없습니다.");
            const std::string_view enc = body.substr(q + 1, q2 - q - 1);
            if (EqualsNoCase(enc, "EUC-KR") || EqualsNoCase(enc, "CP949") || EqualsNoCase(enc, "UHC") ||
                EqualsNoCase(enc, "KS_C_5601-1987") || EqualsNoCase(enc, "windows-949")) {
                cp949_ = true;
            } else if (!EqualsNoCase(enc, "UTF-8") && !EqualsNoCase(enc, "US-ASCII") && !EqualsNoCase(enc, "ASCII")) {
                return Fail("지원하지 않는 인코딩 \"" + std::string(enc) + "\"입니다 (UTF-8 또는 EUC-KR).");
            }
        }
    }
    Advance(end + 2 - pos_);
    return true;
}

bool GpxReader::SkipDoctype() {
    // Skipped whole, internal subset included; its entities are not defined.
    int bracket = 0;
    // In <!DOCTYPE gpx [<!ENTITY a "b">]> the first '>' is met at bracket depth 1 and passed over;
    // the last one, at depth 0, ends the declaration.
    while (!AtEnd()) {
        const char c = text_[pos_];
        Advance(1);
        if (c == '[') ++bracket;
        else if (c == ']') --bracket;
        else if (c == '>' && bracket <= 0) return true;
    }
    return Fail("문서형 선언(<!DOCTYPE)이 닫히지 않았습니다.");
}

bool GpxReader::ReadStartTag() {
    Advance(1);  // '<'
    const std::string_view name = ReadName();
    if (name.empty()) return Fail("요소 이름이 없습니다.");
    std::vector<std::pair<std::string_view, std::string>> attrs;
    for (;;) {
        // Remembered to require a blank before each attribute: in a="1"b="2" nothing is skipped
        // before b, so the tag is refused.
        const std::size_t before = pos_;
        SkipBlanks();
        if (AtEnd()) return Fail("<" + std::string(name) + "> 태그가 닫히지 않았습니다.");
        const char c = text_[pos_];
        if (c == '>' || (c == '/' && Starts("/>"))) {
            const bool empty = c == '/';
            Advance(empty ? 2 : 1);
            if (!StartElement(LocalName(name), attrs)) return false;
            // An empty element such as <trkpt .../> is opened and closed at once, so it passes
            // through the same state changes as a start and end tag pair.
            return empty ? EndElement(LocalName(name)) : true;
        }
        if (pos_ == before) return Fail("<" + std::string(name) + "> 태그의 속성 사이에 빈칸이 없습니다.");
        const std::string_view attr = ReadName();
        if (attr.empty()) return Fail("<" + std::string(name) + "> 태그에 잘못된 글자가 있습니다.");
        SkipBlanks();
        if (AtEnd() || text_[pos_] != '=') return Fail("속성 " + std::string(attr) + "에 값이 없습니다.");
        Advance(1);
        SkipBlanks();
        if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\'')) return Fail("속성 값에 따옴표가 없습니다.");
        const char quote = text_[pos_];
        const std::size_t close = text_.find(quote, pos_ + 1);
        if (close == std::string_view::npos) return Fail("속성 값의 따옴표가 닫히지 않았습니다.");
        const std::string_view raw = text_.substr(pos_ + 1, close - pos_ - 1);
        if (raw.find('<') != std::string_view::npos) return Fail("속성 값에 '<'가 있습니다.");
        std::string value;
        // Decoded before advancing, so a bad reference is reported at the line where the value
        // begins.
        if (!DecodeText(raw, value)) return false;
        Advance(close + 1 - pos_);
        attrs.emplace_back(LocalName(attr), std::move(value));
    }
}

bool GpxReader::ReadEndTag() {
    Advance(2);  // "</"
    const std::string_view name = ReadName();
    SkipBlanks();
    if (AtEnd() || text_[pos_] != '>') return Fail("닫는 태그가 잘못되었습니다.");
    Advance(1);
    // Guarantees EndElement a non-empty stack whose top is the element being closed.
    if (stack_.empty() || stack_.back().name != LocalName(name))
        return Fail("</" + std::string(name) + ">에 맞는 여는 태그가 없습니다.");
    return EndElement(LocalName(name));
}

bool GpxReader::ConvertName(std::string& text) {
    // A name spread over lines becomes one line: names end at a NUL in the
    // map file and are drawn on one line.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    const std::string_view trimmed = TrimBlanks(text);
    if (cp949_) {
        text = Utf8FromCp949(trimmed);
        return true;
    }
    if (!IsValidUtf8(trimmed)) return Fail("이름이 올바른 UTF-8이 아닙니다.");
    text = std::string(trimmed);
    return true;
}

bool GpxReader::StartElement(std::string_view name,
                             const std::vector<std::pair<std::string_view, std::string>>& attrs) {
    // An empty stack means a root element: the first must be gpx, and sawRoot_ exposes a second
    // one after the first has closed.
    if (stack_.empty()) {
        if (sawRoot_) return Fail("최상위 요소가 둘 이상입니다.");
        if (name != "gpx") return Fail("GPX 파일이 아닙니다 (최상위 요소가 <gpx>가 아닙니다).");
        sawRoot_ = true;
    }
    if (stack_.size() >= kMaxDepth) return Fail("요소가 너무 깊게 겹쳐 있습니다.");
    // Pushed before the branches below, because Parent() and the recorded depths count the new
    // element itself. In a usual track gpx is at depth 1, trk 2, trkseg 3, trkpt 4 and its name 5.
    stack_.push_back({name});
    const std::string_view parent = Parent();

    if ((name == "trk" || name == "rte") && !path_ && !point_) {
        path_.emplace();
        path_->kind = name == "trk" ? GpxPathKind::Track : GpxPathKind::Route;
        pathDepth_ = stack_.size();
    } else if ((name == "trkpt" && path_ && path_->kind == GpxPathKind::Track && parent == "trkseg") ||
               (name == "rtept" && path_ && path_->kind == GpxPathKind::Route && parent == "rte") ||
               (name == "wpt" && !path_ && parent == "gpx")) {
        GpxPoint p;
        std::optional<double> lat, lon;
        for (const auto& [attr, value] : attrs) {
            if (attr == "lat") lat = ParseStrictDouble(value);
            if (attr == "lon") lon = ParseStrictDouble(value);
        }
        if (!lat || !lon) return Fail("<" + std::string(name) + ">에 올바른 lat, lon 속성이 없습니다.");
        // Both limits are inclusive. NaN and infinity do not get this far, as ParseStrictDouble
        // returns nothing for them.
        if (std::fabs(*lat) > 90 || std::fabs(*lon) > 180)
            return Fail("<" + std::string(name) + ">의 경위도가 범위를 벗어났습니다.");
        p.lat = *lat;
        p.lon = *lon;
        point_ = std::move(p);
        pointIsWaypoint_ = name == "wpt";
        pointDepth_ = stack_.size();
    } else if (name == "name" && !capturing_ && ((point_ && (parent == "trkpt" || parent == "rtept" || parent == "wpt")) ||
                                  (path_ && !point_ && (parent == "trk" || parent == "rte")))) {
        capturing_ = true;
        captureDepth_ = stack_.size();
        captured_.clear();
    }
    return true;
}

// Compares depths before the pop, so they match those recorded after the push. One element opens
// at most one of name, point and path, hence the else-if chain.
bool GpxReader::EndElement(std::string_view) {
    const std::size_t depth = stack_.size();
    if (capturing_ && depth == captureDepth_) {
        capturing_ = false;
        // The name is deeper than its owner and so ends first, which means point_ or path_ still
        // holds a value here.
        if (!ConvertName(captured_)) return false;
        (point_ ? point_->name : path_->name) = std::move(captured_);
        captured_.clear();
    } else if (point_ && depth == pointDepth_) {
        // A track or route point exists only while its path is open, so path_ holds a value in the
        // else branch.
        if (pointIsWaypoint_) data_.waypoints.push_back(std::move(*point_));
        else path_->points.push_back(std::move(*point_));
        point_.reset();
    } else if (path_ && !point_ && depth == pathDepth_) {
        data_.paths.push_back(std::move(*path_));
        path_.reset();
    }
    stack_.pop_back();
    return true;
}

GpxResult GpxReader::Run() {
    GpxResult result;
    // Tested before parsing because UTF-16 puts zero bytes between ASCII characters, and no tag
    // would be recognized.
    if (Starts("\xFF\xFE") || Starts("\xFE\xFF")) {
        Fail("UTF-16으로 저장된 GPX는 읽을 수 없습니다. UTF-8로 저장해 주십시오.");
        result.error = error_;
        return result;
    }
    if (Starts("\xEF\xBB\xBF")) pos_ = 3;
    bool ok = true;
    while (ok && !AtEnd()) {
        if (text_[pos_] != '<') {
            const std::size_t next = text_.find('<', pos_);
            const std::size_t end = next == std::string_view::npos ? text_.size() : next;
            const std::string_view raw = text_.substr(pos_, end - pos_);
            // Outside the root only blanks are allowed. Inside it, text is decoded only while a
            // name is being captured and otherwise passed over.
            if (stack_.empty() && !TrimBlanks(raw).empty()) ok = Fail("요소 밖에 글자가 있습니다.");
            else if (capturing_) ok = DecodeText(raw, captured_);
            Advance(end - pos_);
        } else if (Starts("<?")) {
            ok = ReadDeclaration();
        } else if (Starts("<!--")) {
            ok = SkipPast("-->", "주석(<!--)");
        } else if (Starts("<![CDATA[")) {
            // Skips the nine bytes of "<![CDATA[". SkipPast leaves pos_ behind "]]>", hence the 3
            // taken off below. The content is appended raw, since references are not decoded in
            // CDATA.
            const std::size_t start = pos_ + 9;
            ok = SkipPast("]]>", "CDATA 구역");
            if (ok && capturing_) captured_.append(text_.substr(start, pos_ - 3 - start));
        } else if (Starts("<!DOCTYPE")) {
            ok = SkipDoctype();
        } else if (Starts("</")) {
            ok = ReadEndTag();
        } else {
            // Must come last, as each form above also starts with '<'. An unknown "<!" form ends
            // here and fails for lack of an element name.
            ok = ReadStartTag();
        }
    }
    if (ok && !stack_.empty()) ok = Fail("<" + std::string(stack_.back().name) + ">가 닫히지 않은 채 파일이 끝납니다.");
    // Also catches an empty file, for which the loop never runs.
    if (ok && !sawRoot_) ok = Fail("GPX 파일이 아닙니다 (<gpx> 요소가 없습니다).");
    if (!ok) {
        result.error = error_;
        return result;
    }
    result.ok = true;
    result.data = std::move(data_);
    return result;
}

}  // namespace

GpxResult ParseGpx(std::span<const std::uint8_t> bytes) {
    return GpxReader({reinterpret_cast<const char*>(bytes.data()), bytes.size()}).Run();
}
