// The main window: its procedure, creation and teardown.
#pragma once

#include <cstdint>

#include "core/platform/platform.h"

// The one window procedure of the main window.
std::intptr_t MainWindowProc(WindowHandle window, const Message& message);

// What the main window is made of: class "VornekaA", title "VornekaA v1.63", MainWindowProc.
WindowSpec MainWindowSpec();

// Runs the program's window: creates it and runs the message loop. Returns
// 0 when the window could not be created, otherwise the quit code.
int RunMainWindow();

// The height the window gives up for the soft-key bar below it.
constexpr int kMenuBarHeight = 26;
