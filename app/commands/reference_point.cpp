/*
 * Moves reference point n after a Yes. The new transform is published before the repaint is
 * requested; when the point would share a pixel row or column with the other, a message ends the
 * command without either step.
 */
#include "app/commands/commands.h"

void ReferencePointCommand(AppState& app, WindowHandle window, int n) {
    if (MessageBox(window, ReferencePointQuestion(n), kCaptionNotice, MessageBoxButtons::YesNo) != MessageBoxResult::Yes) {
        return;
    }
    const Rect client = GetClientRect(window);
    MapScreen& screen = app.map.screen;
    if (SetReferencePoint(screen.georef, screen.view, n, client.right, client.bottom) ==
        ReferencePointResult::SharesPixel) {
        MessageBox(window, kBadReferencePointsText, kCaptionError);
        return;
    }
    PublishMapTransform(screen);
    InvalidateRect(window, true);
}
