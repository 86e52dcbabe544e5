// What a backend of the platform layer provides. The forwarding layer
// (platform.cpp) keeps the drawing state of each context, the object ids,
// the clock, the fault counters and the scripted answers; a backend supplies
// windows, surfaces, dialogs and the system services.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/platform/dialog_template.h"  // ControlKind
#include "core/platform/platform.h"

// What a new context draws with: the stock pen, brush and font, black text
// on an opaque white background.
DrawState DefaultDrawState();

// The pixels behind a context. Every call is complete by itself (a backend
// takes its surface lock per call) and gets the full state to draw with.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void Line(Point from, Point to, const DrawState& state) = 0;  // `to` excluded
    virtual void Ellipse(const Rect& bounds, const DrawState& state) = 0;
    virtual void Rectangle(const Rect& bounds, const DrawState& state) = 0;
    virtual void Polygon(std::span<const Point> points, const DrawState& state) = 0;
    virtual void FillRect(const Rect& rect, const Brush& brush) = 0;
    // A run of lines and fills in order; by default one Line or FillRect
    // each, so a backend that records calls records them one by one.
    virtual void LinesAndFills(std::span<const LineOrFill> calls, const DrawState& state, const Brush& brush);
    virtual void Text(Point topLeft, std::u16string_view text, const DrawState& state) = 0;
    virtual Size TextExtent(std::u16string_view text, const Font& font) = 0;
    virtual void StretchBlt(const Rect& dst, const Bitmap& bitmap, const Rect& src) = 0;
};

// A window or dialog as the backends share it; each backend derives its own.
struct Window {
    virtual ~Window() = default;
    bool isDialog = false;
    int templateId = 0;   // dialogs
    // The texts drawn since the last paint began (while kept; see
    // KeepDrawnTexts). Any drawing thread appends under the lock.
    std::mutex drawnTextsLock;
    std::deque<DrawnText> drawnTexts;
};

// A decoded bitmap; backends derive to hold the pixels.
struct BitmapData {
    virtual ~BitmapData() = default;
    int width = 0;   // px
    int height = 0;  // px
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual WindowHandle CreateMainWindow(const WindowShape& shape) = 0;
    virtual int RunMessageLoop() = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    virtual void DestroyWindow(WindowHandle window) = 0;
    virtual std::intptr_t SendMessage(WindowHandle window, const Message& message) = 0;
    virtual void PostMessage(WindowHandle window, const Message& message) = 0;
    virtual Rect GetClientRect(WindowHandle window) = 0;
    virtual void SetClientSize(WindowHandle window, int width, int height) = 0;
    virtual void InvalidateRect(WindowHandle window, bool erase) = 0;
    virtual void SetForegroundWindow(WindowHandle window) = 0;
    virtual WindowHandle MainWindow() = 0;

    virtual DeviceContext* BeginPaint(WindowHandle window, PaintStruct& paint) = 0;
    virtual void EndPaint(WindowHandle window, DeviceContext* dc) = 0;
    virtual DeviceContext* GetDC(WindowHandle window) = 0;
    virtual void ReleaseDC(WindowHandle window, DeviceContext* dc) = 0;
    // Backends that show nothing on a screen have nothing to hold.
    virtual void HoldShows(DeviceContext*) {}
    virtual void ShowDrawn(DeviceContext*) {}
    virtual Bitmap DecodeBitmap(BmpBytes& bmpFile, std::uint64_t maxPixels) = 0;
    virtual WindowHandle CreateMemorySurface(int width, int height) = 0;
    virtual void DestroyMemorySurface(WindowHandle surface) = 0;
    virtual bool ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color) = 0;

    virtual void SetTimer(WindowHandle window, int timerId, int milliseconds) = 0;
    virtual void KillTimer(WindowHandle window, int timerId) = 0;

    virtual bool CreateCommandBar(WindowHandle window, const CommandBarShape& shape) = 0;
    virtual void DestroyCommandBar(WindowHandle window) = 0;
    virtual void CommandButtonStateChanged(int command, std::uint8_t state) = 0;  // any thread
    virtual bool CreateMenuBar(WindowHandle window, const MenuBarShape& shape) = 0;
    virtual void NotifyIconAdd(WindowHandle window) = 0;
    virtual void NotifyIconDelete(WindowHandle window) = 0;

    virtual MessageBoxResult MessageBox(WindowHandle owner, std::u16string_view text,
                                        std::u16string_view caption, MessageBoxButtons buttons) = 0;
    virtual bool GetOpenFileName(WindowHandle owner, const OpenFileRequest& request, std::string& path) = 0;
    virtual int DialogBox(int templateId, WindowHandle owner, DialogProc proc) = 0;
    virtual void EndDialog(WindowHandle dialog, int result) = 0;
    virtual void SHInitDialog(WindowHandle dialog) = 0;

    // Controls: one entry point keeps backends small. Every backend gives
    // the same results (one table of cases checks them all):
    // - Add and Insert give the new entry's index (Insert past the end or at
    //   -1 appends); Reset 0; Count the number of entries;
    // - ListText, ComboText and GetText give the text and its length in
    //   UTF-16 units, -1 and no text for an entry that is not there;
    //   GetText of a drop-down list is its selected entry;
    // - GetSel and SetSel give the selection afterwards, -1 for none (SetSel
    //   outside the entries clears it); an insert keeps the selected entry;
    //   adding to a drop-down list selects nothing;
    // - GetCheck 0 or 1; setters and Focus -1;
    // - an unknown id, or an operation on a control of a kind it is not for
    //   (ControlTakes), does nothing and gives -1 and no text.
    enum class ControlOp : std::uint8_t {
        ListAdd, ListInsert, ListReset, ListCount, ListText, ListGetSel, ListSetSel,
        ComboAdd, ComboCount, ComboText, ComboGetSel, ComboSetSel,
        SetCheck, GetCheck, SetText, GetText, Focus, Caret,
    };
    struct ControlCall {
        ControlOp op;
        int id = 0;
        int index = 0;           // Insert, Text, SetSel; Caret: x; SetCheck: 0/1
        std::u16string_view text;
    };
    struct ControlResult {
        int value = -1;          // index, count, selection, check, text length
        std::u16string text;
    };
    virtual ControlResult Control(WindowHandle dialog, const ControlCall& call) = 0;
    // Whether `op` is for a control of `kind` (Caret is for the focused edit
    // box whatever the id).
    static bool ControlTakes(ControlKind kind, ControlOp op);
    // The lines of the dialog's list boxes where they stand (client px);
    // none from a backend that lays out no controls.
    virtual std::vector<DrawnText> ControlTexts(WindowHandle) { return {}; }

    // The em of the UI font whose cell (ascent plus descent) is nearest to
    // `cellHeight` px: how a positive LogFont height is read.
    virtual int EmForCellHeight(int cellHeight) { return RecordedEmForCellHeight(cellHeight); }
    // The rule of a backend without fonts, whose text cell is the em + 2.
    static int RecordedEmForCellHeight(int cellHeight) { return cellHeight > 3 ? cellHeight - 2 : 1; }

    virtual void PlaySound(const std::string& hostPath) = 0;
    virtual void MessageBeep() = 0;
    virtual bool LaunchProgram(const std::string& hostPath) = 0;
};

// Installs `backend` (not owned) as the one the platform layer forwards to;
// null restores "no backend" (calls then do nothing and return empty).
void SetPlatformBackend(Backend* backend);
Backend* PlatformBackend();

// The scripted mode: message boxes and file dialogs are answered from these
// queues instead of being shown, and the logged events go to `log`.
struct ScriptedAnswer {
    enum class Kind : std::uint8_t { Ok, Yes, No, Cancel } kind = Kind::Ok;
};
struct ScriptedMode {
    bool enabled = false;
    std::deque<ScriptedAnswer> messageAnswers;
    std::deque<std::optional<std::string>> fileAnswers;  // nullopt = cancel
    std::function<void(const std::string&)> log;          // one event line, no line end
};
// The scripted mode's state; use under ScriptedModeLock().
ScriptedMode& Scripted();
std::mutex& ScriptedModeLock();
// Logs one event line when the scripted mode is on (or a test installed a log).
void LogPlatformEvent(const std::string& line);

// The next fault for `kind`: true when this call must fail.
bool TakeFault(FaultKind kind);
