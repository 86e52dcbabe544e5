// Menu 102 of the left soft key, the soft-key texts (strings 101 and 40046)
// and the commands of the main window.
#pragma once

#include <span>
#include <string_view>

#include "core/platform/platform.h"

constexpr int kMenuBarId = 102;
inline constexpr std::u16string_view kSoftKeyMenuText = u"  메뉴  ";   // string 101
inline constexpr std::u16string_view kSoftKeyRegisterText = u"지점등록";  // string 40046

// Commands of the main window.
enum Command : int {
    kCmdAbout = 40003,
    kCmdExit = 40007,
    kCmdReadPastTrack = 40008,
    kCmdLoadMap = 40009,
    kCmdSettings = 40011,
    kCmdRegisterPoint = 40012,
    kCmdReferencePoint1 = 40016,
    kCmdReferencePoint2 = 40017,
    kCmdSummary = 40036,
    kCmdAltitudeProfile = 40038,
    kCmdTrailProgress = 40040,
    kCmdMeasure = 40042,
    kCmdRemovePastTrack = 40047,
    kCmdEditNames = 40048,
    kCmdZoomIn = 40100,
    kCmdZoomOut = 40110,
    kCmdScreenOff = 40130,
    kCmdTarget = 40135,
    kCmdPointList = 40140,
};
constexpr int kNotifyIconMessage = 40150;

// Menu 102, top to bottom.
std::span<const MenuItem> Menu102();
// The soft-key bar of menu-bar resource 102.
MenuBarShape SoftKeyBar();
