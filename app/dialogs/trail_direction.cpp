/*
 * Asks which way round a trail is to be used and ends the dialog with the matching TrailDirection
 * number. TrailDirectionOf turns that number back into an answer, so the values passed to
 * EndDialog must stay those of the enumeration; other commands are left unhandled.
 */
#include "app/dialogs/trail_direction.h"

#include "app/dialogs/dialogs.h"

bool TrailDirectionDialogProc(AppState&, WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) return true;  // a small dialog; focus on the forward button
    if (message.kind != MessageKind::Command) return false;
    switch (message.command) {
        case kTrailForwardButton: EndDialog(dialog, static_cast<int>(TrailDirection::Forward)); return true;
        case kTrailReverseButton: EndDialog(dialog, static_cast<int>(TrailDirection::Reverse)); return true;
        case kIdCancel: EndDialog(dialog, static_cast<int>(TrailDirection::Cancel)); return true;
        default: return false;
    }
}

int TrailDirectionDialog(AppState& app, WindowHandle window) {
    return DialogBox(kTrailDirectionDialog, window, [&app](WindowHandle dialog, const Message& message) {
        return TrailDirectionDialogProc(app, dialog, message);
    });
}
