// A dialog read as a user reads it, one line per control, for the scripted
// mode's `controls` action.
#pragma once

#include <string>
#include <vector>

#include "core/platform/platform.h"

// Lines "control ID KIND STATE TEXT" in template order, each list or combo
// followed by its "item ID INDEX MARK TEXT" lines. Empty for a null dialog.
// GUI thread.
std::vector<std::string> DescribeDialogControls(WindowHandle dialog);

// Whether the open dialog has the control `id`; the title strip's Done
// button of a full-screen dialog counts as control 1.
bool DialogHasControl(WindowHandle dialog, int id);
