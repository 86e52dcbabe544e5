// Handlers of the main window whose modules are not built yet keep their
// place here, so that every command of the window is dispatched.
#include "app/window_handlers.h"

#include <thread>

#include "app/app_state.h"
#include "resources/dialog_templates.h"
#include "resources/menu.h"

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



void ShowAboutDialog(WindowHandle window) {
    DialogBox(109, window, [](WindowHandle dialog, const Message& message) {
        if (message.kind == MessageKind::InitDialog) {
            SHInitDialog(dialog);
            return true;
        }
        if (message.kind == MessageKind::Command && message.command == kIdOk) {
            EndDialog(dialog, kIdOk);
            return true;
        }
        return false;
    });
}

void ExitProgram(WindowHandle window) {
    // No track file is recorded yet: the window closes at once.
    Message inactive = SimpleMessage(MessageKind::Activate);
    inactive.active = false;
    SendMessage(window, inactive);
    SendMessage(window, SimpleMessage(MessageKind::Close));
}

void SettingsCommand(WindowHandle window) { DialogBox(107, window, PlainDialogProc); }

void StartPointRegistration(WindowHandle window) {
    std::thread([window] {
        const GpsFix fix = App().hike.fix.Snapshot();
        if (fix.lon == 0) {
            MessageBox(window, u"좌표값이 없어 등록불가", kCaptionNotice);
            return;
        }
        DialogBox(108, window, PlainDialogProc);
        InvalidateRect(window, true);
    }).detach();
}

void SummaryCommand(WindowHandle window) { DialogBox(130, window, PlainDialogProc); }
void AltitudeProfileCommand(WindowHandle window) { DialogBox(131, window, PlainDialogProc); }
void TrailProgressCommand(WindowHandle window) { DialogBox(130, window, PlainDialogProc); }
void EditNamesCommand(WindowHandle window) { DialogBox(108, window, PlainDialogProc); }

void ScreenOffCommand(WindowHandle) {
    // The result is not looked at: a failed start is silent.
    LaunchProgram(ProgramFile(kScreenOffFileName).string());
}

void PointListCommand(WindowHandle window) { DialogBox(129, window, PlainDialogProc); }
