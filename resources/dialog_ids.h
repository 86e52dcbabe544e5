// The ids of the dialog templates and of their controls: the templates of
// resources/dialog_templates.cpp and the dialog procedures both name them
// from here. Ids 1 and 2 are the platform's OK and Cancel (kIdOk,
// kIdCancel); 3 is a dialog's third button, whose meaning is its own.
#pragma once

// Dialog templates.
inline constexpr int kSettingsDialog = 107;
inline constexpr int kNameDialog = 108;  // naming a registered point, and the name store editor
inline constexpr int kAboutDialog = 109;
inline constexpr int kExitDialog = 128;
inline constexpr int kPointListDialog = 129;
inline constexpr int kListPageTemplateId = 130;  // the summary page and the trail progress list
inline constexpr int kAltitudeProfileTemplateId = 131;
inline constexpr int kTrailGraphicTemplateId = 132;
inline constexpr int kTrailDirectionDialog = 133;

// Settings (107).
inline constexpr int kPortList = 1003;
inline constexpr int kSpeedList = 1004;
inline constexpr int kFolderList = 1005;
inline constexpr int kAutoMoveBox = 3017;
inline constexpr int kArrowKeysBox = 3018;
inline constexpr int kTrackIntervalList = 3019;
inline constexpr int kPastTrackIntervalList = 3020;
inline constexpr int kTrailsBox = 3021;
inline constexpr int kPastPointsBox = 3022;
inline constexpr int kApproachSoundBox = 3023;

// Names (108): the edit box and the four lists of preset names, the first
// also holding "(지우기)" and "( P xx )".
inline constexpr int kNameEdit = 1002;
inline constexpr int kNameList1 = 1025;
inline constexpr int kNameList2 = 1027;
inline constexpr int kNameList3 = 1028;
inline constexpr int kNameList4 = 1029;

// Exit (128).
inline constexpr int kSaveAndExitButton = 1018;
inline constexpr int kDeleteAndExitButton = 3;

// Registered point list (129).
inline constexpr int kPointList = 1019;

// List page (130).
inline constexpr int kListPageListId = 1021;

// Trail progress graphic (132).
inline constexpr int kZoomInButtonId = 1006;
inline constexpr int kZoomOutButtonId = 1007;

// Trail direction (133).
inline constexpr int kTrailForwardButton = 1026;
inline constexpr int kTrailReverseButton = 3;
