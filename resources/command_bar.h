// The command bar: its twelve buttons and the nine 16 x 16 images of
// bitmap 218, drawn here as pixel art over a 16-colour palette.
#pragma once

#include <array>
#include <span>

#include "core/platform/platform.h"

constexpr int kCommandBarBitmapId = 218;
constexpr int kCommandBarImageCount = 9;

// The twelve buttons, left to right.
std::span<const CommandButton> CommandBarButtons();
// The nine images, in bitmap order.
std::span<const CommandBarImage> CommandBarImages();
// The 16-colour palette of the images (index 7, light grey, is the bar's own colour).
std::span<const ColorRef> CommandBarPalette();
