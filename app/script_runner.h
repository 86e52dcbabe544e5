// Runs a parsed script against the real window, one action after another,
// inside the message loop (dialogs keep their own loops running meanwhile).
#pragma once

#include <vector>

#include "app/app_state.h"
#include "app/script.h"

// Starts the script once the message loop runs. When it ends (or an action
// cannot run) the window is closed; ScriptStatus() then says how it went.
// `app` is the window's state (wait-fixes reads its recorder).
void StartScript(std::vector<ScriptAction> actions, const AppState& app);
// 0 when every action ran, 1 when one could not run or the program ended
// before the last one (reported on stderr).
int ScriptStatus();
