// The script of the headless mode: one action per line, '#' starts a
// comment, blank lines are skipped.
//
//   command ID | down X Y | move X Y | up X Y | tap X Y | hold X Y MS
//   key left|right|up|down|return|escape|space|<one character>
//   answer ok|yes|no|cancel | answer-file PATH|cancel
//   select ID INDEX | check ID 0|1 | type ID TEXT | press ID
//   wait MS | wait-fixes N TIMEOUT_MS | clock YYYY-MM-DD HH:MM:SS
//   screenshot PATH | texts | resize W H | quit
//
// `texts` logs each text the open dialog (or else the window) shows, drawn
// since its last paint or in its list boxes: "text X Y STRING", UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"  // LocalTime

enum class ScriptActionKind {
    Command, Down, Move, Up, Tap, Hold, Key, Answer, AnswerFile, Select, Check, Type, Press,
    Wait, WaitFixes, Clock, Screenshot, Texts, Resize, Quit,
};

struct ScriptAction {
    ScriptActionKind kind = ScriptActionKind::Wait;
    int line = 0;         // 1-based line of the script
    int a = 0, b = 0, c = 0;  // numbers in the order written (id, x, y, ms, ...)
    std::string text;     // key name, answer, path or typed text (UTF-8)
    LocalTime clock;      // Clock
};

struct ScriptParse {
    std::vector<ScriptAction> actions;
    std::string error;    // "line N: ..." for the first bad line; empty when all parsed
};

ScriptParse ParseScript(std::string_view text);
