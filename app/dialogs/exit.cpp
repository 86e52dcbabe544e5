/*
 * Ends the program through dialog 128 or, when the system asks, without questions. The dialog
 * procedure does the saving or deleting itself and reports by its result: 1 lets ExitCommand close
 * the window, 0 returns to the map. The track file is therefore settled before the window is asked
 * to close.
 */
#include "app/dialogs/exit.h"

#include "app/dialogs/dialogs.h"

void CloseMainWindow(WindowHandle window) {
    // The deactivation goes first, while the window still exists to handle it.
    Message inactive = SimpleMessage(MessageKind::Activate);
    inactive.active = false;
    SendMessage(window, inactive);
    SendMessage(window, SimpleMessage(MessageKind::Close));
}

void SaveAndCloseTrackFile(WindowHandle owner, Recorder& recorder) {
    if (!recorder.file.open.load()) return;
    // Repeats for as long as the user answers Yes. After No the close is still attempted, and its
    // own failure brings the second message.
    while (!FlushTrackFile(recorder)) {
        if (MessageBox(owner, kUnwrittenLinesQuestion, kCaptionError, MessageBoxButtons::YesNo) !=
            MessageBoxResult::Yes) {
            break;
        }
    }
    if (!CloseTrackFile(recorder, true)) MessageBox(owner, kTrackNotSavedText, kCaptionError);
}

bool EndRecordingForSystem(Recorder& recorder) {
    // Without an open file there is no end line to write, and the result is that of the flush
    // alone.
    if (!recorder.file.open.load()) return FlushTrackFile(recorder);
    return CloseTrackFile(recorder, true);
}

bool ExitDialogProc(AppState& app, WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) return true;  // a small dialog; focus on "저장후 종료"
    if (message.kind != MessageKind::Command) return false;
    switch (message.command) {
        case kSaveAndExitButton:
            // The dialog stays open until the file is closed; its result is 1 even when some lines
            // were lost, since the user has been told by then.
            SaveAndCloseTrackFile(app.mainWindow, app.recorder);
            EndDialog(dialog, 1);
            return true;
        case kDeleteAndExitButton:
            if (MessageBox(app.mainWindow, kDeleteQuestion, kCaptionNotice, MessageBoxButtons::YesNo) !=
                MessageBoxResult::Yes) {
                // A No here ends the whole exit dialog with 0, so the program goes on; it does not
                // return to the choice of buttons.
                EndDialog(dialog, 0);
                return true;
            }
            DeleteHikeFiles(app.recorder);
            EndDialog(dialog, 1);
            return true;
        case kIdCancel: EndDialog(dialog, 0); return true;
        default: return false;
    }
}

void ExitCommand(AppState& app, WindowHandle window) {
    // Before the first map no track file is recorded: the window closes at once.
    if (app.recorder.file.open.load()) {
        const int result = DialogBox(kExitDialog, window, [&app](WindowHandle dialog, const Message& message) {
            return ExitDialogProc(app, dialog, message);
        });
        // Anything but 1 counts as staying, so an unexpected dialog result cannot close the
        // program.
        if (result != 1) return;
    }
    CloseMainWindow(window);
}
