#include "app/dialogs/about.h"

namespace {

bool AboutDialogProc(WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) {
        SHInitDialog(dialog);
        return true;
    }
    // "확인" and the title strip's Done button both arrive as OK.
    if (message.kind == MessageKind::Command && message.command == kIdOk) {
        EndDialog(dialog, kIdOk);
        return true;
    }
    return false;
}

}  // namespace

void RunAboutDialog(WindowHandle owner) { DialogBox(kAboutDialog, owner, AboutDialogProc); }
