#include "app/commands/commands.h"

#include <thread>

#include "app/dialogs/dialogs.h"

void RegisterPointCommand(AppState& app, WindowHandle window) {
    std::thread([&app, window] {
        const GpsFix fix = app.hike.fix.Snapshot();
        if (fix.lon == 0) {
            MessageBox(window, u"좌표값이 없어 등록불가", kCaptionNotice);
            return;
        }
        NamePointDialog(app, window);
        InvalidateRect(window, true);
    }).detach();
}
