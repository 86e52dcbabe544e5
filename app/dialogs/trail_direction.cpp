#include "app/dialogs/trail_direction.h"

namespace {

bool TrailDirectionProc(WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) return true;  // default focus on the forward button
    if (message.kind != MessageKind::Command) return false;
    switch (message.command) {
        case kTrailForwardButton: EndDialog(dialog, static_cast<int>(TrailDirection::Forward)); return true;
        case kTrailReverseButton: EndDialog(dialog, static_cast<int>(TrailDirection::Reverse)); return true;
        case kIdCancel: EndDialog(dialog, static_cast<int>(TrailDirection::Cancel)); return true;
        default: return false;
    }
}

}  // namespace

TrailDirection AskTrailDirection(WindowHandle owner) {
    const int result = DialogBox(kTrailDirectionDialog, owner, TrailDirectionProc);
    if (result == static_cast<int>(TrailDirection::Forward)) return TrailDirection::Forward;
    if (result == static_cast<int>(TrailDirection::Reverse)) return TrailDirection::Reverse;
    return TrailDirection::Cancel;
}
