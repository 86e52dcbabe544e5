// Starting and driving the GUI from plain C++: the program's entry point and
// the scripted mode use these, so that only the platform layer sees Qt.
// Implemented by the Qt backend (core/platform/qt/); everything here runs on
// the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/platform.h"

// The GUI application for the program's whole run, made before any window.
// A desktop shows the handheld-sized window at the largest whole scale up to
// 2 at which it fits the screen, unless the user set QT_SCALE_FACTOR;
// headless (offscreen) runs keep the logical size; `scale` (the --scale
// option, already checked) overrides both. It also sets the widget style,
// the Korean UI font, Qt's Korean texts and the application name.
class GuiApplication {
public:
    // `argc` and `argv` must outlive the object; Qt options are taken out of them.
    GuiApplication(int& argc, char** argv, const std::optional<std::string>& scale);
    ~GuiApplication();
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// From now on SIGTERM and SIGINT are handled on the GUI thread: the main
// window gets EndSession, open dialogs and message boxes are cancelled one
// by one, and the window is destroyed. A desktop logout that allows
// questions sends the exit command 40007, so that a recorded hike gets its
// exit dialog, and is cancelled when the user stays; one that allows none
// gets EndSession. For the program itself, not for tests.
void WatchEndOfSession();

// Installs the Qt backend (needs the GuiApplication). It lives until the
// process ends, so that worker threads that still draw at exit find it.
void InstallQtBackend();

// Single instance per user and program folder: true when this process is the
// first; otherwise the first one was asked to come to the front.
bool ClaimSingleInstance(const std::string& programFolder);

// The user's documents folder as the desktop names it (Qt's documents
// location, from the XDG user folders); empty when unknown.
std::string DocumentsFolder();

// Runs `task` on the GUI thread after `milliseconds` (0: at the next turn of
// the event loop, also inside a modal dialog's loop).
void RunLater(int milliseconds, std::function<void()> task);
// Leaves the event loop at once: RunMessageLoop returns `exitCode`.
void ExitMessageLoop(int exitCode);
// A steady clock for time-outs, unaffected by SetLocalClock and by changes
// of the system time.
std::int64_t MonotonicMilliseconds();  // ms from an arbitrary start

// The innermost open dialog, or null.
WindowHandle TopDialog();
// Whether the dialog was told to end and only waits for its loop to return:
// for a script it is gone already.
bool DialogIsClosing(WindowHandle dialog);
// Saves a PNG of the main window with whatever dialog is open over it.
bool SaveScreenshot(const std::string& path);

// Input as a user would give it, at client coordinates of the main window
// (the command bar and an open dialog receive it where they cover the map).
// `kind` is StylusDown, StylusMove or StylusUp.
void SimulateStylus(MessageKind kind, int x, int y);
// Key names: left, right, up, down, return (or enter), escape, space, or one
// character (letters in either case give the same key).
bool IsKeyName(const std::string& name);
// A press and release of the named key on the focused widget; false (and no
// key) for a name IsKeyName refuses.
bool SimulateKey(const std::string& name);

// Controls of the open dialog as a user would work them. False and a reason
// when the control is missing or cannot take the action.
bool SimulateSelectItem(WindowHandle dialog, int id, int index, std::string& error);
bool SimulateSetCheck(WindowHandle dialog, int id, bool checked, std::string& error);
bool SimulateTypeText(WindowHandle dialog, int id, const std::string& utf8Text, std::string& error);
bool SimulatePressButton(WindowHandle dialog, int id, std::string& error);
