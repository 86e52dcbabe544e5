// Field splitting, number reading and number writing for the line formats,
// all independent of the process locale (a GUI toolkit sets it from the
// environment; a decimal comma must never reach a file or a coordinate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Splits text at any of `delimiters` the way the C tokenizer does: a run of
// delimiters is one separator, so empty fields never appear. Re-entrant:
// the state is this object, and the text is not modified.
class FieldSplitter {
public:
    explicit FieldSplitter(std::string_view text, std::string_view delimiters = ",")
        : rest_(text), delimiters_(delimiters) {}

    // The next non-empty field; false when none is left.
    bool Next(std::string_view& field) {
        // One delimiter (the comma of every line format) takes the single-
        // character searches: the set searches test each byte against the
        // whole set and cost several times more per line.
        const bool single = delimiters_.size() == 1;
        const std::size_t begin = single ? rest_.find_first_not_of(delimiters_[0])
                                         : rest_.find_first_not_of(delimiters_);
        if (begin == std::string_view::npos) {
            rest_ = {};
            return false;
        }
        rest_.remove_prefix(begin);
        std::size_t end = std::string_view::npos;
        if (single) {
            // Fields are short: a plain loop beats a library call per field.
            std::size_t i = 0;
            while (i < rest_.size() && rest_[i] != delimiters_[0]) ++i;
            if (i < rest_.size()) end = i;
        } else {
            end = rest_.find_first_of(delimiters_);
        }
        field = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
        return true;
    }

    // What is left after the last field returned (delimiters included).
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
    std::string_view delimiters_;
};

// Equal but for the case of the letters A to Z, as the device compares file
// names and list entries.
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// The value of the longest decimal prefix of `text`, as atof reads it:
// leading blanks, an optional sign, digits with an optional point and
// fraction, an optional exponent. No prefix reads as 0. Only decimal forms
// are numbers here: "nan", "inf" and hexadecimal ("0x1p3" reads as 0) are
// not, and a value beyond the range of a double reads as 0, so that none of
// them can reach a coordinate or a file as a non-finite number.
double ReadDouble(std::string_view text);

// The value of the longest decimal integer prefix of `text`, as atoi reads
// it: leading blanks, an optional sign, digits. No prefix reads as 0; a value
// beyond 32 bits is clamped to the nearest 32-bit limit.
int ReadInt(std::string_view text);

// The whole of `text` (blanks around it allowed) as a finite decimal number;
// nothing when any other character is left over or the value is not finite.
// Unlike the longest-prefix readers above, a typing error in an input file
// must be refused, not read as a shorter number.
std::optional<double> ParseStrictDouble(std::string_view text);
// The same of a text that ends at its NUL.
std::optional<double> ParseStrictDouble(const char* text);
// The same for a whole decimal integer within the int32 range.
std::optional<int> ParseStrictInt(std::string_view text);
// The `count` decimal digits at `at` of `text` (dates and times of fixed
// width); false when the text is shorter or one of them is no digit.
bool ReadFixedDigits(std::string_view text, std::size_t at, std::size_t count, int& value);
// A whole decimal number in [low, high], nothing around it (a command-line
// argument); false for anything else.
bool ParseIntArgument(std::string_view text, long low, long high, long& value);

// `text` without leading and trailing blanks, tabs, CR and LF.
std::string_view TrimBlanks(std::string_view text);

// printf-style formatting in the C locale, whatever the process locale is.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Copies `text` into a NUL-terminated field of `size` bytes, cut so that no
// CP949 double-byte character is split.
void CopyField(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
    CopyField(field, N, text);
}

// The text of a NUL-terminated field (up to the first NUL or the field end).
std::string_view FieldText(const char* field, std::size_t size);
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}
