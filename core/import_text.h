// Small text helpers shared by the readers of the map maker's inputs
// (calibration files, GPX, mark lists): line splitting and messages. The
// strict number readers and trimming are core/text's, UTF-8 checking
// core/utf8's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The lines of `text` split at LF, each without its CR; a last line without
// an LF is kept, a final empty line is not.
std::vector<std::string_view> SplitLines(std::string_view text);

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripUtf8Bom(std::string_view text);

// A one-line human form of a line number for messages: "12번째 줄".
std::string LineLabel(int line);
