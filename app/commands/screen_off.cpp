#include "app/commands/commands.h"

void ScreenOffCommand(AppState& app, WindowHandle) {
    // The result is not looked at: a failed start is silent.
    LaunchProgram(ProgramFile(app, kScreenOffFileName).string());
}
