// The main window: its procedure, creation and teardown.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "core/platform/platform.h"

// The one window procedure of the main window, over the program's state.
std::intptr_t MainWindowProc(AppState& app, WindowHandle window, const Message& message);

// What the main window is made of: class "VornekaA", title "VornekaA v1.63",
// MainWindowProc over `app`, which must outlive the window.
WindowShape MainWindowShape(AppState& app);
