/*
 * Keeps the main window's menu as constant tables. Menu102 hands out a view of the static table,
 * so it stays valid after the call; SoftKeyBar fills a new shape on each call, with that table on
 * the left and a single command on the right.
 */
#include "resources/menu.h"

#include <array>

namespace {

// Must stand before kMenu, whose 기준점변경 entry refers to it.
const std::array kReferenceMenu{
    MenuItem{u"제1기준점", kCmdReferencePoint1, {}},
    MenuItem{u"제2기준점", kCmdReferencePoint2, {}},
};

const std::array kMenu{
    MenuItem{u"저장종료", kCmdExit, {}},
    MenuItem{u"", 0, {}},
    MenuItem{u"환경설정", kCmdSettings, {}},
    MenuItem{u"명칭창고 변경", kCmdEditNames, {}},
    MenuItem{u"기준점변경", 0, kReferenceMenu},
    MenuItem{u"", 0, {}},
    MenuItem{u"기존궤적제거", kCmdRemovePastTrack, {}},
    MenuItem{u"기존궤적읽기", kCmdReadPastTrack, {}},
    MenuItem{u"", 0, {}},
    MenuItem{u"지도읽어오기", kCmdLoadMap, {}},
    MenuItem{u"", 0, {}},
    MenuItem{u"Vorneka는...", kCmdAbout, {}},
};

}  // namespace

std::span<const MenuItem> Menu102() { return kMenu; }

MenuBarShape SoftKeyBar() {
    MenuBarShape shape;
    shape.leftText = std::u16string(kSoftKeyMenuText);
    shape.leftMenu = kMenu;
    shape.rightText = std::u16string(kSoftKeyRegisterText);
    shape.rightCommand = kCmdRegisterPoint;
    return shape;
}
