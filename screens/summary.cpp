#include "screens/screens.h"

#include "app/dialogs/dialogs.h"

bool SummaryScreenProc(AppState&, WindowHandle dialog, const Message& message) {
    return PlainDialogProc(dialog, message);
}

void SummaryCommand(AppState& app, WindowHandle window) {
    DialogBox(130, window, [&app](WindowHandle dialog, const Message& message) {
        return SummaryScreenProc(app, dialog, message);
    });
}
