#include "app/dialogs/exit.h"

#include "app/commands/exit.h"

namespace {

bool ExitDialogProc(WindowHandle dialog, const Message& message, Recorder& recorder) {
    if (message.kind == MessageKind::InitDialog) return true;  // default focus on "저장후 종료"
    if (message.kind != MessageKind::Command) return false;
    switch (message.command) {
        case kSaveAndExitButton:
            SaveAndCloseTrackFile(MainWindow(), recorder);
            EndDialog(dialog, 1);
            return true;
        case kDeleteAndExitButton:
            if (MessageBox(MainWindow(), kDeleteQuestion, kCaptionNotice, MessageBoxButtons::YesNo) !=
                MessageBoxResult::Yes) {
                EndDialog(dialog, 0);
                return true;
            }
            DeleteHikeFiles(recorder);
            EndDialog(dialog, 1);
            return true;
        case kIdCancel: EndDialog(dialog, 0); return true;
        default: return false;
    }
}

}  // namespace

int RunExitDialog(WindowHandle owner, Recorder& recorder) {
    const int result = DialogBox(kExitDialog, owner, [&recorder](WindowHandle dialog, const Message& message) {
        return ExitDialogProc(dialog, message, recorder);
    });
    return result == 1 ? 1 : 0;
}
