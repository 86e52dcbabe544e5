/*
 * Answers the messages that list pages have in common, with the text supplied by the caller's
 * ListPage. False is also returned after a paint, so it does not mean that the message went
 * unhandled.
 */
#include "screens/list_page.h"

bool ListPageProc(WindowHandle dialog, const Message& message, const ListPage& page) {
    switch (message.kind) {
        case MessageKind::InitDialog:
            SHInitDialog(dialog);
            // Not repeated on a paint, so the list keeps its values from the opening.
            for (const std::u16string& line : page.lines()) ListAddString(dialog, kListPageListId, line);
            return true;
        case MessageKind::Paint: {
            PaintStruct ps;
            if (DeviceContext* dc = BeginPaint(dialog, ps)) {
                ExtTextOut(dc, 1, 5, page.title);
                EndPaint(dialog, ps);
            }
            return false;
        }
        case MessageKind::Command:
            if (message.command == kIdOk) {
                EndDialog(dialog, kIdOk);
                return true;
            }
            return false;
        default: return false;
    }
}
