/*
 * Registers a named point from one snapshot of the fix, on a detached thread so that the command
 * returns at once. An accepted name sends the point two ways: as a text line queued for the track
 * file and as a Waypoint in the hike's store.
 */
#include "app/commands/register_point.h"

#include "app/commands/commands.h"

#include <thread>

#include "core/text.h"
#include "gps/track_format.h"

void RegisterPoint(WindowHandle window, Hike& hike, Recorder& recorder, const NameStore& names, NamingState& naming) {
    // The position is the one of the press, however long the naming takes.
    const GpsFix fix = hike.fix.Get();
    // Longitude 0 stands for "no position yet"; latitude is not looked at.
    if (fix.lon == 0) {
        MessageBox(window, kNoPositionText, kCaptionNotice);
        return;
    }
    std::string name;
    if (RunNamingDialog(window, names, naming, name)) {
        // Line and Waypoint take their values from the same snapshot, so file and map agree even
        // if the fix has moved on during naming.
        QueuePointLine(recorder, FormatPointLine(fix.lon, fix.lat, FieldText(fix.dateText), FieldText(fix.timeText),
                                                 fix.altitude, name));
        AppendRecord(hike.stores.waypoints, [&](Waypoint& point) {
            CopyField(point.name, name);
            point.lon = fix.lon;
            point.lat = fix.lat;
            point.altitude = fix.altitude;
            CopyField(point.dateText, FieldText(fix.dateText));
            CopyField(point.timeText, FieldText(fix.timeText));
        });
    }
    InvalidateRect(window, true);
}

void StartPointRegistrationThread(WindowHandle window, Hike& hike, Recorder& recorder, const NameStore& names,
                                  NamingState& naming) {
    // The thread is detached and holds references to everything but the window handle, so these
    // objects must outlive it.
    std::thread([window, &hike, &recorder, &names, &naming] { RegisterPoint(window, hike, recorder, names, naming); })
        .detach();
}

void RegisterPointCommand(AppState& app, WindowHandle window) {
    StartPointRegistrationThread(window, app.hike, app.recorder, app.names, app.naming);
}
