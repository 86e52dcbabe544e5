// The dialogs of the main window, one file each under app/dialogs/: the
// command that opens a dialog and its one dialog procedure sit together.
//
// Threads: window thread, except where a dialog says otherwise.
#pragma once

#include "app/app_state.h"
#include "resources/dialog_ids.h"

// settings.cpp — 40011 "환경설정": dialog 107, over the context of
// app/dialogs/settings.h (the program's own, or a test's).
struct SettingsDialogContext;
void SettingsCommand(AppState& app, WindowHandle window);
bool SettingsDialogProc(SettingsDialogContext& context, WindowHandle dialog, const Message& message);

// naming.cpp — dialog 108 naming a point being registered, run from the
// registration thread: true and the CP949 name bytes when a name was
// accepted (see app/dialogs/naming.h).
bool NamePointDialog(AppState& app, WindowHandle window, std::string& nameBytes);

// name_editor.cpp — 40048 "명칭창고 변경": dialog 108 as the name store
// editor; the names file is written when it closes after a change (see
// app/dialogs/name_editor.h).
void EditNamesCommand(AppState& app, WindowHandle window);

// about.cpp — 40003 "Vorneka는...": dialog 109.
void AboutCommand(AppState& app, WindowHandle window);
bool AboutDialogProc(AppState& app, WindowHandle dialog, const Message& message);

// exit.cpp — 40007 "저장종료": dialog 128, then the window closes.
void ExitCommand(AppState& app, WindowHandle window);
bool ExitDialogProc(AppState& app, WindowHandle dialog, const Message& message);

// point_list.cpp — 40140: the registered point list, dialog 129 (see
// app/dialogs/point_list.h).
void PointListCommand(AppState& app, WindowHandle window);

// trail_direction.cpp — dialog 133 "등산로 설정/변경", after a long press
// found a trail. Returns the dialog's result: 0 keep, 1 select, 2 select
// and reverse.
int TrailDirectionDialog(AppState& app, WindowHandle window);
bool TrailDirectionDialogProc(AppState& app, WindowHandle dialog, const Message& message);

