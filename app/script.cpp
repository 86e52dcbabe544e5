/*
 * Turns script text into a list of ScriptAction records, stopping at the first line that does not
 * parse. ParseScript cuts the text into lines and numbers them, and ParseLine takes the verb and
 * picks the argument rules for it. The helpers share one string_view, `rest`, which shrinks from
 * the front as words are taken, so arguments must be read in their written order. Views point into
 * the caller's text; what an action keeps is copied into its own string.
 */
#include "app/script.h"

#include <charconv>
#include <initializer_list>

namespace {

// A '\r' is dropped at the end only, which lets lines ending in CRLF parse like those ending in
// LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Cuts the next blank-separated word off `rest`.
std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    // At the end of the line the word is empty, which is how callers notice a missing argument.
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// The whole word must be a decimal number: for "12px" from_chars stops at 'p', so `ptr` is not
// `end` and the word is refused. A number outside min..max is also refused, though `value` has
// been written by then.
bool ToInt(std::string_view word, int& value, int min, int max) {
    if (word.empty()) return false;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && value >= min && value <= max;
}

// Reads one number per field, in the order written, and nothing after them.
bool ReadInts(std::string_view& rest, std::initializer_list<int*> fields, int min, int max) {
    for (int* field : fields) {
        if (!ToInt(NextWord(rest), *field, min, max)) return false;
    }
    return Trim(rest).empty();
}

bool ReadClock(std::string_view rest, LocalTime& t) {
    rest = Trim(rest);
    // YYYY-MM-DD HH:MM:SS
    if (rest.size() != 19 || rest[4] != '-' || rest[7] != '-' || rest[10] != ' ' || rest[13] != ':' || rest[16] != ':')
        return false;
    // Offsets are fixed by the 19-character form: in "2024-05-06 07:08:09" the month is the two
    // characters from 5 and the hour the two from 11. A one-digit field would shift the separators
    // and fail the test above.
    return ToInt(rest.substr(0, 4), t.year, 1970, 2099) && ToInt(rest.substr(5, 2), t.month, 1, 12) &&
           ToInt(rest.substr(8, 2), t.day, 1, 31) && ToInt(rest.substr(11, 2), t.hour, 0, 23) &&
           ToInt(rest.substr(14, 2), t.minute, 0, 59) && ToInt(rest.substr(17, 2), t.second, 0, 59);
}

constexpr int kMaxCoordinate = 65535;
constexpr int kMaxMilliseconds = 3'600'000;

// Parses one non-empty line; false with `why` when it is not an action.
bool ParseLine(std::string_view line, ScriptAction& a, std::string& why) {
    std::string_view rest = line;
    const std::string_view verb = NextWord(rest);
    using K = ScriptActionKind;
    // Serves verbs whose numbers all share one range. It captures `rest` by reference, so it goes
    // on right behind the verb.
    auto ints = [&](K kind, std::initializer_list<int*> fields, int min, int max, const char* form) {
        a.kind = kind;
        if (ReadInts(rest, fields, min, max)) return true;
        why = std::string("expected ") + form;
        return false;
    };
    if (verb == "command") return ints(K::Command, {&a.id}, 1, 65535, "command ID");
    if (verb == "down") return ints(K::Down, {&a.x, &a.y}, 0, kMaxCoordinate, "down X Y");
    if (verb == "move") return ints(K::Move, {&a.x, &a.y}, 0, kMaxCoordinate, "move X Y");
    if (verb == "up") return ints(K::Up, {&a.x, &a.y}, 0, kMaxCoordinate, "up X Y");
    if (verb == "tap") return ints(K::Tap, {&a.x, &a.y}, 0, kMaxCoordinate, "tap X Y");
    if (verb == "hold") {
        a.kind = K::Hold;
        // The time has a larger limit than the coordinates, so the single range of `ints` does not
        // fit. The && chain reads X, Y and MS from left to right.
        if (ToInt(NextWord(rest), a.x, 0, kMaxCoordinate) && ToInt(NextWord(rest), a.y, 0, kMaxCoordinate) &&
            ToInt(NextWord(rest), a.ms, 0, kMaxMilliseconds) && Trim(rest).empty())
            return true;
        why = "expected hold X Y MS";
        return false;
    }
    if (verb == "wait") return ints(K::Wait, {&a.ms}, 0, kMaxMilliseconds, "wait MS");
    if (verb == "wait-fixes") {
        a.kind = K::WaitFixes;
        if (ToInt(NextWord(rest), a.fixes, 0, 100'000'000) && ToInt(NextWord(rest), a.ms, 0, kMaxMilliseconds) &&
            Trim(rest).empty())
            return true;
        why = "expected wait-fixes N TIMEOUT_MS";
        return false;
    }
    if (verb == "resize") return ints(K::Resize, {&a.width, &a.height}, 16, 8192, "resize W H");
    if (verb == "press") return ints(K::Press, {&a.id}, 1, 65535, "press ID");
    if (verb == "select") return ints(K::Select, {&a.id, &a.index}, 0, 65535, "select ID INDEX");
    if (verb == "check") {
        int state = 0;
        // The state is first read with the wide range the id needs, then narrowed: "check 12 2"
        // passes here but fails the `state <= 1` test below.
        if (!ints(K::Check, {&a.id, &state}, 0, 65535, "check ID 0|1")) return false;
        a.checked = state == 1;
        if (state <= 1) return true;
        why = "expected check ID 0|1";
        return false;
    }
    if (verb == "key") {
        a.kind = K::Key;
        a.text = std::string(NextWord(rest));
        if (!a.text.empty() && Trim(rest).empty()) return true;
        why = "expected key NAME";
        return false;
    }
    if (verb == "answer") {
        a.kind = K::Answer;
        a.text = std::string(NextWord(rest));
        if ((a.text == "ok" || a.text == "yes" || a.text == "no" || a.text == "cancel") && Trim(rest).empty()) return true;
        why = "expected answer ok|yes|no|cancel";
        return false;
    }
    if (verb == "answer-file" || verb == "screenshot") {
        a.kind = verb == "screenshot" ? K::Screenshot : K::AnswerFile;
        // Takes the rest of the line instead of one word, so a path may contain blanks.
        a.text = std::string(Trim(rest));
        if (!a.text.empty()) return true;
        why = std::string("expected ") + std::string(verb) + " PATH";
        return false;
    }
    if (verb == "type") {
        a.kind = K::Type;
        if (!ToInt(NextWord(rest), a.id, 1, 65535)) {
            why = "expected type ID TEXT";
            return false;
        }
        // The text is everything after one blank behind the id, blanks included.
        if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        // `type 5` gives an empty text, and with two blanks after the 5 the second one belongs to
        // the text.
        a.text = std::string(rest);
        return true;
    }
    if (verb == "clock") {
        a.kind = K::Clock;
        if (ReadClock(rest, a.clock)) return true;
        why = "expected clock YYYY-MM-DD HH:MM:SS";
        return false;
    }
    if (verb == "controls" || verb == "texts" || verb == "quit") {
        a.kind = verb == "controls" ? K::Controls : verb == "texts" ? K::Texts : K::Quit;
        if (Trim(rest).empty()) return true;
        why = std::string("expected ") + std::string(verb);
        return false;
    }
    why = "unknown action \"" + std::string(verb) + "\"";
    return false;
}

}  // namespace

ScriptParse ParseScript(std::string_view text) {
    ScriptParse parse;
    int number = 0;
    // The test on `number` lets an empty script through for one pass, which adds no action.
    while (!text.empty() || number == 0) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then all that is left is consumed. For "a\nb" the
        // first pass removes two characters and leaves "b".
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view body = Trim(line);
        // '#' counts as a comment at the start of a line only: in "wait 5 # x" it is surplus text
        // and the line is refused.
        if (!body.empty() && body.front() != '#') {
            // A new action for each line keeps the fields its verb does not use at their defaults.
            ScriptAction action;
            action.line = number;
            std::string why;
            if (!ParseLine(body, action, why)) {
                parse.error = "line " + std::to_string(number) + ": " + why;
                // Actions from earlier lines stay in the result, so a caller must look at `error`
                // before running them.
                return parse;
            }
            parse.actions.push_back(std::move(action));
        }
        if (text.empty()) break;
    }
    return parse;
}
