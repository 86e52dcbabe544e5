// Numbers in fixed notation, byte for byte as printf's "%*.*f" writes them
// in the C locale, whatever the process locale is: the track lines, backup
// lines and GPX files are read back by programs that expect exactly that.
//
// The exact binary value is rounded half to even, as printf rounds it:
// 0.125 with two decimals is "0.12", 2.5 with none is "2", and a negative
// value that rounds to zero keeps its sign ("-0.000000"). NaN and infinity
// come out as printf spells them ("nan", "-inf").
#pragma once

#include <cstddef>
#include <string>

// Decimals FormatFixed takes; more are cut to this.
inline constexpr int kMaxFixedDecimals = 40;
// Room for any double with up to kMaxFixedDecimals decimals: 309 integer
// digits, a sign, a point and the decimals.
inline constexpr std::size_t kFixedTextSize = 360;

// Writes `value` with `decimals` decimals at `out`, blanks in front up to
// `width` characters, and returns the end. Only the text's own bytes are
// written, never more than kFixedTextSize or `width`.
char* FormatFixed(char* out, double value, int decimals, int width = 0);

// The same appended to `text`.
void AppendFixed(std::string& text, double value, int decimals, int width = 0);
