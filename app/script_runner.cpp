#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/app_state.h"
#include "app/dialog_controls.h"
#include "app/script_runner.h"
#include "core/platform/backend.h"
#include "core/cp949.h"
#include "core/platform/driver.h"

namespace {

constexpr int kFixPollMs = 20;
constexpr int kDialogPollMs = 20;
// How long an action waits for the dialog it needs to open or to go.
constexpr std::int64_t kDialogWaitMs = 5000;

struct Runner {
    std::vector<ScriptAction> actions;
    const AppState* app = nullptr;
    std::size_t next = 0;
    int status = 0;
    bool finishing = false;
};
Runner gRunner;

void Step();

void Later(int ms) { RunLater(ms, Step); }

// Input may open a modal dialog whose loop only returns when it closes, so
// the next action is queued before the input is given: it then runs inside
// that loop.
void GiveInput(std::function<void()> input) {
    RunLater(0, [input = std::move(input)] {
        Later(0);
        input();
    });
}

// Closes what is open, one step per turn of the event loop: the top dialog
// first (its loop must return), then the main window as the system closes it.
void CloseAllStep() {
    if (WindowHandle dialog = TopDialog()) {
        EndDialog(dialog, 0);
        RunLater(0, CloseAllStep);
        return;
    }
    if (WindowHandle main = MainWindow()) {
        SendMessage(main, SimpleMessage(MessageKind::Close));
    } else {
        ExitMessageLoop(0);
    }
}

// Ends the run: open dialogs are cancelled, then the window is closed.
void Finish(int status) {
    if (gRunner.finishing) return;
    gRunner.finishing = true;
    gRunner.status = status;
    std::cout.flush();
    RunLater(0, CloseAllStep);
}

void Fail(const ScriptAction& a, const std::string& why) {
    std::cerr << "script line " << a.line << ": " << why << std::endl;
    Finish(1);
}

void WaitForFixes(std::size_t index, int target, std::int64_t deadline) {
    if (RecordedFixCount(gRunner.app->recorder) >= static_cast<unsigned>(target)) {
        Later(0);
        return;
    }
    if (MonotonicMilliseconds() >= deadline) {
        Fail(gRunner.actions[index], "fewer than " + std::to_string(target) + " fixes were recorded in time (" +
                                         std::to_string(RecordedFixCount(gRunner.app->recorder)) + ")");
        return;
    }
    RunLater(kFixPollMs, [index, target, deadline] { WaitForFixes(index, target, deadline); });
}

// Runs `act` with the open dialog once one that has control `id` is open
// (any dialog when `id` is 0), or with what is open when the wait is over:
// the action then fails with the control's own reason.
void WithDialog(int id, std::int64_t deadline, std::function<void(WindowHandle)> act) {
    if (gRunner.finishing) return;
    WindowHandle dialog = TopDialog();
    if (dialog && DialogIsClosing(dialog)) dialog = nullptr;
    const bool found = dialog && (id == 0 || DialogHasControl(dialog, id));
    if (found || MonotonicMilliseconds() >= deadline) {
        act(dialog);
        return;
    }
    RunLater(kDialogPollMs, [id, deadline, act = std::move(act)]() mutable { WithDialog(id, deadline, std::move(act)); });
}

// Runs `act` once no dialog is open, or fails the action when one stays
// open: a dialog that was just told to close goes within a turn or two of
// the loop.
void WithoutDialog(std::size_t index, std::int64_t deadline, std::function<void()> act) {
    if (gRunner.finishing) return;
    if (WindowHandle dialog = TopDialog()) {
        if (MonotonicMilliseconds() >= deadline) {
            Fail(gRunner.actions[index], "dialog " + std::to_string(dialog->templateId) + " is open");
            return;
        }
        RunLater(kDialogPollMs,
                 [index, deadline, act = std::move(act)]() mutable { WithoutDialog(index, deadline, std::move(act)); });
        return;
    }
    act();
}

void LogControls(WindowHandle dialog) {
    for (const std::string& line : DescribeDialogControls(dialog)) LogPlatformEvent(line);
}

void Step() {
    if (gRunner.finishing) return;
    if (gRunner.next >= gRunner.actions.size()) {
        Finish(0);
        return;
    }
    const std::size_t index = gRunner.next++;
    const ScriptAction& a = gRunner.actions[index];
    WindowHandle main = MainWindow();
    using K = ScriptActionKind;
    switch (a.kind) {
        case K::Command: {
            if (!main) return Fail(a, "the main window is gone");
            const int command = a.id;
            WithoutDialog(index, MonotonicMilliseconds() + kDialogWaitMs, [index, main, command] {
                const std::uint8_t state = GetCommandButtonState(command);
                if (state == 0) {
                    GiveInput([main, command] { SendMessage(main, CommandMessage(command)); });
                    return;
                }
                // A command-bar button is pressed as a tap on it would press it.
                if ((state & kButtonEnabled) == 0 || (state & kButtonIndeterminate) != 0)
                    return Fail(gRunner.actions[index], "button " + std::to_string(command) + " is greyed");
                GiveInput([command] { PressCommandButton(command); });
            });
            return;
        }
        case K::Down:
        case K::Move:
        case K::Up: {
            const MessageKind kind = a.kind == K::Down ? MessageKind::StylusDown
                                     : a.kind == K::Move ? MessageKind::StylusMove
                                                         : MessageKind::StylusUp;
            const int x = a.x, y = a.y;
            GiveInput([kind, x, y] { SimulateStylus(kind, x, y); });
            return;
        }
        case K::Tap: {
            const int x = a.x, y = a.y;
            GiveInput([x, y] {
                SimulateStylus(MessageKind::StylusDown, x, y);
                SimulateStylus(MessageKind::StylusUp, x, y);
            });
            return;
        }
        case K::Hold: {
            const int x = a.x, y = a.y, ms = a.ms;
            SimulateStylus(MessageKind::StylusDown, x, y);
            RunLater(ms, [x, y] {
                Later(0);
                SimulateStylus(MessageKind::StylusUp, x, y);
            });
            return;
        }
        case K::Key: {
            if (!IsKeyName(a.text)) return Fail(a, "unknown key \"" + a.text + "\"");
            GiveInput([name = a.text] { SimulateKey(name); });
            return;
        }
        case K::Answer: {
            ScriptedAnswer answer;
            if (a.text == "yes") answer.kind = ScriptedAnswer::Kind::Yes;
            if (a.text == "no") answer.kind = ScriptedAnswer::Kind::No;
            if (a.text == "cancel") answer.kind = ScriptedAnswer::Kind::Cancel;
            std::lock_guard guard(ScriptedModeLock());
            Scripted().messageAnswers.push_back(answer);
            break;
        }
        case K::AnswerFile: {
            std::lock_guard guard(ScriptedModeLock());
            if (a.text == "cancel") {
                Scripted().fileAnswers.push_back(std::nullopt);
            } else {
                Scripted().fileAnswers.push_back(a.text);
            }
            break;
        }
        case K::Select:
        case K::Check:
        case K::Type:
        case K::Press: {
            // Work the control inside its own turn of the loop: a press may
            // open a further dialog. A control that cannot take it fails the
            // script from there.
            const ScriptAction action = a;
            WithDialog(action.id, MonotonicMilliseconds() + kDialogWaitMs, [action](WindowHandle dialog) {
                GiveInput([dialog, action] {
                    std::string why;
                    bool done = false;
                    switch (action.kind) {
                        case K::Select: done = SimulateSelectItem(dialog, action.id, action.index, why); break;
                        case K::Check: done = SimulateSetCheck(dialog, action.id, action.checked, why); break;
                        case K::Type: done = SimulateTypeText(dialog, action.id, action.text, why); break;
                        default: done = SimulatePressButton(dialog, action.id, why); break;
                    }
                    if (!done) Fail(action, why);
                });
            });
            return;
        }
        case K::Controls: {
            const ScriptAction action = a;
            WithDialog(0, MonotonicMilliseconds() + kDialogWaitMs, [action](WindowHandle dialog) {
                if (!dialog) return Fail(action, "no dialog is open");
                LogControls(dialog);
                Later(0);
            });
            return;
        }
        case K::Wait: Later(a.ms); return;
        case K::WaitFixes:
            WaitForFixes(index, a.fixes, MonotonicMilliseconds() + a.ms);
            return;
        case K::Clock: SetLocalClock(a.clock); break;
        case K::Texts: {
            WindowHandle dialog = TopDialog();
            if (dialog && DialogIsClosing(dialog)) dialog = nullptr;
            WindowHandle shown = dialog ? dialog : main;
            for (const DrawnText& t : DrawnTexts(shown))
                LogPlatformEvent("text " + std::to_string(t.x) + " " + std::to_string(t.y) + " " + Utf8FromUtf16(t.text));
            break;
        }
        case K::Screenshot:
            if (!SaveScreenshot(a.text)) return Fail(a, "cannot write " + a.text);
            break;
        case K::Resize:
            if (!main) return Fail(a, "the main window is gone");
            SetClientSize(main, a.width, a.height);
            break;
        case K::Quit: Finish(0); return;
    }
    Later(0);
}

}  // namespace

void StartScript(std::vector<ScriptAction> actions, const AppState& app) {
    KeepDrawnTexts(true);
    gRunner.actions = std::move(actions);
    gRunner.app = &app;
    gRunner.next = 0;
    // The first action waits for the first paint of the window.
    RunLater(50, Step);
}

int ScriptStatus() {
    if (!gRunner.finishing && gRunner.next < gRunner.actions.size()) {
        // The program ended by itself (its exit command) with actions left.
        std::cerr << "script line " << gRunner.actions[gRunner.next].line << ": the program ended before this action"
                  << std::endl;
        return 1;
    }
    return gRunner.status;
}
