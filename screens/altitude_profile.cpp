#include "screens/screens.h"

#include "app/dialogs/dialogs.h"

bool AltitudeProfileScreenProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

void AltitudeProfileCommand(AppState& app, WindowHandle window) {
    DialogBox(131, window, [&app](WindowHandle dialog, const Message& message) {
        return AltitudeProfileScreenProc(app, dialog, message);
    });
}
