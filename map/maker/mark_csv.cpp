/*
 * Turns the bytes of a CSV list into place marks, or into a single error. ParseMarkCsv settles the
 * encoding first, so that the later steps work on UTF-8, then goes line by line: SplitCsvLine cuts
 * a line into fields and the fields are checked and stored as a mark. The first bad line ends the
 * reading, and Failed builds a fresh result, so marks gathered before that line do not reach the
 * caller.
 */
#include "map/maker/mark_csv.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "core/cp949.h"
#include "core/import_text.h"
#include "core/text.h"
#include "core/utf8.h"

namespace {

// Splits one line into CSV fields; false on an unclosed or stray quote.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        std::string field;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    // A doubled quote inside quotes stands for one quote: "a""b" gives a"b. A
                    // single one ends the field.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            // After the closing quote only blanks may come before the comma, so "a"b is refused.
            if (i < line.size() && line[i] != ',') return false;
        } else {
            const std::size_t comma = line.find(',', i);
            const std::string_view raw = line.substr(i, comma == std::string_view::npos ? line.npos : comma - i);
            if (raw.find('"') != std::string_view::npos) return false;
            field = std::string(TrimBlanks(raw));
            i = comma == std::string_view::npos ? line.size() : comma;
        }
        fields.push_back(std::move(field));
        // The end is tested before the comma is stepped over, so a trailing comma yields one more,
        // empty field: a,1,2, has four fields and fails the count of three.
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

MarkCsvResult Failed(int line, const std::string& what) {
    MarkCsvResult r;
    r.error = LineLabel(line) + ": " + what;
    return r;
}

}  // namespace

MarkCsvResult ParseMarkCsv(std::span<const std::uint8_t> bytes) {
    std::string_view raw = StripUtf8Bom({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    MarkCsvResult result;
    // Declared outside the branch because raw, and the line views cut from it, point into this
    // string until the end of the function.
    std::string converted;
    if (!IsValidUtf8(raw)) {
        converted = Utf8FromCp949(raw);
        // These three bytes are U+FFFD, taken here as the sign that the text was not CP949 either.
        if (converted.find("\xEF\xBF\xBD") != std::string::npos) {
            result.error = "UTF-8도 CP949도 아닌 글자가 있습니다. 목록을 UTF-8로 저장해 주십시오.";
            return result;
        }
        result.readAsCp949 = true;
        raw = converted;
    }

    const std::vector<std::string_view> lines = SplitLines(raw);
    std::vector<std::string> fields;
    bool firstDataLine = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        const std::string_view line = TrimBlanks(lines[i]);
        if (line.empty() || line.front() == '#') continue;
        if (!SplitCsvLine(line, fields)) return Failed(lineNo, "따옴표가 잘못되었습니다.");
        if (fields.size() != 3) return Failed(lineNo, "이름, 경도, 위도의 세 항목이어야 합니다.");
        const std::optional<double> lon = ParseStrictDouble(fields[1]);
        const std::optional<double> lat = ParseStrictDouble(fields[2]);
        // Only the first line with content can be a heading, and only when neither coordinate is a
        // number. With one readable coordinate it counts as a faulty mark and is reported.
        const bool heading = firstDataLine && !lon && !lat;
        firstDataLine = false;
        if (heading) continue;
        if (fields[0].empty()) return Failed(lineNo, "이름이 비어 있습니다.");
        // Read as unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and
        // pass for control characters.
        for (unsigned char c : fields[0])
            if (c < 0x20) return Failed(lineNo, "이름에 제어 문자가 있습니다.");
        if (!lon) return Failed(lineNo, "경도 \"" + fields[1] + "\"는 숫자가 아닙니다.");
        if (!lat) return Failed(lineNo, "위도 \"" + fields[2] + "\"는 숫자가 아닙니다.");
        if (std::fabs(*lon) > 180) return Failed(lineNo, "경도가 -180 ~ 180을 벗어났습니다.");
        if (std::fabs(*lat) > 90)
            return Failed(lineNo, "위도가 -90 ~ 90을 벗어났습니다 (경도와 위도의 순서를 확인하십시오).");
        // A character that CP949 lacks does not survive the way there and back, so the two texts
        // differ.
        if (Utf8FromCp949(Cp949FromUtf8(fields[0])) != fields[0])
            return Failed(lineNo, "이름 \"" + fields[0] + "\"에 CP949로 쓸 수 없는 글자가 있습니다.");
        result.marks.push_back({fields[0], *lon, *lat, lineNo});
    }
    result.ok = true;
    return result;
}
