// Dialog templates: the records a dialog is built from (ids, kinds, texts,
// positions in dialog units, styles) and their conversion to pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/platform/platform.h"  // Rect

enum class ControlKind : std::uint8_t {
    Static,         // text, no input
    Edit,           // one-line edit box
    ListBox,
    DropDownList,   // a drop-down list (no typing); its height includes the list part
    CheckBox,
    Button,
    DefaultButton,  // the button Return presses
};

// Style bits of a control.
constexpr std::uint32_t kStyleNotify = 0x0001;            // list boxes report selection changes
constexpr std::uint32_t kStyleVScroll = 0x0002;
constexpr std::uint32_t kStyleBorder = 0x0004;
constexpr std::uint32_t kStyleNoSelection = 0x0008;       // list box shows no selection
constexpr std::uint32_t kStyleNoIntegralHeight = 0x0010;
constexpr std::uint32_t kStyleCentered = 0x0020;          // static text centred (else left-aligned)
constexpr std::uint32_t kStyleTabStop = 0x0040;

// A box in dialog units: x, y from the dialog's client top-left.
struct DialogUnits {
    int x = 0, y = 0;    // dialog units
    int cx = 0, cy = 0;  // dialog units
};

constexpr int kStaticId = -1;  // the id of labels nobody addresses

struct ControlTemplate {
    int id = kStaticId;
    ControlKind kind = ControlKind::Static;
    std::u16string_view text;
    DialogUnits box;
    std::uint32_t style = 0;
};

struct DialogTemplate {
    int id = 0;
    std::u16string_view caption;  // empty: no caption bar (the page paints its own title)
    DialogUnits box;
    std::u16string_view fontName;  // "System"
    int fontSize = 10;            // points
    bool modalFrame = false;      // a small dialog with caption and frame over the map
    std::span<const ControlTemplate> controls;
};

// Every template of the program, in id order. The program's resources
// define the table and are linked in with it, as a resource section is;
// the platform only reads it.
std::span<const DialogTemplate> AllDialogTemplates();
// The template with this id, or null.
const DialogTemplate* FindDialogTemplate(int id);

// Base units of the dialog font: horizontal (average character width) and
// vertical (character height) in px. Position and size convert separately,
// as the dialog manager does: px = du * baseX / 4 across, du * baseY / 8 down,
// each rounded to the nearest pixel.
struct DialogBaseUnits {
    int x = 7;   // px
    int y = 14;  // px
};
Rect DialogUnitsToPixels(const DialogUnits& box, DialogBaseUnits base);
