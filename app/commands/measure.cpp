/*
 * Hands the map state and the shared settings to ToggleMeasuring; the window is unused.
 */
#include "app/commands/commands.h"

void MeasureCommand(AppState& app, WindowHandle) { ToggleMeasuring(app.map, app.settings); }
