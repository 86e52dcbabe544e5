// Dialog template 130, shared by the summary page and the trail progress
// list: one list box under a title painted above it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/platform.h"
#include "resources/dialog_ids.h"

struct ListPage {
    std::u16string_view title;                           // painted at (1, 5): the template has no caption
    std::function<std::vector<std::u16string>()> lines;  // read once, when the page opens
};

// What every list page answers alike: its lines into the list when it
// opens, its title at each paint, OK closing it. False for anything else,
// which the page's own procedure may then take.
bool ListPageProc(WindowHandle dialog, const Message& message, const ListPage& page);
