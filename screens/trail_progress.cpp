#include "screens/screens.h"

#include "app/dialogs/dialogs.h"

bool TrailProgressScreenProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

void TrailProgressCommand(AppState& app, WindowHandle window) {
    DialogBox(130, window, [&app](WindowHandle dialog, const Message& message) {
        return TrailProgressScreenProc(app, dialog, message);
    });
}
