/*
 * Builds and shows a modal list of the hike's registered points, one text line for each. The
 * command hands the waypoint store, the hike start and the clock to the dialog. On opening, the
 * dialog walks the store under its lock, turns each point's date and time text into elapsed
 * seconds and formats a CP949 line, which becomes UTF-16 only when it is added to the control.
 * Elapsed times need the clock in given-time mode, so that mode is switched on before the walk and
 * off after it.
 */
#include "app/dialogs/point_list.h"

#include <cstdio>
#include <vector>

#include "app/dialogs/dialogs.h"
#include "core/cp949.h"
#include "core/text.h"

namespace {

constexpr std::size_t kLineChars = 95;  // UTF-16 units the list shows of a line

// The decimal number of at most `length` digits at `at` of `text`, read as
// atoi reads it: 0 when there is none (a point registered before the
// receiver sent its first date).
std::uint16_t Number(std::string_view text, std::size_t at, std::size_t length) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + length && i < text.size(); ++i) {
        const char c = text[i];
        // The first character that is no digit ends the number, so "7:" gives 7 and an empty field
        // gives 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return static_cast<std::uint16_t>(value);
}

std::u16string ListText(std::string_view cp949) {
    std::u16string text = Utf16FromCp949(cp949);
    std::size_t length = std::min(text.size(), kLineChars);
    // A cut at 95 units can split a surrogate pair; the lone high half is then dropped, leaving
    // 94. The length test comes first, so an empty text is never indexed.
    if (length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    text.resize(length);
    return text;
}

}  // namespace

std::string PointListLine(const Waypoint& point, std::int32_t elapsedSeconds) {
    const std::string_view time = FieldText(point.timeText);
    const std::string_view name = FieldText(point.name);
    std::string line(time.substr(0, 5));
    char tail[32];
    if (elapsedSeconds < 0) {
        line += "(--:--) ";
    } else {
        const std::int32_t hours = elapsedSeconds / 3600;
        // 3725 seconds give 1 hour and 62 - 60 = 2 minutes, shown as "(01:02) "; the odd seconds
        // are dropped.
        const std::int32_t minutes = elapsedSeconds / 60 - hours * 60;
        std::snprintf(tail, sizeof tail, "(%02d:%02d) ", hours, minutes);
        line += tail;
    }
    line += name;
    return line;
}

std::int32_t PointElapsedSeconds(const Waypoint& point, const HikeStart& start, HikeClock& clock) {
    const std::string_view date = FieldText(point.dateText);
    const std::string_view time = FieldText(point.timeText);
    // The fields sit at fixed columns; the separators at 4 and 7 of the date and at 2 and 5 of the
    // time are skipped unchecked.
    return SecondsSinceHikeStart(start, clock, Number(date, 0, 4), Number(date, 5, 2), Number(date, 8, 2),
                                 Number(time, 0, 2), Number(time, 3, 2), Number(time, 6, 2));
}

void RunPointListDialog(WindowHandle owner, PointerStore<Waypoint>& points, const HikeStart& start, HikeClock& clock) {
    DialogBox(kPointListDialog, owner, [&](WindowHandle dialog, const Message& message) {
        if (message.kind == MessageKind::InitDialog) {
            SHInitDialog(dialog);
            // The lines are made under the store's lock and shown after it:
            // a registration may append meanwhile.
            std::vector<std::string> lines;
            clock.useGivenTime.store(1);
            {
                std::lock_guard guard(points.lock);
                const std::uint32_t count = points.created ? points.count.load() : 0;
                // The store's items are numbered from 1 to count, so slot 0 is not read.
                for (std::uint32_t i = 1; i <= count; ++i) {
                    const Waypoint& point = *points.items[i];
                    lines.push_back(PointListLine(point, PointElapsedSeconds(point, start, clock)));
                }
            }
            clock.useGivenTime.store(0);
            for (const std::string& line : lines) ListAddString(dialog, kPointList, ListText(line));
            return true;
        }
        if (message.kind == MessageKind::Command && message.command == kIdOk) {
            EndDialog(dialog, kIdOk);
            return true;
        }
        return false;
    });
}

void PointListCommand(AppState& app, WindowHandle window) {
    RunPointListDialog(window, app.hike.stores.waypoints, app.hike.start, app.clock);
}
