/*
 * Serves dialogs that need only OK and Cancel, which end them with 1 and 0; SHInitDialog is
 * applied only when the template is found and has no modal frame.
 */
#include "app/dialogs/dialogs.h"

#include "resources/dialog_templates.h"

bool PlainDialogProc(WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) {
        const DialogTemplate* t = FindDialogTemplate(DialogTemplateId(dialog));
        if (t && !t->modalFrame) SHInitDialog(dialog);
        return true;
    }
    if (message.kind == MessageKind::Command && (message.command == kIdOk || message.command == kIdCancel)) {
        EndDialog(dialog, message.command == kIdOk ? 1 : 0);
        return true;
    }
    return false;
}
