// Small text helpers shared by the readers of the map maker's inputs
// (calibration files, GPX, mark lists): strict number reading, trimming and
// line splitting. Locale-free; nothing here allocates more than its result.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The whole of `text` (blanks around it allowed) as a finite decimal number;
// nothing when any other character is left over or the value is not finite.
// Unlike the track-file reader's longest-prefix rule, a typing error in an
// input file must be refused, not read as a shorter number.
std::optional<double> ParseStrictDouble(std::string_view text);
// The same for a whole decimal integer within the int32 range.
std::optional<int> ParseStrictInt(std::string_view text);

// `text` without leading and trailing blanks, tabs, CR and LF.
std::string_view TrimBlanks(std::string_view text);

// The lines of `text` split at LF, each without its CR; a last line without
// an LF is kept, a final empty line is not.
std::vector<std::string_view> SplitLines(std::string_view text);

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripUtf8Bom(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// A one-line human form of a line number for messages: "12번째 줄".
std::string LineLabel(int line);
