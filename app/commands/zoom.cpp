/*
 * Changes the view by one step, then publishes the transform before requesting the repaint.
 */
#include "app/commands/commands.h"

void ZoomCommand(AppState& app, WindowHandle window, bool in) {
    MapScreen& screen = app.map.screen;
    if (in) ZoomIn(screen.view);
    else ZoomOut(screen.view);
    PublishMapTransform(screen);
    InvalidateRect(window, true);
}
