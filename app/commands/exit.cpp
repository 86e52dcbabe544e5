/*
 * Ends the program by sending the window an inactive Activate and then Close. ExitCommand asks
 * through the exit dialog only while a track file is open, and the answer 0 keeps the program
 * running.
 */
#include "app/commands/exit.h"

#include "app/dialogs/exit.h"

void CloseMainWindow(WindowHandle window) {
    Message inactive = SimpleMessage(MessageKind::Activate);
    inactive.active = false;
    SendMessage(window, inactive);
    SendMessage(window, SimpleMessage(MessageKind::Close));
}

void ExitCommand(WindowHandle window, Recorder& recorder) {
    if (recorder.file.open.load() && RunExitDialog(window, recorder) == 0) return;
    CloseMainWindow(window);
}

void SaveAndCloseTrackFile(WindowHandle owner, Recorder& recorder) {
    if (!recorder.file.open.load()) return;
    // Yes runs the flush again, No leaves the loop; the close below follows in both cases, so the
    // file does not stay open because of refused lines.
    while (!FlushTrackFile(recorder)) {
        if (MessageBox(owner, kUnwrittenLinesQuestion, kCaptionError, MessageBoxButtons::YesNo) !=
            MessageBoxResult::Yes) {
            break;
        }
    }
    if (!CloseTrackFile(recorder, true)) MessageBox(owner, kTrackNotSavedText, kCaptionError);
}

bool EndRecordingForSystem(Recorder& recorder) {
    if (!recorder.file.open.load()) return FlushTrackFile(recorder);
    return CloseTrackFile(recorder, true);
}
