/*
 * Carries out the commands that act on the map picture, all on the window thread. HandleMapCommand
 * picks the function for a command number. Zooming and moving a reference point first change the
 * screen's view or georef, then publish the transform, and only then ask for a repaint, because
 * the reader thread knows the map only through the published transform. The target command keeps
 * two records in step: hike.mapTarget and slot 0 of the target list.
 */
#include "app/map_commands.h"

namespace {

// Distance from the target's pixel to each side of its square: a target at x = 120 gets a square
// from 116 to 124.
constexpr int kTargetSquareHalf = 4;

}  // namespace

void ToggleTargetPoint(WindowHandle window, MapWindowState& state, Hike& hike) {
    MapTarget& target = hike.mapTarget;
    TargetSlot& slot = hike.targets.slots[0];
    if (target.isSet.load()) {
        target.isSet.store(0);
        target.lon.store(0);
        slot.active.store(0);
        SetCommandButtonState(kCommandTarget, kButtonEnabled);
        InvalidateRect(window, true);
        return;
    }
    const MapScreen& screen = state.screen;
    // Before the first map the window centre is no place at all: a target
    // there would sit at 0°, 0° and the distance line would show thousands
    // of kilometres. The press is refused and the button flips back.
    if (!screen.georef.mapLoaded) {
        SetCommandButtonState(kCommandTarget, kButtonEnabled);
        MessageBox(window, u"지도파일이 열려있지 않습니다", kCaptionNotice);
        return;
    }
    const Rect client = GetClientRect(window);
    // Takes the middle of the client area by integer division: a client of 240 by 268 gives pixel
    // 120, 134.
    const GeoPos centre = ScreenToGeo(screen.georef, screen.view, client.right / 2, client.bottom / 2);
    target.lon.store(centre.lon);
    target.lat.store(centre.lat);
    // The pixel is worked out back from the position, so the square stands where that position
    // falls on the screen after rounding.
    const WindowPixel at = GeoToScreenRounded(screen.georef, screen.view, centre.lon, centre.lat);
    target.screenX.store(at.x);
    target.screenY.store(at.y);
    // Drawn directly, since setting a target asks for no repaint. Without a device context only
    // the square is missing; the target is still set below.
    if (DeviceContext* dc = GetDC(window)) {
        const Brush black = CreateSolidBrush(kTargetSquareBlack);
        const Brush previous = SelectObject(dc, black);
        Rectangle(dc, at.x - kTargetSquareHalf, at.y - kTargetSquareHalf, at.x + kTargetSquareHalf,
                  at.y + kTargetSquareHalf);
        // The old brush goes back in first, because a GDI object should not be deleted while it is
        // selected into a device context.
        SelectObject(dc, previous);
        DeleteObject(black);
        ReleaseDC(window, dc);
    }
    // Raised after the position and pixel are stored, so a thread that sees it set finds them
    // filled in. Slot 0 follows the same order, with active last.
    target.isSet.store(1);
    slot.lon.store(centre.lon);
    slot.lat.store(centre.lat);
    slot.active.store(1);
    SetCommandButtonState(kCommandTarget, kButtonEnabled | kButtonChecked);
}

void ZoomMapIn(WindowHandle window, MapWindowState& state) {
    ZoomIn(state.screen.view);
    // Without this the reader thread would go on placing positions by the zoom before this step.
    PublishMapTransform(state.screen);
    InvalidateRect(window, true);
}

void ZoomMapOut(WindowHandle window, MapWindowState& state) {
    ZoomOut(state.screen.view);
    PublishMapTransform(state.screen);
    InvalidateRect(window, true);
}

void AskAndMoveReferencePoint(WindowHandle window, MapWindowState& state, int n) {
    if (MessageBox(window, ReferencePointQuestion(n), "확인", MessageBoxButtons::YesNo) != MessageBoxResult::Yes) {
        return;
    }
    const Rect client = GetClientRect(window);
    MapScreen& screen = state.screen;
    // Takes the whole client size, not the halved values ToggleTargetPoint uses. When the change
    // is refused, nothing is published or repainted.
    if (SetReferencePoint(screen.georef, screen.view, n, client.right, client.bottom) ==
        ReferencePointResult::SharesPixel) {
        MessageBox(window, kBadReferencePointsText, "에러");
        return;
    }
    PublishMapTransform(screen);
    InvalidateRect(window, true);
}

// True means the number was recognised, not that something changed: answering No to a reference
// point question also gives true.
bool HandleMapCommand(WindowHandle window, int command, MapWindowState& state, Hike& hike, SharedSettings& settings) {
    switch (command) {
        case kCommandZoomIn: ZoomMapIn(window, state); return true;
        case kCommandZoomOut: ZoomMapOut(window, state); return true;
        case kCommandReferencePoint1: AskAndMoveReferencePoint(window, state, 1); return true;
        case kCommandReferencePoint2: AskAndMoveReferencePoint(window, state, 2); return true;
        case kCommandTarget: ToggleTargetPoint(window, state, hike); return true;
        case kCommandMeasuring: ToggleMeasuring(state, settings); return true;
        default: return false;
    }
}
