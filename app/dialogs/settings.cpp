/*
 * Runs the modal settings dialog, from reading the configuration file to putting the user's
 * choices in force. Opening loads the file, remembers its port and speed in the context and fills
 * the controls; OK reads the controls back, writes the file, updates the shared settings and
 * reopens the GPS link if the port or speed differs from the remembered one. Combo boxes are read
 * back by entry index, so the order in which entries are added must match the tables used for
 * reading. The context carries paths and callbacks, which keeps the dialog procedure independent
 * of the program's state record.
 */
#include "app/dialogs/settings.h"

#include <string>

#include "app/dialogs/dialogs.h"
#include "app/gps_link.h"
#include "core/cp949.h"
#include "core/device_path.h"
#include "gps/settings_choices.h"
#include "gps/settings_file.h"
#include "resources/dialog_ids.h"

namespace {

constexpr std::u16string_view kNoFolderChosenText = u"저장장소를 고르지 않아 루트(\\)에 저장합니다.";

// The text of a fixed-size field up to its first null, or the whole field when it has none. The
// view points into the field, so it must not outlive the settings record it was taken from.
std::u16string_view Text(const char16_t* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n] != u'\0') ++n;
    return {field, n};
}

template <std::size_t N>
void Store(char16_t (&field)[N], std::u16string_view text) {
    // Clearing the whole field first leaves no remains of a longer old text. At most N - 1 units
    // are then copied, so the last one stays null and longer text is cut.
    std::fill(field, field + N, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

void Fill(WindowHandle dialog, SettingsDialogContext& context, const Settings& s) {
    // Asked once, before the loop, so that the port entries are described from the same answer; a
    // context without the callback counts as not listening.
    const bool gpsd = context.gpsdListening ? context.gpsdListening() : false;
    // Entries are added in the order of kPortNames because Read uses the selected index directly
    // in that table. The entry's text is a description and is not parsed back. The speeds below
    // follow kBaudRates in the same way.
    for (const std::u16string_view name : kPortNames)
        ComboAddString(dialog, kPortList, PortEntryText(name, DescribePort(name, context.programFolder, gpsd)));
    ComboSetCurSel(dialog, kPortList, PortEntryFor(Text(s.portName, std::size(s.portName))));

    for (const int rate : kBaudRates) ComboAddString(dialog, kSpeedList, Utf16FromUtf8(std::to_string(rate)));
    ComboSetCurSel(dialog, kSpeedList, SpeedEntryFor(s.baudRate));

    CheckDlgButton(dialog, kAutoMoveBox, s.autoMove != 0);
    CheckDlgButton(dialog, kArrowKeysBox, s.arrowKeysEnabled != 0);
    CheckDlgButton(dialog, kPastPointsBox, s.pastPointsIncluded != 0);
    CheckDlgButton(dialog, kTrailsBox, s.trailsIncluded != 0);
    CheckDlgButton(dialog, kApproachSoundBox, s.approachSound != 0);

    for (const int list : {kTrackIntervalList, kPastTrackIntervalList}) {
        for (const int value : kIntervalValues) ComboAddString(dialog, list, Utf16FromUtf8(std::to_string(value)));
    }
    ComboSetCurSel(dialog, kTrackIntervalList, IntervalEntryFor(s.trackInterval));
    ComboSetCurSel(dialog, kPastTrackIntervalList, IntervalEntryFor(s.pastTrackInterval));

    for (const std::u16string& folder : StorageFolderEntries(context.storageRoot))
        ComboAddString(dialog, kFolderList, folder);
    const std::u16string_view folder = Text(s.storageFolder, std::size(s.storageFolder));
    // The search starts after "\" and wraps round to it, ignoring case.
    int entry = ComboFindStringExact(dialog, kFolderList, 0, folder);
    if (entry < 0 && StorageFolderExists(context.storageRoot, folder)) {
        // There, but not offered (a hidden folder): keep it choosable.
        entry = ComboAddString(dialog, kFolderList, folder);
    }
    // A negative entry means that the folder is neither listed nor present under the storage root.
    // Nothing is selected then, and Read will report that no folder was chosen unless the user
    // picks one.
    if (entry >= 0) {
        ComboSetCurSel(dialog, kFolderList, entry);
    } else {
        MessageBox(dialog,
                   u"저장장소 폴더 \"" + std::u16string(folder) +
                       u"\"가 없습니다.\n그대로 두면 궤적을 저장할 수 없으니 저장장소를 다시 고르십시오.",
                   kCaptionNotice);
    }
}

// The dialog's controls as settings; `folderChosen` tells whether a folder
// entry was selected (the root is taken otherwise).
Settings Read(WindowHandle dialog, const Settings& opened, bool& folderChosen) {
    // Starting from the settings passed in keeps the fields that have no control here. Port and
    // speed also keep their old values when nothing is selected, since the index is then negative
    // and fails the range test.
    Settings s = opened;
    const int port = ComboGetCurSel(dialog, kPortList);
    if (port >= 0 && port < static_cast<int>(kPortNames.size()))
        Store(s.portName, kPortNames[static_cast<std::size_t>(port)]);
    const int speed = ComboGetCurSel(dialog, kSpeedList);
    if (speed >= 0 && speed < static_cast<int>(kBaudRates.size()))
        s.baudRate = kBaudRates[static_cast<std::size_t>(speed)];
    // One check box drives two fields, so that the switch itself and its current effect agree
    // after OK.
    s.autoMove = s.autoMoveEnabled = IsDlgButtonChecked(dialog, kAutoMoveBox) ? 1 : 0;
    s.arrowKeysEnabled = IsDlgButtonChecked(dialog, kArrowKeysBox) ? 1 : 0;
    s.pastPointsIncluded = IsDlgButtonChecked(dialog, kPastPointsBox) ? 1 : 0;
    s.trailsIncluded = IsDlgButtonChecked(dialog, kTrailsBox) ? 1 : 0;
    s.approachSound = IsDlgButtonChecked(dialog, kApproachSoundBox) ? 1 : 0;
    s.trackInterval = static_cast<std::uint16_t>(IntervalValueFor(ComboGetCurSel(dialog, kTrackIntervalList)));
    s.pastTrackInterval =
        static_cast<std::uint16_t>(IntervalValueFor(ComboGetCurSel(dialog, kPastTrackIntervalList)));
    const int folder = ComboGetCurSel(dialog, kFolderList);
    folderChosen = folder >= 0;
    // An empty folder field would read back as "E"; the root is the one
    // folder that is always there.
    Store(s.storageFolder, folderChosen ? ComboGetText(dialog, kFolderList, folder) : std::u16string(kDeviceRoot));
    return s;
}

// Applies the dialog's choices and tells whether the dialog may close. A missing folder choice is
// only a notice: the root is already in the settings read, and the list is moved to its first
// entry to show it. Only a failed write returns false.
bool OnOk(WindowHandle dialog, SettingsDialogContext& context) {
    bool folderChosen = true;
    const Settings chosen = Read(dialog, context.settings->Get(), folderChosen);
    if (!folderChosen) {
        ComboSetCurSel(dialog, kFolderList, 0);
        MessageBox(dialog, kNoFolderChosenText, kCaptionNotice);
    }
    // The file first: when it cannot be written, nothing changes and the
    // dialog stays open with the user's choices.
    if (!WriteSettingsLine(context.configFile, SettingsLine(chosen))) {
        MessageBox(dialog,
                   u"환경설정 파일을 저장할 수 없습니다. 지금의 설정을 그대로 씁니다.\n" +
                       Utf16FromUtf8(context.configFile.string()),
                   kCaptionError);
        return false;
    }
    context.settings->Set(chosen);
    // The comparison is with the file's values noted at opening, not with those in force. An OK
    // that changes only switches or intervals therefore leaves a running link alone.
    const bool linkChanged =
        Text(chosen.portName, std::size(chosen.portName)) != context.openedPortName ||
        chosen.baudRate != context.openedBaudRate;
    // This must follow Set: the reopened link takes its port and speed from the shared settings.
    // The call blocks during the pause between closing and opening.
    if (linkChanged && context.reopenPort) context.reopenPort();
    if (context.mainWindow) InvalidateRect(context.mainWindow, false);
    return true;
}

}  // namespace

bool SettingsDialogProc(SettingsDialogContext& context, WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) {
        SHInitDialog(dialog);
        // The file's values, not those in memory: a measuring mode's
        // switched-off re-centring comes back even on Cancel.
        Settings s = context.settings->Get();
        const SettingsLoad load = LoadSettings(context.configFile, s);
        // When the file cannot be opened or is refused, the settings in force stay untouched. The
        // other results, a refused folder included, put the loaded values in force before the
        // controls are filled.
        if (load != SettingsLoad::kCannotOpen && load != SettingsLoad::kRefused) context.settings->Set(s);
        // This makes an owned copy, because the view points into the local settings, which end
        // with this call.
        context.openedPortName = Text(s.portName, std::size(s.portName));
        context.openedBaudRate = s.baudRate;
        Fill(dialog, context, s);
        if (load == SettingsLoad::kFolderRefused) MessageBox(dialog, kFolderRefusedMessage, kCaptionNotice);
        return true;
    }
    if (message.kind != MessageKind::Command) return false;
    if (message.command == kIdOk) {
        if (OnOk(dialog, context)) EndDialog(dialog, 1);
        return true;
    }
    if (message.command == kIdCancel) {
        EndDialog(dialog, 0);
        return true;
    }
    return false;
}

int SettingsDialog(WindowHandle owner, SettingsDialogContext& context) {
    return DialogBox(kSettingsDialog, owner, [&context](WindowHandle dialog, const Message& message) {
        return SettingsDialogProc(context, dialog, message);
    });
}

SettingsDialogContext ProgramSettingsContext(AppState& app, WindowHandle window) {
    SettingsDialogContext context;
    context.settings = &app.settings;
    context.configFile = ProgramFile(app, kSettingsFileName);
    context.programFolder = app.programFolder;
    context.storageRoot = StorageRoot();
    context.mainWindow = window;
    // The callback refers to the program's state, so the context must not be used after that state
    // is gone.
    context.reopenPort = [&app] { ReopenGpsLink(app); };
    context.gpsdListening = [] { return GpsdListening(); };
    return context;
}

void SettingsCommand(AppState& app, WindowHandle window) {
    SettingsDialogContext context = ProgramSettingsContext(app, window);
    SettingsDialog(window, context);
}
