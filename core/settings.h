// The user's settings and their one-line configuration file "VornekaA.cfg".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/guarded.h"

struct Settings {
    char16_t portName[8] = u"COM1:";  // "COM1:" .. "COM9:" or "GPSD:", at most 7 characters
    int baudRate = 4800;              // serial speed
    int autoMove = 1;                 // live re-centring now (measuring mode toggles it)
    int autoMoveEnabled = 1;          // re-centring as configured
    int arrowKeysEnabled = 0;         // the arrow keys pan the map
    int pastPointsIncluded = 1;       // 'p' lines are read with an earlier track
    int trailsIncluded = 1;           // trails are read with a map file
    int approachSound = 0;            // approach alarm on; trail selection arms targets
    std::uint16_t trackInterval = 10;     // keep every Nth recorded fix as a TrackPoint
    std::uint16_t pastTrackInterval = 1;  // keep every Nth line of an earlier track
    char16_t storageFolder[128] = u"\\";  // "\" = the storage root, else one folder below it
};

// The program-wide settings, written by the window thread and read by the
// reader and worker threads.
using SharedSettings = Guarded<Settings>;
