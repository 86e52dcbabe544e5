#include "app/dialogs/dialogs.h"

bool NamingDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

namespace {

void ShowNamingDialog(AppState& app, WindowHandle window) {
    DialogBox(108, window, [&app](WindowHandle dialog, const Message& message) {
        return NamingDialogProc(app, dialog, message);
    });
}

}  // namespace

void NamePointDialog(AppState& app, WindowHandle window) { ShowNamingDialog(app, window); }

void EditNamesCommand(AppState& app, WindowHandle window) { ShowNamingDialog(app, window); }
