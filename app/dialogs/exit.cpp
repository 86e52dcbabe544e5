#include "app/dialogs/dialogs.h"

bool ExitDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

void ExitCommand(AppState&, WindowHandle window) {
    // No track file is recorded yet: the window closes at once, without
    // dialog 128.
    Message inactive = SimpleMessage(MessageKind::Activate);
    inactive.active = false;
    SendMessage(window, inactive);
    SendMessage(window, SimpleMessage(MessageKind::Close));
}
