// The platform layer: windows, drawing, dialogs, message boxes, the file
// dialog, timers, the command bar, the clock, battery and memory, sound and
// launching. Everything above this header talks to the system only through
// it; it forwards to a backend (Qt in core/platform/qt/, or the recording
// backend of core/platform/recording_backend.h for tests and tools).
//
// Coordinates are logical window pixels of the client area, x right, y down.
// Drawing follows the conventions the drawing code was written for:
// - the point given to ExtTextOut is the top-left corner of the text cell;
// - Rectangle and Ellipse cover left .. right-1 and top .. bottom-1;
// - LineTo does not draw its end point (a segment to the same pixel draws
//   nothing); MoveToEx/LineTo keep a current position per context;
// - a new context has a 1-px black pen, a white brush, black text on an
//   opaque white background and the default font (a Korean UI font, 12 px,
//   text cells 14 px high); objects selected into it stay until replaced;
// - no antialiasing;
// - LineTo and FillRect are kept in the context and reach the surface
//   together, before any other call on the context, when the batch is full,
//   and at EndPaint and ReleaseDC (GdiFlush sends them at once).
//
// Threads: GetDC/ReleaseDC and the drawing calls may be used from any thread,
// one thread per context (each call that reaches the surface takes its lock
// for its own duration only). MessageBox,
// DialogBox, GetOpenFileName, command-bar state, InvalidateRect, PostMessage
// and SendMessage may be called from any thread: requests from a worker are
// handed to the GUI thread, and the caller waits for the answer where there
// is one. Dialog procedures, window procedures and timer messages always run
// on the GUI thread. Control helpers (List*, Combo*, ...) are for dialog
// procedures, i.e. the GUI thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bmp_header.h"  // BmpBytes
#include "core/records.h"     // LocalTime

// ---------------------------------------------------------------- records

// A colour as the drawing code gives it: 0x00BBGGRR.
using ColorRef = std::uint32_t;
constexpr ColorRef Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
constexpr std::uint8_t RedOf(ColorRef c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(ColorRef c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(ColorRef c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

struct Point {
    int x = 0;  // window px
    int y = 0;  // window px
    bool operator==(const Point&) const = default;
};
struct Size {
    int cx = 0;  // px
    int cy = 0;  // px
    bool operator==(const Size&) const = default;
};
// Left/top inclusive, right/bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // window px
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// Drawing objects are small values; id 0 is "no object" (a failed create).
// Deleting an object only ends its life count: a context keeps drawing with
// the values it selected.
enum class PenStyle : std::uint8_t { Solid, Null };
struct Pen {
    std::uint32_t id = 0;
    PenStyle style = PenStyle::Solid;
    int width = 1;        // px
    ColorRef color = 0;
    explicit operator bool() const { return id != 0; }
};
struct Brush {
    std::uint32_t id = 0;
    ColorRef color = Rgb(255, 255, 255);
    bool hollow = false;  // draws no fill
    explicit operator bool() const { return id != 0; }
};
// What a font is asked for, read as GDI reads it: a positive height is the
// cell (ascent plus descent), a negative one the character height (the em),
// 0 the default 12 px em; an empty face the Korean UI font.
struct LogFont {
    int height = 0;          // px: > 0 cell height, < 0 minus the em, 0 the default
    int weight = 0;          // 0 = don't care, 400 normal, 700 bold
    bool italic = false;
    int charset = 0;
    std::u16string face;
};
struct Font {
    std::uint32_t id = 0;
    int pixelHeight = 12;    // px, the em the font is drawn at
    int weight = 0;
    bool italic = false;
    explicit operator bool() const { return id != 0; }
};

enum class BkMode : std::uint8_t { Opaque = 2, Transparent = 1 };

// A decoded bitmap (the map picture), shared read-only between threads.
struct BitmapData;
using Bitmap = std::shared_ptr<const BitmapData>;

// A drawing context on a window's surface (or a recording).
struct DeviceContext;

// An open window or dialog. Valid from its Create/InitDialog message until
// after its Destroy message.
struct Window;
using WindowHandle = Window*;

// -------------------------------------------------------------- messages

enum class MessageKind : std::uint8_t {
    Create,         // window created, before it is shown
    Destroy,        // window about to go away
    Close,          // the system or the program asks the window to close
    Paint,          // the surface should be drawn (after InvalidateRect)
    Size,           // client area resized or minimised/restored
    Activate,       // activated (active = true) or deactivated
    SettingChange,  // a system setting changed
    Command,        // menu item, soft key, command-bar button or control
    StylusDown,     // x, y
    StylusMove,     // x, y (also without the stylus down)
    StylusUp,       // x, y
    KeyDown,        // key
    Timer,          // timerId
    InitDialog,     // dialog created, before it is shown
    NotifyIcon,     // the notification-area icon was used (callback 40150)
    EndSession,     // the system ends the program (SIGTERM, SIGINT, a logout that allows no
                    // questions): save what must not be lost, ask nothing. Dialogs still open
                    // are then cancelled and the window destroyed.
    Wheel,          // wheelSteps: the mouse wheel turned over the client area
    SecondaryClick, // x, y: a desktop's right button pressed on the client area (a stylus has none)
};

enum class SizeKind : std::uint8_t { Restored, Minimized, Maximized };

// Key codes of KeyDown; other keys carry their upper-case ASCII code or
// kKeyOther.
enum KeyCode : int {
    kKeyReturn = 0x0D,
    kKeyEscape = 0x1B,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyOther = 0xFF,
};

// Notification codes of Command messages from controls.
constexpr int kNotifyClicked = 0;    // button, menu item
constexpr int kNotifySelChange = 1;  // list box or drop-down list selection changed

// Control ids that the dialog conventions give a meaning.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

struct Message {
    MessageKind kind = MessageKind::Paint;
    int x = 0, y = 0;          // StylusDown/Move/Up: client px (0..65535)
    int command = 0;           // Command: command or control id
    int notify = 0;            // Command: notification code
    int key = 0;               // KeyDown: KeyCode
    int timerId = 0;           // Timer
    SizeKind sizeKind = SizeKind::Restored;  // Size
    int width = 0, height = 0; // Size: client px
    bool active = false;       // Activate
    int wheelSteps = 0;        // Wheel: whole notches, positive away from the user
};

inline Message CommandMessage(int command, int notify = kNotifyClicked) {
    Message m;
    m.kind = MessageKind::Command;
    m.command = command;
    m.notify = notify;
    return m;
}
inline Message StylusMessage(MessageKind kind, int x, int y) {
    Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    return m;
}
inline Message SimpleMessage(MessageKind kind) {
    Message m;
    m.kind = kind;
    return m;
}

// A window procedure returns the message's result (0 when handled and
// nothing else is to be said). A dialog procedure returns true when it
// handled the message.
using WindowProc = std::function<std::intptr_t(WindowHandle, const Message&)>;
using DialogProc = std::function<bool(WindowHandle, const Message&)>;

// ------------------------------------------------------- windows, paint

// The handheld's client area, which the screens are laid out for, and the
// height the window gives up for the soft-key bar below it.
inline constexpr int kHandheldClientWidth = 240;   // px
inline constexpr int kHandheldClientHeight = 268;  // px
inline constexpr int kSoftKeyBarHeight = 26;       // px

struct WindowShape {
    std::u16string className;
    std::u16string title;
    WindowProc proc;
    int clientWidth = kHandheldClientWidth;  // default logical client size
    // before the window shortens itself above its menu bar
    int clientHeight = kHandheldClientHeight + kSoftKeyBarHeight;
    std::u16string toolTip;  // shown where the pointer rests on the client area; empty: none
};

// Creates the main window: sends Create to `shape.proc` (which may call
// DestroyWindow), then shows it. Null when creation failed or Create
// destroyed the window.
WindowHandle CreateMainWindow(const WindowShape& shape);
// Runs the message loop until PostQuitMessage; returns its exit code.
int RunMessageLoop();
void PostQuitMessage(int exitCode);
// Sends Destroy to the window's procedure, then removes the window.
void DestroyWindow(WindowHandle window);
// The default handling: Close destroys the window; everything else is 0.
std::intptr_t DefWindowProc(WindowHandle window, const Message& message);
// Calls the window's procedure (on the GUI thread; a worker waits for it).
std::intptr_t SendMessage(WindowHandle window, const Message& message);
// Queues the message for the window's procedure and returns at once.
void PostMessage(WindowHandle window, const Message& message);

// The client rectangle: (0, 0, W, H), read afresh at each call.
Rect GetClientRect(WindowHandle window);
// Sets the client size (the window keeps its position).
void SetClientSize(WindowHandle window, int width, int height);
// Asks for a Paint message. Requests coalesce until the paint; `erase` fills
// the surface with the window colour (white) before the paint.
void InvalidateRect(WindowHandle window, bool erase);
// Brings the window (and a dialog it shows) to the front, restoring it when
// minimised.
void SetForegroundWindow(WindowHandle window);
bool IsMainWindow(WindowHandle window);
// The main window, or null before it exists / after it is gone.
WindowHandle MainWindow();

struct PaintStruct {
    bool erased = false;           // the surface was filled with the window colour
    DeviceContext* dc = nullptr;   // the paint's context, set by BeginPaint
};
// Within Paint only: a context on the window's surface.
DeviceContext* BeginPaint(WindowHandle window, PaintStruct& paint);
void EndPaint(WindowHandle window, PaintStruct& paint);
// A context on the window's surface, usable from any thread until ReleaseDC.
// Null when the window is gone (or a test made it fail).
DeviceContext* GetDC(WindowHandle window);
void ReleaseDC(WindowHandle window, DeviceContext* dc);

// --------------------------------------------------------------- drawing

Pen CreatePen(PenStyle style, int width, ColorRef color);
Brush CreateSolidBrush(ColorRef color);
Font CreateFontIndirect(const LogFont& font);
// Selecting returns the object it replaces. A null object changes nothing
// and returns a null object.
Pen SelectObject(DeviceContext* dc, const Pen& pen);
Brush SelectObject(DeviceContext* dc, const Brush& brush);
Font SelectObject(DeviceContext* dc, const Font& font);
void DeleteObject(const Pen& pen);
void DeleteObject(const Brush& brush);
void DeleteObject(const Font& font);
// Objects created and not deleted yet (stock objects excluded).
int LiveDrawingObjects();

BkMode SetBkMode(DeviceContext* dc, BkMode mode);        // returns the previous mode
ColorRef SetTextColor(DeviceContext* dc, ColorRef color); // returns the previous colour
ColorRef SetBkColor(DeviceContext* dc, ColorRef color);

// A line from (r.left, r.top) to (r.right, r.bottom) as MoveToEx and LineTo
// draw it, or with `fill` a FillRect of `r`: what a context keeps of a run
// of such calls until it sends them to the backend at once.
struct LineOrFill {
    Rect r;  // window px
    bool fill = false;
};

// The state a context draws with.
struct DrawState {
    Pen pen;                               // the stock black pen unless replaced
    Brush brush;                           // the stock white brush unless replaced
    Font font;                             // the stock 12 px font unless replaced
    ColorRef textColor = Rgb(0, 0, 0);
    ColorRef bkColor = Rgb(255, 255, 255);
    BkMode bkMode = BkMode::Opaque;
    Point position;                        // of MoveToEx / LineTo
};

// The pixels behind a context (core/platform/backend.h).
class Canvas;

// A drawing context. Its fields are the platform layer's own; everything
// else only passes it to the calls of this header. It is defined here so
// that MoveToEx, LineTo and FillRect, which a map paint makes by the
// hundred thousand, compile into their callers.
struct DeviceContext {
    DrawState state;
    Canvas* canvas = nullptr;   // owned by the backend
    WindowHandle window = nullptr;
    // Lines and fills kept for one call to the canvas, in their order; sent
    // before any other call on this context, when full, and at EndPaint and
    // ReleaseDC. Each call to the canvas takes the surface's lock. Only the
    // thread holding the context touches them.
    static constexpr std::size_t kBatchCalls = 1024;
    std::array<LineOrFill, kBatchCalls> batch;
    std::size_t batchSize = 0;
    Brush batchBrush;  // of the fills in `batch`
};

// Sends what `dc` keeps of lines and fills to the surface now. Every other
// call on the context, EndPaint and ReleaseDC do so first; only a reader of
// the surface's pixels while the context is still held needs this.
void GdiFlush(DeviceContext* dc);
// What a thread draws through a window's context is shown a moment after
// its first call. A thread that draws a burst at a time (the live display
// at each fix) may hold it back instead, until it calls ShowDrawn: the
// window is then woken once a burst, at its end. ReleaseDC shows what is
// held. Only the thread calling HoldShows is held, one per window.
void HoldShows(DeviceContext* dc);
void ShowDrawn(DeviceContext* dc);

// Moves the current position; `previous` (optional) receives the old one.
inline void MoveToEx(DeviceContext* dc, int x, int y, Point* previous = nullptr) {
    if (!dc) return;
    if (previous) *previous = dc->state.position;
    dc->state.position = {x, y};
}
// A line from the current position to (x, y), end point excluded, with the
// selected pen; (x, y) becomes the current position. Only kept: the pen it
// draws with is the one selected when the batch is sent, and selecting
// another sends it first.
inline void LineTo(DeviceContext* dc, int x, int y) {
    if (!dc) return;
    LineOrFill& call = dc->batch[dc->batchSize];
    call.r = {dc->state.position.x, dc->state.position.y, x, y};
    call.fill = false;
    dc->state.position = {x, y};
    if (++dc->batchSize == DeviceContext::kBatchCalls) GdiFlush(dc);
}
// Fills with `brush` (not the selected one); no outline. Only kept; a fill
// with another brush sends the batch first.
inline void FillRect(DeviceContext* dc, const Rect& rect, const Brush& brush) {
    if (!dc || !brush) return;
    Brush& kept = dc->batchBrush;
    if (brush.id != kept.id || brush.color != kept.color || brush.hollow != kept.hollow) {
        if (dc->batchSize > 0) GdiFlush(dc);
        kept = brush;
    }
    LineOrFill& call = dc->batch[dc->batchSize];
    call.r = rect;
    call.fill = true;
    if (++dc->batchSize == DeviceContext::kBatchCalls) GdiFlush(dc);
}
// Outline with the selected pen, filled with the selected brush.
void Ellipse(DeviceContext* dc, int left, int top, int right, int bottom);
void Rectangle(DeviceContext* dc, int left, int top, int right, int bottom);
void Polygon(DeviceContext* dc, std::span<const Point> points);
// Text with its cell's top-left at (x, y), in the text colour; with an
// opaque background the cell is first filled with the background colour.
void ExtTextOut(DeviceContext* dc, int x, int y, std::u16string_view text);
void ExtTextOut(DeviceContext* dc, int x, int y, std::string_view utf8);
// The size of the text's cell in the selected font.
Size GetTextExtent(DeviceContext* dc, std::u16string_view text);
// Copies the source rectangle of `bitmap` onto the destination rectangle,
// stretched with the nearest pixel (a plain copy).
void StretchBlt(DeviceContext* dc, int x, int y, int width, int height, const Bitmap& bitmap,
                int srcX, int srcY, int srcWidth, int srcHeight);

// Decodes a complete BMP file image (every standard variant), from memory
// or as it is read from a file. Null when it cannot be decoded or is larger
// than `maxPixels`.
Bitmap DecodeBitmap(BmpBytes& bmpFile, std::uint64_t maxPixels = 200'000'000);
Bitmap DecodeBitmap(std::span<const std::uint8_t> bmpFile, std::uint64_t maxPixels = 200'000'000);
Size BitmapSize(const Bitmap& bitmap);

// A surface without a window (benchmarks, tests, pictures made off screen):
// GetDC, ReleaseDC and GetClientRect work on it as on a window. White at
// first. Destroy it once no context on it is in use.
WindowHandle CreateMemorySurface(int width, int height);
void DestroyMemorySurface(WindowHandle surface);
// The colour of one pixel of a window's or memory surface's picture; false
// outside it or when the backend keeps no pixels (the recording one).
bool ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color);

// ----------------------------------------------------------------- timers

// Sends Timer with `timerId` every `milliseconds` until KillTimer; setting
// an id that runs restarts it.
void SetTimer(WindowHandle window, int timerId, int milliseconds);
void KillTimer(WindowHandle window, int timerId);

// ------------------------------------------------------- command bar, menu

enum class CommandButtonStyle : std::uint8_t { Button, Check, Separator };
struct CommandButton {
    int image = -1;       // index into the command-bar images; -1 for a separator
    int command = 0;      // sent on press
    CommandButtonStyle style = CommandButtonStyle::Button;
    int separatorWidth = 0;  // px, separators only
    std::u16string_view toolTip;  // the command's name, shown when the pointer rests on the button
};
// Button state bits, as the command bar keeps them.
constexpr std::uint8_t kButtonChecked = 0x01;
constexpr std::uint8_t kButtonEnabled = 0x04;
constexpr std::uint8_t kButtonIndeterminate = 0x10;

// One 16 x 16 image: palette indices, row by row.
struct CommandBarImage {
    std::uint8_t pixels[16][16];
};
struct CommandBarShape {
    std::span<const CommandBarImage> images;
    std::span<const ColorRef> palette;  // 16 colours
    std::span<const CommandButton> buttons;
};
// The strip's height over the top of the client area: the map is drawn
// under it, so text meant to stay visible starts below it.
inline constexpr int kCommandBarHeight = 23;  // px
// Creates the strip at the top of the client area. Every button starts
// enabled and unchecked. A press of an enabled button sends its command; a
// check button flips its checked bit first.
bool CreateCommandBar(WindowHandle window, const CommandBarShape& shape);
void DestroyCommandBar(WindowHandle window);
// Sets a button's state bits (any thread). Not enabled = greyed, no press.
void SetCommandButtonState(int command, std::uint8_t state);
std::uint8_t GetCommandButtonState(int command);
// Presses a button as a tap on it would: false when it is not enabled or
// there is no such button.
bool PressCommandButton(int command);

struct MenuItem {
    std::u16string text;        // empty = separator
    int command = 0;            // 0 for a separator or a submenu
    std::span<const MenuItem> submenu;
};
struct MenuBarShape {
    std::u16string leftText;    // the left soft key, opens `leftMenu`
    std::span<const MenuItem> leftMenu;
    std::u16string rightText;   // the right soft key, sends `rightCommand`
    int rightCommand = 0;
};
// Creates the soft-key bar. False when it cannot be made.
bool CreateMenuBar(WindowHandle window, const MenuBarShape& shape);

// ------------------------------------------------------ notification icon

// Shows the program's icon in the notification area; using it sends
// NotifyIcon to the window. Without a notification area nothing is shown
// and the window minimises normally.
void NotifyIconAdd(WindowHandle window);
void NotifyIconDelete(WindowHandle window);  // harmless when none was added

// ------------------------------------------------------------- dialogs

enum class MessageBoxButtons : std::uint8_t { Ok, YesNo };
enum class MessageBoxResult : std::uint8_t { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// Modal over `owner` (may be null). The default button is the first (OK or
// Yes). Any thread.
MessageBoxResult MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                            MessageBoxButtons buttons = MessageBoxButtons::Ok);
MessageBoxResult MessageBox(WindowHandle owner, std::string_view utf8Text, std::string_view utf8Caption,
                            MessageBoxButtons buttons = MessageBoxButtons::Ok);
MessageBoxResult MessageBox(WindowHandle owner, std::u16string_view text, std::string_view utf8Caption,
                            MessageBoxButtons buttons = MessageBoxButtons::Ok);

struct OpenFileRequest {
    std::u16string filterName;  // shown, e.g. u"Vorneka Map File(*.bex)"
    std::u16string pattern;     // e.g. u"*.bex"
    std::u16string defaultExtension;  // e.g. u"bex"
};
// The open-file dialog, starting in the storage root. True and the chosen
// host path (UTF-8) when the user chose a file; false on cancel.
bool GetOpenFileName(WindowHandle owner, const OpenFileRequest& request, std::string& path);

// Runs the dialog of resource template `templateId` modally over `owner` and
// returns the value given to EndDialog (-1 when the template is unknown or
// the dialog cannot be made). `proc` gets InitDialog first. Any thread.
int DialogBox(int templateId, WindowHandle owner, DialogProc proc);
// Ends the dialog after the current message; DialogBox returns `result`.
void EndDialog(WindowHandle dialog, int result);
// Makes the dialog full-screen over the main window with a title strip whose
// Done button arrives as a Command kIdOk. Call in InitDialog.
void SHInitDialog(WindowHandle dialog);
int DialogTemplateId(WindowHandle dialog);

// Controls of the open dialog, by control id. Indices are 0-based; -1 means
// no selection. Unknown ids do nothing and read as empty / -1 / false.
int ListAddString(WindowHandle dialog, int id, std::u16string_view text);  // returns the index
int ListInsertString(WindowHandle dialog, int id, int index, std::u16string_view text);
void ListResetContent(WindowHandle dialog, int id);
int ListGetCount(WindowHandle dialog, int id);
std::u16string ListGetText(WindowHandle dialog, int id, int index);
int ListGetCurSel(WindowHandle dialog, int id);
void ListSetCurSel(WindowHandle dialog, int id, int index);  // sends no notification

// In a drop-down list's entry, what follows the first tab is a note: the
// open list shows it after the name, two blanks between, and the closed box
// shows the name alone. The entry's text keeps the tab.
inline constexpr char16_t kComboNoteSeparator = u'\t';
int ComboAddString(WindowHandle dialog, int id, std::u16string_view text);
int ComboGetCount(WindowHandle dialog, int id);
std::u16string ComboGetText(WindowHandle dialog, int id, int index);
int ComboGetCurSel(WindowHandle dialog, int id);
void ComboSetCurSel(WindowHandle dialog, int id, int index);
// The first entry after `startAfter` (wrapping round; -1 searches from the
// start) equal to `text` ignoring letter case; -1 when none.
int ComboFindStringExact(WindowHandle dialog, int id, int startAfter, std::u16string_view text);

void CheckDlgButton(WindowHandle dialog, int id, bool checked);
bool IsDlgButtonChecked(WindowHandle dialog, int id);
// The text of an edit box, static text or button; GetDlgItemText returns at
// most `maxChars` UTF-16 units.
void SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text);
std::u16string GetDlgItemText(WindowHandle dialog, int id, std::size_t maxChars = 1024);
void SetFocus(WindowHandle dialog, int id);
// Puts the caret of the focused edit box at pixel x of its text.
void SetCaretPos(WindowHandle dialog, int x, int y);

// ------------------------------------------------------- system services

// The local clock. Tests and the scripted mode may set it: a set clock runs
// on from the given time; a frozen one stays.
LocalTime GetLocalTime();
void SetLocalClock(const LocalTime& now);
void FreezeLocalClock(const LocalTime& now);
void ResetLocalClock();

// The machine's battery: a desktop has none, and a battery may not say
// how full it is.
inline constexpr int kBatteryPercentUnknown = 255;
struct BatteryStatus {
    bool present = false;                   // a battery is fitted
    int percent = kBatteryPercentUnknown;  // 0..100 of the first battery
};
BatteryStatus ReadBattery();
// Battery percent of the first battery, 255 when unknown or none.
int BatteryPercent();
// Available physical memory in bytes.
std::uint64_t FreeMemoryBytes();
// Fixed values for tests; no battery status / zero memory go back to reading.
void SetSystemStateForTests(std::optional<BatteryStatus> battery, std::uint64_t freeMemoryBytes);

// Plays a WAV file asynchronously (nothing when it cannot be played).
void PlaySound(const std::string& hostPath);
// A short built-in tone.
void MessageBeep();
// Starts a program detached, no arguments. False when it could not start.
bool LaunchProgram(const std::string& hostPath);

// The storage root (the device's "\"): where the file dialog starts.
void SetStorageRoot(const std::string& hostPath);
std::string StorageRoot();
// The full host path of the running executable.
std::string ExecutablePath();

void Sleep(int milliseconds);

// ------------------------------------------------------------ drawn texts

// A text as the window shows it: drawn with ExtTextOut, or a line of a list
// box of a dialog. Cell top-left in client px.
struct DrawnText {
    int x = 0, y = 0;     // client px
    std::u16string text;
};
// Starts (or stops) keeping the texts each window draws. Off by default: the
// scripted mode turns it on to read the screens without a picture.
void KeepDrawnTexts(bool keep);
// The texts drawn in `window` since the start of its last paint, in drawing
// order, then the lines of its list boxes. At most kMaxDrawnTexts are kept,
// the newest.
std::vector<DrawnText> DrawnTexts(WindowHandle window);
inline constexpr std::size_t kMaxDrawnTexts = 4096;

// ---------------------------------------------------------------- faults

// Makes the nth call (1-based, counted from now) of a kind fail as the
// system could: GetDC returns null, Create* return a null object, DialogBox
// returns -1, GetOpenFileName reports a cancel, LaunchProgram false,
// DecodeBitmap null, MessageBox answers as if closed (OK / No).
enum class FaultKind : std::uint8_t {
    GetDC, CreatePen, CreateBrush, CreateFont, DialogBox, OpenFileDialog, Launch, DecodeBitmap,
    MessageBox, kCount
};
void FailNthCall(FaultKind kind, int n);
void ClearFaults();
