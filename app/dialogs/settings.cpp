#include "app/dialogs/dialogs.h"

bool SettingsDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

void SettingsCommand(AppState& app, WindowHandle window) {
    DialogBox(107, window, [&app](WindowHandle dialog, const Message& message) {
        return SettingsDialogProc(app, dialog, message);
    });
}
