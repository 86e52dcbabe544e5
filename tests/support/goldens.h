// The one switch that redraws what the tests keep as their expectations:
// the screens' recorded drawings, the drawing backend's pictures and the
// map-file seed corpus. VORNEKA_REGENERATE_GOLDENS=1 rewrites them from the
// current code; look at the difference before committing it.
#pragma once

#include <cstdlib>
#include <string_view>

inline bool RegeneratingGoldens() {
    const char* value = std::getenv("VORNEKA_REGENERATE_GOLDENS");
    return value != nullptr && std::string_view(value) == "1";
}
