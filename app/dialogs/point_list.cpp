#include "app/dialogs/dialogs.h"

bool PointListDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

void PointListCommand(AppState& app, WindowHandle window) {
    DialogBox(129, window, [&app](WindowHandle dialog, const Message& message) {
        return PointListDialogProc(app, dialog, message);
    });
}
