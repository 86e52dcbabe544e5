/*
 * Opens the about dialog modally; its procedure handles only the initialisation and the OK
 * command, returns false for the rest, and leaves the program state it is given unused.
 */
#include "app/dialogs/dialogs.h"

bool AboutDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) {
        SHInitDialog(dialog);
        return true;
    }
    if (message.kind == MessageKind::Command && message.command == kIdOk) {
        EndDialog(dialog, kIdOk);
        return true;
    }
    return false;
}

void AboutCommand(AppState& app, WindowHandle window) {
    DialogBox(kAboutDialog, window, [&app](WindowHandle dialog, const Message& message) {
        return AboutDialogProc(app, dialog, message);
    });
}
