// Dialog 109 "Vorneka는...": the program's name, version and years, its
// motto and where its README is. Full-screen; changes nothing.
#pragma once

#include "core/platform/platform.h"

inline constexpr int kAboutDialog = 109;

// 40003.
void RunAboutDialog(WindowHandle owner);
