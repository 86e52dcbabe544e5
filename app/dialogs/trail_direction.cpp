#include "app/dialogs/dialogs.h"

bool TrailDirectionDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

int TrailDirectionDialog(AppState& app, WindowHandle window) {
    return DialogBox(133, window, [&app](WindowHandle dialog, const Message& message) {
        return TrailDirectionDialogProc(app, dialog, message);
    });
}
