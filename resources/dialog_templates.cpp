/*
 * Lays out nine dialogs as constant tables: an array of controls for each dialog that has any, and
 * a closing table that joins each array to its template id, title, box and font.
 * AllDialogTemplates hands out that closing table; no window is created here. The control ids come
 * from resources/dialog_ids.h, which the dialog procedures share, so an id is changed there and
 * both sides follow. Labels share kStaticId, so none of them can be told apart by id. The number 3
 * serves both the exit and the trail direction dialog, since an id has to be unique only within
 * its own dialog.
 */
#include "resources/dialog_templates.h"

#include <array>

#include "resources/dialog_ids.h"

namespace {

using K = ControlKind;

// Settings.
constexpr std::array kControls107{
    ControlTemplate{kStaticId, K::Static, u"Port", {5, 4, 15, 8}},
    ControlTemplate{kStaticId, K::Static, u"Baud Rate", {5, 19, 33, 9}},
    ControlTemplate{kPortList, K::DropDownList, u"", {43, 2, 44, 85}, kStyleVScroll | kStyleTabStop},
    ControlTemplate{kSpeedList, K::DropDownList, u"", {43, 17, 44, 59}, kStyleVScroll | kStyleTabStop},
    ControlTemplate{kAutoMoveBox, K::CheckBox, u"화면 자동이동", {5, 36, 62, 10}, kStyleTabStop},
    ControlTemplate{kArrowKeysBox, K::CheckBox, u"방향키 사용가능", {5, 47, 71, 10}, kStyleTabStop},
    ControlTemplate{kPastPointsBox, K::CheckBox, u"기존궤적 읽을 때 등록지점 포함", {5, 58, 135, 10}, kStyleTabStop},
    ControlTemplate{kTrailsBox, K::CheckBox, u"지도 읽을 때 등산로 포함", {5, 67, 116, 10}, kStyleTabStop},
    ControlTemplate{kApproachSoundBox, K::CheckBox, u"설정지점 접근시 소리냄", {5, 76, 116, 10}, kStyleTabStop},
    ControlTemplate{kStaticId, K::Static, u"화면 표시간격", {5, 94, 54, 9}},
    ControlTemplate{kTrackIntervalList, K::DropDownList, u"", {65, 92, 25, 86}, kStyleVScroll | kStyleTabStop},
    ControlTemplate{kStaticId, K::Static, u"행점 간격", {90, 95, 38, 9}},
    ControlTemplate{kStaticId, K::Static, u"기존궤적 읽기", {5, 107, 54, 9}},
    ControlTemplate{kPastTrackIntervalList, K::DropDownList, u"", {65, 105, 25, 86}, kStyleVScroll | kStyleTabStop},
    ControlTemplate{kStaticId, K::Static, u"행점 간격", {90, 107, 38, 9}},
    ControlTemplate{kStaticId, K::Static, u"저장장소", {5, 123, 35, 8}},
    ControlTemplate{kFolderList, K::DropDownList, u"", {43, 125, 90, 61}, kStyleVScroll | kStyleTabStop},
    ControlTemplate{kIdOk, K::DefaultButton, u"OK", {98, 1, 35, 13}, kStyleTabStop},
    ControlTemplate{kIdCancel, K::Button, u"Cancel", {98, 17, 35, 13}, kStyleTabStop},
};

// Naming dialog and name store editor.
constexpr std::uint32_t kNameList = kStyleNotify | kStyleNoIntegralHeight | kStyleVScroll | kStyleBorder;
// Boxes are x, y, width, height. The four lists stand edge to edge, at 0 + 48, 48 + 37, 85 + 30
// and 115 + 23, and end at 138 in a template 139 wide, so widening one means moving those to its
// right. The lists take no tab stop: Tab goes round the edit box, OK and Cancel. Their shared
// style includes kStyleNotify, which lets the dialog procedure hear of a choice made in a list.
constexpr std::array kControls108{
    ControlTemplate{kStaticId, K::Static, u"등록명칭", {0, 2, 37, 8}},
    ControlTemplate{kNameEdit, K::Edit, u"", {0, 12, 85, 12}, kStyleBorder | kStyleTabStop},
    ControlTemplate{kNameList1, K::ListBox, u"", {0, 28, 48, 122}, kNameList},
    ControlTemplate{kNameList2, K::ListBox, u"", {48, 28, 37, 122}, kNameList},
    ControlTemplate{kNameList3, K::ListBox, u"", {85, 28, 30, 122}, kNameList},
    ControlTemplate{kNameList4, K::ListBox, u"", {115, 28, 23, 122}, kNameList},
    ControlTemplate{kIdOk, K::DefaultButton, u"OK", {87, 3, 25, 22}, kStyleTabStop},
    ControlTemplate{kIdCancel, K::Button, u"Cancel", {112, 3, 25, 22}, kStyleTabStop},
};

// About box.
constexpr std::array kControls109{
    ControlTemplate{kStaticId, K::Static, u"VornekaA  v1.63", {7, 7, 60, 9}},
    ControlTemplate{kStaticId, K::Static, u"2007.7 ~ 2009.3", {7, 17, 67, 9}},
    ControlTemplate{kStaticId, K::Static, u"Safe and Joyful Climbing !!", {7, 37, 116, 9}, kStyleCentered},
    // Where the README is installed, below the install prefix: the program has
    // no web page of its own.
    ControlTemplate{kStaticId, K::Static, u"" VORNEKA_README_PATH, {7, 59, 116, 8}, kStyleCentered},
    ControlTemplate{kIdOk, K::DefaultButton, u"확인", {98, 7, 25, 14}, kStyleTabStop},
};

// Exit.
constexpr std::array kControls128{
    ControlTemplate{kSaveAndExitButton, K::DefaultButton, u"저장후 종료", {7, 7, 56, 22}, kStyleTabStop},
    ControlTemplate{kIdCancel, K::Button, u"종료 취소", {73, 23, 42, 22}, kStyleTabStop},
    ControlTemplate{kDeleteAndExitButton, K::Button, u"삭제후 종료", {7, 36, 56, 20}, kStyleTabStop},
};

// Registered point list.
constexpr std::array kControls129{
    ControlTemplate{kStaticId, K::Static, u"등록지점 목록", {2, 3, 66, 8}},
    ControlTemplate{kPointList, K::ListBox, u"", {2, 13, 133, 138}, kStyleNoSelection | kStyleVScroll | kStyleBorder},
};

// Hike summary page and trail progress list.
constexpr std::array kControls130{
    ControlTemplate{kListPageListId, K::ListBox, u"", {2, 12, 134, 138},
                    kStyleVScroll | kStyleBorder | kStyleTabStop | kStyleNotify | kStyleNoIntegralHeight},
};

// Trail progress graphic.
constexpr std::array kControls132{
    ControlTemplate{kZoomInButtonId, K::Button, u"+", {103, 0, 16, 13}},
    ControlTemplate{kZoomOutButtonId, K::Button, u"-", {119, 0, 16, 13}},
};

// Trail direction.
constexpr std::array kControls133{
    ControlTemplate{kTrailForwardButton, K::DefaultButton, u"순뱡향으로 설정", {7, 23, 70, 30}, kStyleTabStop},
    ControlTemplate{kIdCancel, K::Button, u"취소", {82, 23, 39, 30}, kStyleTabStop},
    ControlTemplate{kTrailReverseButton, K::Button, u"역방향으로 설정", {7, 61, 69, 31}, kStyleTabStop},
    ControlTemplate{kStaticId, K::Static, u"등산로를 설정(변경)할까요?", {7, 7, 112, 12}},
};

// Each control array brings its own length, so a control added above needs no change here unless
// it outgrows the template's box. The altitude profile has an empty list because
// screens/altitude_profile.cpp paints its whole window. As in Win32 dialog resources, the height
// of a drop-down list includes its opened part: the folder list of the settings reaches 125 + 61 =
// 186 in a template 142 high, and the port list overlaps the speed list below it.
const std::array kTemplates{
    DialogTemplate{kSettingsDialog, u"환경 설정", {0, 0, 139, 142}, u"System", 10, false, kControls107},
    DialogTemplate{kNameDialog, u"", {0, 0, 139, 152}, u"System", 10, false, kControls108},
    DialogTemplate{kAboutDialog, u"Vorneka는...", {0, 0, 130, 74}, u"System", 10, false, kControls109},
    DialogTemplate{kExitDialog, u"종료", {5, 5, 126, 81}, u"System", 10, true, kControls128},
    DialogTemplate{kPointListDialog, u"", {0, 0, 139, 156}, u"System", 10, false, kControls129},
    DialogTemplate{kListPageTemplateId, u"", {0, 0, 139, 154}, u"System", 10, false, kControls130},
    DialogTemplate{kAltitudeProfileTemplateId, u"", {0, 0, 122, 107}, u"System", 10, false, {}},
    DialogTemplate{kTrailGraphicTemplateId, u"", {0, 0, 135, 118}, u"System", 10, false, kControls132},
    DialogTemplate{kTrailDirectionDialog, u"등산로 설정/변경", {0, 0, 131, 99}, u"System", 10, true, kControls133},
};

}  // namespace

// The result is a view of the table above, not a copy. The table has static storage, so a caller
// may keep the span for as long as the program runs.
std::span<const DialogTemplate> AllDialogTemplates() { return kTemplates; }
