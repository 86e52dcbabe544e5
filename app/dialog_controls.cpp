/*
 * Turns an open dialog into plain text lines and answers whether it holds a given control. Both
 * functions find the dialog's template by its id and walk the controls listed there; the template
 * supplies order, kind and fixed labels, while ticks, entries, selections and the other texts are
 * read from the live dialog. Neither changes the dialog.
 */
#include "app/dialog_controls.h"

#include "core/cp949.h"
#include "resources/dialog_templates.h"

namespace {

// Both button kinds share one word, so the output does not tell which is the default.
const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static: return "static";
        case ControlKind::Edit: return "edit";
        case ControlKind::ListBox: return "list";
        case ControlKind::DropDownList: return "combo";
        case ControlKind::CheckBox: return "check";
        case ControlKind::Button:
        case ControlKind::DefaultButton: return "button";
    }
    return "static";
}

// A line ends at its text: a line break inside would read as a new line.
std::string OneLine(std::u16string_view text) {
    // Replacing single bytes after the conversion cannot damage a longer character, whose bytes
    // are all 0x80 or above; a CR LF pair becomes two spaces.
    std::string utf8 = Utf8FromUtf16(text);
    for (char& c : utf8) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return utf8;
}

// A drop-down list's entry as it reads: in the closed box its name, in the
// open list the name and its note.
std::u16string_view ClosedText(std::u16string_view entry) {
    // Without a separator find gives npos, and substr then keeps the whole entry.
    return entry.substr(0, entry.find(kComboNoteSeparator));
}
std::u16string OpenText(std::u16string_view entry) {
    std::u16string text(entry);
    if (const std::size_t tab = text.find(kComboNoteSeparator); tab != std::u16string::npos) text.replace(tab, 1, u"  ");
    return text;
}

// An empty text adds no trailing space, so the line ends at its state or mark.
std::string Line(std::string head, std::u16string_view text) {
    if (!text.empty()) head += ' ' + OneLine(text);
    return head;
}

}  // namespace

std::vector<std::string> DescribeDialogControls(WindowHandle dialog) {
    std::vector<std::string> lines;
    const DialogTemplate* t = dialog ? FindDialogTemplate(DialogTemplateId(dialog)) : nullptr;
    if (!t) return lines;
    for (const ControlTemplate& c : t->controls) {
        const std::string id = std::to_string(c.id);
        const bool addressed = c.id != kStaticId;
        std::string state = "-";
        if (c.kind == ControlKind::CheckBox) state = IsDlgButtonChecked(dialog, c.id) ? "on" : "off";
        std::u16string text;
        if (c.kind == ControlKind::ListBox) {
            // A list shows its entries below; its own line has no text.
        } else if (c.kind == ControlKind::DropDownList && addressed) {
            text = ClosedText(GetDlgItemText(dialog, c.id));
        } else if (addressed) {
            text = GetDlgItemText(dialog, c.id);
        } else {
            // Controls that carry kStaticId are not addressed by it, so their wording comes from
            // the template.
            text = std::u16string(c.text);
        }
        lines.push_back(Line("control " + id + " " + KindName(c.kind) + " " + state, text));
        if (!addressed) continue;
        if (c.kind == ControlKind::ListBox || c.kind == ControlKind::DropDownList) {
            const bool list = c.kind == ControlKind::ListBox;
            const int count = list ? ListGetCount(dialog, c.id) : ComboGetCount(dialog, c.id);
            const int selected = list ? ListGetCurSel(dialog, c.id) : ComboGetCurSel(dialog, c.id);
            for (int i = 0; i < count; ++i) {
                const std::u16string entry = list ? ListGetText(dialog, c.id, i) : OpenText(ComboGetText(dialog, c.id, i));
                // With list 1025 and its entry 0 selected, the first line begins "item 1025 0 *"
                // and the next "item 1025 1 -".
                lines.push_back(Line("item " + id + " " + std::to_string(i) + (i == selected ? " *" : " -"), entry));
            }
        }
    }
    return lines;
}

bool DialogHasControl(WindowHandle dialog, int id) {
    const DialogTemplate* t = dialog ? FindDialogTemplate(DialogTemplateId(dialog)) : nullptr;
    if (!t) return false;
    // Answered before the search, since a template without modalFrame need not list kIdOk among
    // its controls.
    if (id == kIdOk && !t->modalFrame) return true;
    for (const ControlTemplate& c : t->controls) {
        if (c.id == id) return true;
    }
    return false;
}
