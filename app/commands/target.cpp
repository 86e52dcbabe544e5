#include "app/commands/commands.h"

#include "resources/menu.h"

namespace {

constexpr int kTargetSquareHalf = 4;

}  // namespace

void TargetCommand(AppState& app, WindowHandle window) {
    MapTarget& target = app.hike.mapTarget;
    TargetSlot& slot = app.hike.targets.entries[0];
    if (target.isSet.load()) {
        target.isSet.store(0);
        target.lon.store(0);
        slot.active.store(0);
        SetCommandButtonState(kCmdTarget, kButtonEnabled);
        InvalidateRect(window, true);
        return;
    }
    const MapScreen& screen = app.map.screen;
    // Before the first map the window centre is no place at all: a target
    // there would sit at 0°, 0° and the distance line would show thousands
    // of kilometres. The press is refused and the button flips back.
    if (!screen.georef.mapLoaded) {
        SetCommandButtonState(kCmdTarget, kButtonEnabled);
        MessageBox(window, u"지도파일이 열려있지 않습니다", kCaptionNotice);
        return;
    }
    const Rect client = GetClientRect(window);
    const GeoPos centre = ScreenToGeo(screen.georef, screen.view, client.right / 2, client.bottom / 2);
    target.lon.store(centre.lon);
    target.lat.store(centre.lat);
    const WindowPixel at = GeoToScreenRounded(screen.georef, screen.view, centre.lon, centre.lat);
    target.screenX.store(at.x);
    target.screenY.store(at.y);
    if (DeviceContext* dc = GetDC(window)) {
        const Brush black = CreateSolidBrush(kTargetSquareBlack);
        const Brush previous = SelectObject(dc, black);
        Rectangle(dc, at.x - kTargetSquareHalf, at.y - kTargetSquareHalf, at.x + kTargetSquareHalf,
                  at.y + kTargetSquareHalf);
        SelectObject(dc, previous);
        DeleteObject(black);
        ReleaseDC(window, dc);
    }
    target.isSet.store(1);
    slot.lon.store(centre.lon);
    slot.lat.store(centre.lat);
    slot.active.store(1);
    SetCommandButtonState(kCmdTarget, kButtonEnabled | kButtonChecked);
}
