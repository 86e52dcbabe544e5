// The script of the headless mode: one action per line, '#' starts a
// comment, blank lines are skipped.
//
//   command ID | down X Y | move X Y | up X Y | tap X Y | hold X Y MS
//   key left|right|up|down|return|escape|space|<one character>
//   answer ok|yes|no|cancel | answer-file PATH|cancel
//   select ID INDEX | check ID 0|1 | type ID TEXT | press ID | controls
//   wait MS | wait-fixes N TIMEOUT_MS | clock YYYY-MM-DD HH:MM:SS
//   screenshot PATH | texts | resize W H | quit
//
// `controls` logs every control of the open dialog in template order, one
// line `control ID KIND STATE TEXT` each (KIND static, edit, button, check,
// list or combo; STATE on or off for a check box, - otherwise; TEXT in UTF-8,
// left off with its blank when empty; labels nobody addresses have id -1),
// and after a list or combo one line `item ID INDEX MARK TEXT` per entry
// (MARK * for the selected entry, - otherwise).
//
// `select` on a list box clicks the line where the list shows it (a press
// and a release of the mouse button), so the dialog learns of the choice as
// it does from a user's click.
//
// An action on a control (select, check, type, press, controls) waits up to
// 5 s for an open dialog that has the control, since a dialog may open on a
// worker thread after the command that asked for it; `command` waits as long
// for a closing dialog to be gone.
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
    Controls, Wait, WaitFixes, Clock, Screenshot, Texts, Resize, Quit,
};

struct ScriptAction {
    ScriptActionKind kind = ScriptActionKind::Wait;
    int line = 0;         // 1-based line of the script
    int id = 0;           // Command: command id; Select, Check, Type, Press: control id
    int x = 0, y = 0;     // Down, Move, Up, Tap, Hold: window px
    int ms = 0;           // Hold: how long; Wait: the pause; WaitFixes: the time-out (milliseconds)
    int index = 0;        // Select: the item, from 0
    bool checked = false; // Check
    int fixes = 0;        // WaitFixes: recorded fixes to wait for
    int width = 0, height = 0;  // Resize: client px
    std::string text;     // key name, answer, path or typed text (UTF-8)
    LocalTime clock;      // Clock
};

struct ScriptParse {
    std::vector<ScriptAction> actions;
    std::string error;    // "line N: ..." for the first bad line; empty when all parsed
};

ScriptParse ParseScript(std::string_view text);
