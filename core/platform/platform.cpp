// The forwarding layer: drawing state, object lives, the clock, system state,
// faults and the scripted answers; everything else goes to the backend.
#include "core/platform/platform.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/cp949.h"
#include "core/text.h"
#include "core/platform/backend.h"

namespace {

// Hands windowing, drawing, dialog and sound calls to whichever backend is installed, and gives a
// neutral result when there is none or a handle is null. Calls that draw with a context or change
// its state first flush the lines and fills it has kept, so those are drawn with the state they
// were made under. Message boxes, the file dialog and launching try an armed fault first, then the
// scripted mode, then the backend. Shared state sits in globals and function statics, guarded by
// mutexes or atomics, and the locks are released before the backend or the log callback is called,
// because either may lead back into this layer.
std::atomic<Backend*> gBackend{nullptr};

// Stock objects have ids 1..3 and are never counted.
constexpr std::uint32_t kStockPen = 1;
constexpr std::uint32_t kStockBrush = 2;
constexpr std::uint32_t kStockFont = 3;
// Starts above the stock ids, so the test in EndObjectLife can tell a created object from a stock
// one by its id alone. The atomic increment gives threads that create objects at the same time
// different ids.
std::atomic<std::uint32_t> gNextObjectId{16};
std::atomic<int> gLiveObjects{0};

std::mutex gFaultLock;
// One countdown per fault kind, indexed by the enum value. Zero or less means that nothing is
// armed for that kind.
std::array<int, static_cast<std::size_t>(FaultKind::kCount)> gFaultCountdown{};

std::string Utf8(std::u16string_view text) { return Utf8FromUtf16(text); }
std::u16string Utf16(std::string_view utf8) { return Utf16FromUtf8(utf8); }

// ---- clock
enum class ClockMode { System, Offset, Frozen };
std::mutex gClockLock;
// The mode decides which of the next two values counts: the offset is read only in Offset mode and
// the frozen time only in Frozen mode. All three are guarded by gClockLock.
ClockMode gClockMode = ClockMode::System;
std::chrono::milliseconds gClockOffset{0};
LocalTime gFrozen;

// Breaks a time point down into local time. localtime_r writes into the caller's own buffer, so
// threads asking for the time together do not overwrite each other. The C structure counts years
// from 1900 and months from 0, hence the two corrections.
LocalTime FromTimePoint(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.dayOfWeek = tm.tm_wday;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The remainder is negative for times before 1970. Adding 1000 brings it back into 0..999, so
    // -250 becomes 750.
    lt.milliseconds = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return lt;
}

// The way back from FromTimePoint. mktime accepts fields out of range and carries them over, so 32
// January becomes 1 February. The day of the week in the argument is not used.
std::chrono::system_clock::time_point ToTimePoint(const LocalTime& lt) {
    std::tm tm{};
    tm.tm_year = lt.year - 1900;
    tm.tm_mon = lt.month - 1;
    tm.tm_mday = lt.day;
    tm.tm_hour = lt.hour;
    tm.tm_min = lt.minute;
    tm.tm_sec = lt.second;
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that date.
    tm.tm_isdst = -1;
    const std::time_t t = mktime(&tm);
    return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(lt.milliseconds);
}

// ---- system state
std::mutex gSystemLock;
std::optional<BatteryStatus> gBatteryOverride;
std::uint64_t gMemoryOverride = 0;
// Empty until SetStorageRoot is called; StorageRoot then falls back to the home directory. It
// shares gSystemLock with the two overrides above.
std::string gStorageRoot;

}  // namespace

// ------------------------------------------------------------ backend glue

void SetPlatformBackend(Backend* backend) { gBackend.store(backend); }
// Callers load the pointer once into a local and both test and use that copy, so a backend
// exchanged by another thread cannot turn null between the test and the call. The pointer does not
// own the backend: nothing here deletes it.
Backend* PlatformBackend() { return gBackend.load(); }

// The stock objects carry non-zero ids on purpose. The first SelectObject on a context returns one
// of them, and selecting it back later works only because it does not count as a null object.
DrawState DefaultDrawState() {
    DrawState s;
    s.pen.id = kStockPen;
    s.pen.width = 1;
    s.pen.color = Rgb(0, 0, 0);
    s.brush.id = kStockBrush;
    s.brush.color = Rgb(255, 255, 255);
    s.font.id = kStockFont;
    s.font.pixelHeight = 12;
    return s;
}

// The one scripted-mode record, built on first use. The reference itself protects nothing: hold
// ScriptedModeLock while reading or changing it.
ScriptedMode& Scripted() {
    static ScriptedMode mode;
    return mode;
}
std::mutex& ScriptedModeLock() {
    static std::mutex lock;
    return lock;
}
// Copies the callback under the lock but calls it after the lock is released, so the callback may
// use the scripted mode itself. The mutex is not recursive, so a caller must not hold
// ScriptedModeLock here.
void LogPlatformEvent(const std::string& line) {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard guard(ScriptedModeLock());
        log = Scripted().log;
    }
    if (log) log(line);
}

// Counts one call of this kind and says whether it is the one to fail. With 3 armed, the first two
// calls leave 2 and 1 and return false; the third leaves 0 and returns true. Later calls succeed
// until the kind is armed again.
bool TakeFault(FaultKind kind) {
    std::lock_guard guard(gFaultLock);
    int& n = gFaultCountdown[static_cast<std::size_t>(kind)];
    if (n <= 0) return false;
    return --n == 0;
}
// Replaces any countdown still running for this kind. An n of zero or less disarms it.
void FailNthCall(FaultKind kind, int n) {
    std::lock_guard guard(gFaultLock);
    gFaultCountdown[static_cast<std::size_t>(kind)] = n;
}
void ClearFaults() {
    std::lock_guard guard(gFaultLock);
    gFaultCountdown.fill(0);
}

// ------------------------------------------------------------------ windows

WindowHandle CreateMainWindow(const WindowShape& shape) {
    Backend* b = PlatformBackend();
    return b ? b->CreateMainWindow(shape) : nullptr;
}
int RunMessageLoop() {
    Backend* b = PlatformBackend();
    return b ? b->RunMessageLoop() : 0;
}
void PostQuitMessage(int exitCode) {
    if (Backend* b = PlatformBackend()) b->PostQuitMessage(exitCode);
}
void DestroyWindow(WindowHandle window) {
    if (Backend* b = PlatformBackend(); b && window) b->DestroyWindow(window);
}
std::intptr_t DefWindowProc(WindowHandle window, const Message& message) {
    if (message.kind == MessageKind::Close) DestroyWindow(window);
    return 0;
}
std::intptr_t SendMessage(WindowHandle window, const Message& message) {
    Backend* b = PlatformBackend();
    return b && window ? b->SendMessage(window, message) : 0;
}
void PostMessage(WindowHandle window, const Message& message) {
    if (Backend* b = PlatformBackend(); b && window) b->PostMessage(window, message);
}
Rect GetClientRect(WindowHandle window) {
    Backend* b = PlatformBackend();
    return b && window ? b->GetClientRect(window) : Rect{};
}
void SetClientSize(WindowHandle window, int width, int height) {
    if (Backend* b = PlatformBackend(); b && window) b->SetClientSize(window, width, height);
}
void InvalidateRect(WindowHandle window, bool erase) {
    if (Backend* b = PlatformBackend(); b && window) b->InvalidateRect(window, erase);
}
void SetForegroundWindow(WindowHandle window) {
    if (Backend* b = PlatformBackend(); b && window) {
        LogPlatformEvent("foreground");
        b->SetForegroundWindow(window);
    }
}
WindowHandle MainWindow() {
    Backend* b = PlatformBackend();
    return b ? b->MainWindow() : nullptr;
}
// The null test matters: MainWindow returns null when there is no backend, and a null window would
// otherwise compare equal to it.
bool IsMainWindow(WindowHandle window) { return window != nullptr && window == MainWindow(); }

namespace {
std::atomic<bool> gKeepDrawnTexts{false};

// Copies the text, since the view need not outlive the drawing call. At the cap the oldest entry
// makes room, so the list holds the newest texts. The window must not be null.
void KeepText(WindowHandle window, int x, int y, std::u16string_view text) {
    std::lock_guard guard(window->drawnTextsLock);
    if (window->drawnTexts.size() >= kMaxDrawnTexts) window->drawnTexts.pop_front();
    window->drawnTexts.push_back({x, y, std::u16string(text)});
}
}  // namespace

void KeepDrawnTexts(bool keep) { gKeepDrawnTexts.store(keep); }

std::vector<DrawnText> DrawnTexts(WindowHandle window) {
    if (!window) return {};
    std::vector<DrawnText> texts;
    {
        // The lock covers only the copy. It is released before the backend is asked for the
        // control texts, so the backend is not called with it held.
        std::lock_guard guard(window->drawnTextsLock);
        texts.assign(window->drawnTexts.begin(), window->drawnTexts.end());
    }
    if (Backend* b = PlatformBackend()) {
        for (DrawnText& t : b->ControlTexts(window)) texts.push_back(std::move(t));
    }
    return texts;
}

DeviceContext* BeginPaint(WindowHandle window, PaintStruct& paint) {
    Backend* b = PlatformBackend();
    // Clears the list before the backend starts the paint, so it ends up holding only what was
    // drawn from this paint on. A relaxed load is enough because the flag publishes no other data;
    // the list has its own lock.
    if (window && gKeepDrawnTexts.load(std::memory_order_relaxed)) {
        std::lock_guard guard(window->drawnTextsLock);
        window->drawnTexts.clear();
    }
    paint.dc = b && window ? b->BeginPaint(window, paint) : nullptr;
    return paint.dc;
}
void EndPaint(WindowHandle window, PaintStruct& paint) {
    // Must come before the backend ends the paint: lines and fills still waiting in the context
    // would otherwise miss the surface. ReleaseDC flushes first for the same reason.
    GdiFlush(paint.dc);
    // The context of the paint is the backend's; it knows which one it is.
    if (Backend* b = PlatformBackend(); b && window) b->EndPaint(window, nullptr);
}
DeviceContext* GetDC(WindowHandle window) {
    Backend* b = PlatformBackend();
    // The fault is tested last, so a call that fails anyway for want of a backend or window does
    // not use up the countdown. DecodeBitmap and DialogBox likewise test for the backend first.
    if (!b || !window || TakeFault(FaultKind::GetDC)) return nullptr;
    return b->GetDC(window);
}
void ReleaseDC(WindowHandle window, DeviceContext* dc) {
    GdiFlush(dc);
    if (Backend* b = PlatformBackend(); b && dc) b->ReleaseDC(window, dc);
}

// ------------------------------------------------------------------ objects

Pen CreatePen(PenStyle style, int width, ColorRef color) {
    if (TakeFault(FaultKind::CreatePen)) return {};
    Pen p;
    p.id = gNextObjectId.fetch_add(1);
    p.style = style;
    p.width = width < 1 ? 1 : width;
    p.color = color;
    gLiveObjects.fetch_add(1);
    return p;
}
Brush CreateSolidBrush(ColorRef color) {
    if (TakeFault(FaultKind::CreateBrush)) return {};
    Brush b;
    b.id = gNextObjectId.fetch_add(1);
    b.color = color;
    gLiveObjects.fetch_add(1);
    return b;
}
Font CreateFontIndirect(const LogFont& font) {
    if (TakeFault(FaultKind::CreateFont)) return {};
    Font f;
    f.id = gNextObjectId.fetch_add(1);
    if (font.height == 0) {
        f.pixelHeight = 12;
    } else if (font.height < 0) {
        f.pixelHeight = font.height == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -font.height;
    } else {
        Backend* backend = PlatformBackend();
        f.pixelHeight = backend ? backend->EmForCellHeight(font.height) : Backend::RecordedEmForCellHeight(font.height);
    }
    f.weight = font.weight;
    f.italic = font.italic;
    gLiveObjects.fetch_add(1);
    return f;
}
Pen SelectObject(DeviceContext* dc, const Pen& pen) {
    GdiFlush(dc);
    if (!dc || !pen) return {};
    Pen old = dc->state.pen;
    dc->state.pen = pen;
    return old;
}
Brush SelectObject(DeviceContext* dc, const Brush& brush) {
    GdiFlush(dc);
    if (!dc || !brush) return {};
    Brush old = dc->state.brush;
    dc->state.brush = brush;
    return old;
}
Font SelectObject(DeviceContext* dc, const Font& font) {
    GdiFlush(dc);
    if (!dc || !font) return {};
    Font old = dc->state.font;
    dc->state.font = font;
    return old;
}
namespace {
void EndObjectLife(std::uint32_t id) {
    if (id > kStockFont) gLiveObjects.fetch_sub(1);
}
}  // namespace
void DeleteObject(const Pen& pen) { EndObjectLife(pen.id); }
void DeleteObject(const Brush& brush) { EndObjectLife(brush.id); }
void DeleteObject(const Font& font) { EndObjectLife(font.id); }
int LiveDrawingObjects() { return gLiveObjects.load(); }

BkMode SetBkMode(DeviceContext* dc, BkMode mode) {
    GdiFlush(dc);
    if (!dc) return BkMode::Opaque;
    const BkMode old = dc->state.bkMode;
    dc->state.bkMode = mode;
    return old;
}
ColorRef SetTextColor(DeviceContext* dc, ColorRef color) {
    GdiFlush(dc);
    if (!dc) return 0;
    const ColorRef old = dc->state.textColor;
    dc->state.textColor = color;
    return old;
}
ColorRef SetBkColor(DeviceContext* dc, ColorRef color) {
    GdiFlush(dc);
    if (!dc) return 0;
    const ColorRef old = dc->state.bkColor;
    dc->state.bkColor = color;
    return old;
}

// ------------------------------------------------------------------ drawing

void GdiFlush(DeviceContext* dc) {
    if (!dc || dc->batchSize == 0) return;
    const std::size_t n = dc->batchSize;
    // Emptied before the canvas is called, so a flush of the same context from inside that call
    // finds nothing to send. LineTo and FillRect write at this index and flush on reaching the
    // capacity, so it must be back at zero before the next one is kept. Without a canvas the kept
    // calls are dropped.
    dc->batchSize = 0;
    // The lines were kept under the pen still selected: selecting another
    // flushes first.
    if (dc->canvas) dc->canvas->LinesAndFills(std::span<const LineOrFill>(dc->batch.data(), n), dc->state, dc->batchBrush);
}
// Unlike the calls around it, this one does not flush: it only tells the backend to hold back
// showing, and kept lines may go on waiting.
void HoldShows(DeviceContext* dc) {
    if (Backend* b = PlatformBackend(); b && dc) b->HoldShows(dc);
}
void ShowDrawn(DeviceContext* dc) {
    // Sends the kept lines and fills first, so they belong to the burst that is now shown.
    GdiFlush(dc);
    if (Backend* b = PlatformBackend(); b && dc) b->ShowDrawn(dc);
}
// Plays a batch back one call at a time in its original order, so a fill made after a line still
// covers it. All fills share one brush, because FillRect sends the batch before it takes another.
void Canvas::LinesAndFills(std::span<const LineOrFill> calls, const DrawState& state, const Brush& brush) {
    // A copy of its own, because the position is set anew for each line while the caller's state
    // is const.
    DrawState s = state;
    for (const LineOrFill& c : calls) {
        if (c.fill) {
            if (brush) FillRect(c.r, brush);
        } else {
            // The state passed in holds the position after the last call of the whole batch, not
            // after this line. For a line from (10, 10) to (50, 10) the position is therefore set
            // to (50, 10).
            s.position = {c.r.right, c.r.bottom};  // as LineTo leaves it
            Line({c.r.left, c.r.top}, {c.r.right, c.r.bottom}, s);
        }
    }
}
void Ellipse(DeviceContext* dc, int left, int top, int right, int bottom) {
    GdiFlush(dc);
    if (dc && dc->canvas) dc->canvas->Ellipse({left, top, right, bottom}, dc->state);
}
void Rectangle(DeviceContext* dc, int left, int top, int right, int bottom) {
    GdiFlush(dc);
    if (dc && dc->canvas) dc->canvas->Rectangle({left, top, right, bottom}, dc->state);
}
void Polygon(DeviceContext* dc, std::span<const Point> points) {
    GdiFlush(dc);
    if (dc && dc->canvas && points.size() >= 2) dc->canvas->Polygon(points, dc->state);
}
void ExtTextOut(DeviceContext* dc, int x, int y, std::u16string_view text) {
    GdiFlush(dc);
    if (!dc || !dc->canvas) return;
    dc->canvas->Text({x, y}, text, dc->state);
    if (dc->window && gKeepDrawnTexts.load(std::memory_order_relaxed)) KeepText(dc->window, x, y, text);
}
void ExtTextOut(DeviceContext* dc, int x, int y, std::string_view utf8) {
    // The converted string is a temporary that lives until the end of this statement, so the view
    // stays valid for the whole call. The explicit view type selects the UTF-16 overload.
    ExtTextOut(dc, x, y, std::u16string_view(Utf16(utf8)));
}
Size GetTextExtent(DeviceContext* dc, std::u16string_view text) {
    GdiFlush(dc);
    if (!dc || !dc->canvas) return {};
    return dc->canvas->TextExtent(text, dc->state.font);
}
void StretchBlt(DeviceContext* dc, int x, int y, int width, int height, const Bitmap& bitmap, int srcX,
                int srcY, int srcWidth, int srcHeight) {
    GdiFlush(dc);
    if (!dc || !dc->canvas || !bitmap) return;
    // The canvas takes edges rather than sizes: x 5 with width 10 becomes left 5 and right 15, the
    // right edge exclusive.
    dc->canvas->StretchBlt({x, y, x + width, y + height}, bitmap, {srcX, srcY, srcX + srcWidth, srcY + srcHeight});
}

Bitmap DecodeBitmap(BmpBytes& bmpFile, std::uint64_t maxPixels) {
    Backend* b = PlatformBackend();
    if (!b || TakeFault(FaultKind::DecodeBitmap)) return nullptr;
    return b->DecodeBitmap(bmpFile, maxPixels);
}
Bitmap DecodeBitmap(std::span<const std::uint8_t> bmpFile, std::uint64_t maxPixels) {
    MemoryBmpBytes bytes(bmpFile);
    return DecodeBitmap(bytes, maxPixels);
}
WindowHandle CreateMemorySurface(int width, int height) {
    Backend* b = PlatformBackend();
    return b && width > 0 && height > 0 ? b->CreateMemorySurface(width, height) : nullptr;
}
void DestroyMemorySurface(WindowHandle surface) {
    if (Backend* b = PlatformBackend(); b && surface) b->DestroyMemorySurface(surface);
}
bool ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color) {
    Backend* b = PlatformBackend();
    return b && surface && b->ReadSurfacePixel(surface, x, y, color);
}

Size BitmapSize(const Bitmap& bitmap) {
    if (!bitmap) return {};
    return {bitmap->width, bitmap->height};
}

// ------------------------------------------------------------------- timers

void SetTimer(WindowHandle window, int timerId, int milliseconds) {
    if (Backend* b = PlatformBackend(); b && window) b->SetTimer(window, timerId, milliseconds);
}
void KillTimer(WindowHandle window, int timerId) {
    if (Backend* b = PlatformBackend(); b && window) b->KillTimer(window, timerId);
}

// -------------------------------------------------------- command bar, menu

namespace {
// The program's single table of command-bar buttons, not kept per window. states[i] belongs to
// buttons[i], so the two vectors must change together and only under the lock. The buttons are
// copied, but their tool tips are views, so the text behind those must outlive the table.
struct ButtonTable {
    std::mutex lock;
    std::vector<CommandButton> buttons;
    std::vector<std::uint8_t> states;
};
ButtonTable& Buttons() {
    static ButtonTable table;
    return table;
}
}  // namespace

bool CreateCommandBar(WindowHandle window, const CommandBarShape& shape) {
    Backend* b = PlatformBackend();
    if (!b || !window) return false;
    {
        ButtonTable& t = Buttons();
        std::lock_guard guard(t.lock);
        t.buttons.assign(shape.buttons.begin(), shape.buttons.end());
        // Separators get a state too, which is never looked up, just to keep the indices of both
        // vectors in step. The table is filled before the backend builds the bar, so button states
        // can already be read while it does so.
        t.states.assign(t.buttons.size(), kButtonEnabled);
    }
    return b->CreateCommandBar(window, shape);
}
void DestroyCommandBar(WindowHandle window) {
    if (Backend* b = PlatformBackend(); b && window) b->DestroyCommandBar(window);
    ButtonTable& t = Buttons();
    std::lock_guard guard(t.lock);
    t.buttons.clear();
    t.states.clear();
}
// Sets the state of each button with this command, then tells the backend once, after the lock is
// released. A command that no button has changes nothing and is not reported.
void SetCommandButtonState(int command, std::uint8_t state) {
    bool known = false;
    {
        ButtonTable& t = Buttons();
        std::lock_guard guard(t.lock);
        for (std::size_t i = 0; i < t.buttons.size(); ++i) {
            // Separators are skipped because their command defaults to 0, and a request for
            // command 0 would otherwise match them.
            if (t.buttons[i].style != CommandButtonStyle::Separator && t.buttons[i].command == command) {
                t.states[i] = state;
                known = true;
            }
        }
    }
    if (Backend* b = PlatformBackend(); b && known) b->CommandButtonStateChanged(command, state);
}
std::uint8_t GetCommandButtonState(int command) {
    ButtonTable& t = Buttons();
    std::lock_guard guard(t.lock);
    for (std::size_t i = 0; i < t.buttons.size(); ++i) {
        if (t.buttons[i].style != CommandButtonStyle::Separator && t.buttons[i].command == command) return t.states[i];
    }
    // An unknown command reads as no bits set, which is the same as a greyed, unchecked button.
    return 0;
}
bool PressCommandButton(int command) {
    std::uint8_t newState = 0;
    {
        ButtonTable& t = Buttons();
        std::lock_guard guard(t.lock);
        std::size_t i = 0;
        for (; i < t.buttons.size(); ++i) {
            if (t.buttons[i].style != CommandButtonStyle::Separator && t.buttons[i].command == command) break;
        }
        if (i == t.buttons.size()) return false;
        // Greyed (indeterminate or not enabled) buttons take no press.
        if ((t.states[i] & kButtonEnabled) == 0 || (t.states[i] & kButtonIndeterminate) != 0) return false;
        // Flips only the checked bit: an enabled button goes from 0x04 to 0x05, and back to 0x04
        // at the next press.
        if (t.buttons[i].style == CommandButtonStyle::Check) t.states[i] ^= kButtonChecked;
        newState = t.states[i];
    }
    Backend* b = PlatformBackend();
    if (!b) return false;
    // Both calls run without the table lock, since the command's handler may well read or set
    // button states. The new state is reported before the command is sent, so the handler already
    // finds the check mark flipped.
    b->CommandButtonStateChanged(command, newState);
    if (WindowHandle main = b->MainWindow()) b->SendMessage(main, CommandMessage(command));
    return true;
}

bool CreateMenuBar(WindowHandle window, const MenuBarShape& shape) {
    Backend* b = PlatformBackend();
    return b && window && b->CreateMenuBar(window, shape);
}
void NotifyIconAdd(WindowHandle window) {
    if (Backend* b = PlatformBackend(); b && window) b->NotifyIconAdd(window);
}
void NotifyIconDelete(WindowHandle window) {
    if (Backend* b = PlatformBackend(); b && window) b->NotifyIconDelete(window);
}

// ------------------------------------------------------------------ dialogs

namespace {
const char* ButtonName(MessageBoxResult r) {
    switch (r) {
        case MessageBoxResult::Ok: return "ok";
        case MessageBoxResult::Cancel: return "cancel";
        case MessageBoxResult::Yes: return "yes";
        case MessageBoxResult::No: return "no";
    }
    return "ok";
}
}  // namespace

MessageBoxResult MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                            MessageBoxButtons buttons) {
    const bool yesNo = buttons == MessageBoxButtons::YesNo;
    // A forced failure answers as if the box had been closed: No for a question, OK otherwise. It
    // is tested before the scripted mode, so it also works there and leaves the queued answers
    // alone.
    if (TakeFault(FaultKind::MessageBox)) return yesNo ? MessageBoxResult::No : MessageBoxResult::Ok;
    bool scripted = false;
    std::optional<ScriptedAnswer> answer;
    {
        std::lock_guard guard(ScriptedModeLock());
        ScriptedMode& mode = Scripted();
        scripted = mode.enabled;
        if (scripted && !mode.messageAnswers.empty()) {
            // An answer is taken for each scripted box, even one with only an OK button, where it
            // has no effect. With a single No queued, an OK box followed by a question uses up the
            // No, and the question then gets the default Yes.
            answer = mode.messageAnswers.front();
            mode.messageAnswers.pop_front();
        }
    }
    if (scripted) {
        MessageBoxResult result = yesNo ? MessageBoxResult::Yes : MessageBoxResult::Ok;
        if (answer && yesNo) {
            const auto k = answer->kind;
            // Only No and Cancel count as a refusal; other kinds of answer, like an empty queue,
            // give Yes.
            result = (k == ScriptedAnswer::Kind::No || k == ScriptedAnswer::Kind::Cancel) ? MessageBoxResult::No
                                                                                        : MessageBoxResult::Yes;
        }
        LogPlatformEvent("message " + Utf8(caption) + ": " + Utf8(text));
        LogPlatformEvent(std::string("answer ") + ButtonName(result));
        return result;
    }
    Backend* b = PlatformBackend();
    if (!b) return yesNo ? MessageBoxResult::No : MessageBoxResult::Ok;
    return b->MessageBox(owner, text, caption, buttons);
}
MessageBoxResult MessageBox(WindowHandle owner, std::string_view utf8Text, std::string_view utf8Caption,
                            MessageBoxButtons buttons) {
    return MessageBox(owner, std::u16string_view(Utf16(utf8Text)), std::u16string_view(Utf16(utf8Caption)), buttons);
}
MessageBoxResult MessageBox(WindowHandle owner, std::u16string_view text, std::string_view utf8Caption,
                            MessageBoxButtons buttons) {
    return MessageBox(owner, text, std::u16string_view(Utf16(utf8Caption)), buttons);
}

bool GetOpenFileName(WindowHandle owner, const OpenFileRequest& request, std::string& path) {
    if (TakeFault(FaultKind::OpenFileDialog)) return false;
    bool scripted = false;
    std::optional<std::string> answer;
    {
        std::lock_guard guard(ScriptedModeLock());
        ScriptedMode& mode = Scripted();
        scripted = mode.enabled;
        if (scripted && !mode.fileAnswers.empty()) {
            answer = mode.fileAnswers.front();
            mode.fileAnswers.pop_front();
        }
    }
    if (scripted) {
        LogPlatformEvent("file-dialog " + Utf8(request.filterName));
        // An empty queue means that the user cancelled, and `path` stays as it was. Message boxes
        // differ here: without a queued answer they agree.
        if (!answer) return false;
        path = *answer;
        return true;
    }
    Backend* b = PlatformBackend();
    return b && b->GetOpenFileName(owner, request, path);
}

int DialogBox(int templateId, WindowHandle owner, DialogProc proc) {
    Backend* b = PlatformBackend();
    if (!b || TakeFault(FaultKind::DialogBox)) return -1;
    // Logged before and after the modal call, so a dialog opened from within another shows up as a
    // nested pair. A call turned away above leaves no trace in the log.
    LogPlatformEvent("dialog-open " + std::to_string(templateId));
    const int result = b->DialogBox(templateId, owner, std::move(proc));
    LogPlatformEvent("dialog-close " + std::to_string(templateId) + " " + std::to_string(result));
    return result;
}
void EndDialog(WindowHandle dialog, int result) {
    if (Backend* b = PlatformBackend(); b && dialog) b->EndDialog(dialog, result);
}
void SHInitDialog(WindowHandle dialog) {
    if (Backend* b = PlatformBackend(); b && dialog) b->SHInitDialog(dialog);
}
int DialogTemplateId(WindowHandle dialog) { return dialog ? dialog->templateId : 0; }

// Tells whether a control of this kind supports an operation. List and combo operations belong to
// one kind each, while focus and caret are accepted for every kind.
bool Backend::ControlTakes(ControlKind kind, ControlOp op) {
    switch (op) {
        case ControlOp::ListAdd:
        case ControlOp::ListInsert:
        case ControlOp::ListReset:
        case ControlOp::ListCount:
        case ControlOp::ListText:
        case ControlOp::ListGetSel:
        case ControlOp::ListSetSel: return kind == ControlKind::ListBox;
        case ControlOp::ComboAdd:
        case ControlOp::ComboCount:
        case ControlOp::ComboText:
        case ControlOp::ComboGetSel:
        case ControlOp::ComboSetSel: return kind == ControlKind::DropDownList;
        case ControlOp::SetCheck:
        case ControlOp::GetCheck: return kind == ControlKind::CheckBox;
        case ControlOp::GetText:
            // A drop-down list can have its text read but not set, so it is accepted here, before
            // the case falls through to the kinds that allow both.
            if (kind == ControlKind::DropDownList) return true;
            [[fallthrough]];
        case ControlOp::SetText:
            return kind == ControlKind::Static || kind == ControlKind::Edit || kind == ControlKind::CheckBox ||
                   kind == ControlKind::Button || kind == ControlKind::DefaultButton;
        case ControlOp::Focus:
        case ControlOp::Caret: return true;
    }
    return false;
}

namespace {
// The common path of the control helpers below. Without a backend or dialog it returns a default
// result, and the helpers read their value or text from that.
Backend::ControlResult Control(WindowHandle dialog, Backend::ControlOp op, int id, int index = 0,
                               std::u16string_view text = {}) {
    Backend* b = PlatformBackend();
    if (!b || !dialog) return {};
    return b->Control(dialog, {op, id, index, text});
}
using Op = Backend::ControlOp;
}  // namespace

int ListAddString(WindowHandle d, int id, std::u16string_view text) { return Control(d, Op::ListAdd, id, 0, text).value; }
int ListInsertString(WindowHandle d, int id, int index, std::u16string_view text) {
    return Control(d, Op::ListInsert, id, index, text).value;
}
void ListResetContent(WindowHandle d, int id) { Control(d, Op::ListReset, id); }
int ListGetCount(WindowHandle d, int id) {
    const int n = Control(d, Op::ListCount, id).value;
    // A negative value stands for a failed request; as a count it becomes 0, so a loop over the
    // entries simply does not run.
    return n < 0 ? 0 : n;
}
std::u16string ListGetText(WindowHandle d, int id, int index) { return Control(d, Op::ListText, id, index).text; }
int ListGetCurSel(WindowHandle d, int id) { return Control(d, Op::ListGetSel, id).value; }
void ListSetCurSel(WindowHandle d, int id, int index) { Control(d, Op::ListSetSel, id, index); }
int ComboAddString(WindowHandle d, int id, std::u16string_view text) { return Control(d, Op::ComboAdd, id, 0, text).value; }
int ComboGetCount(WindowHandle d, int id) {
    const int n = Control(d, Op::ComboCount, id).value;
    return n < 0 ? 0 : n;
}
std::u16string ComboGetText(WindowHandle d, int id, int index) { return Control(d, Op::ComboText, id, index).text; }
int ComboGetCurSel(WindowHandle d, int id) { return Control(d, Op::ComboGetSel, id).value; }
void ComboSetCurSel(WindowHandle d, int id, int index) { Control(d, Op::ComboSetSel, id, index); }

int ComboFindStringExact(WindowHandle d, int id, int startAfter, std::u16string_view text) {
    const int n = ComboGetCount(d, id);
    if (n <= 0) return -1;
    // The search starts just after startAfter and wraps, so that entry is tried last. With 4
    // entries and startAfter 1 the order is 2, 3, 0, 1. With startAfter 3, first is 4 and the
    // remainder below brings it back to 0. A value out of range starts at 0.
    const int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        if (EqualIgnoringAsciiCase(ComboGetText(d, id, i), text)) return i;
    }
    return -1;
}

// The check state travels in the index field of the request, as 1 or 0.
void CheckDlgButton(WindowHandle d, int id, bool checked) { Control(d, Op::SetCheck, id, checked ? 1 : 0); }
bool IsDlgButtonChecked(WindowHandle d, int id) { return Control(d, Op::GetCheck, id).value == 1; }
void SetDlgItemText(WindowHandle d, int id, std::u16string_view text) { Control(d, Op::SetText, id, 0, text); }
std::u16string GetDlgItemText(WindowHandle d, int id, std::size_t maxChars) {
    std::u16string text = Control(d, Op::GetText, id).text;
    if (text.size() > maxChars) text.resize(maxChars);
    return text;
}
void SetFocus(WindowHandle d, int id) { Control(d, Op::Focus, id); }
// The pixel position travels in the index field and y is ignored. The id is 0 because the call
// names no control: it is meant for the edit box that has the focus.
void SetCaretPos(WindowHandle d, int x, int) { Control(d, Op::Caret, 0, x); }

// ------------------------------------------------------------------- clock

LocalTime GetLocalTime() {
    std::lock_guard guard(gClockLock);
    switch (gClockMode) {
        case ClockMode::Frozen: return gFrozen;
        // Added to the running system clock, so a set clock keeps moving.
        case ClockMode::Offset: return FromTimePoint(std::chrono::system_clock::now() + gClockOffset);
        case ClockMode::System: break;
    }
    return FromTimePoint(std::chrono::system_clock::now());
}
void SetLocalClock(const LocalTime& now) {
    const auto target = ToTimePoint(now);
    std::lock_guard guard(gClockLock);
    // Stores the distance to the real clock rather than the time itself. Setting 12:00 when it is
    // really 10:00 keeps two hours, and five minutes later GetLocalTime gives 12:05.
    gClockOffset = std::chrono::duration_cast<std::chrono::milliseconds>(target - std::chrono::system_clock::now());
    gClockMode = ClockMode::Offset;
}
void FreezeLocalClock(const LocalTime& now) {
    std::lock_guard guard(gClockLock);
    gFrozen = FromTimePoint(ToTimePoint(now));  // normalised, with its day of the week
    gClockMode = ClockMode::Frozen;
}
void ResetLocalClock() {
    std::lock_guard guard(gClockLock);
    gClockMode = ClockMode::System;
    gClockOffset = {};
}

// ------------------------------------------------------------ system state

BatteryStatus ReadBattery() {
    {
        std::lock_guard guard(gSystemLock);
        if (gBatteryOverride) return *gBatteryOverride;
    }
    BatteryStatus status;
    std::error_code ec;
    const std::filesystem::path base("/sys/class/power_supply");
    // With the error code passed in, a machine without this directory gives an empty loop instead
    // of an exception, and the battery is reported as absent.
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        std::ifstream type(entry.path() / "type");
        std::string kind;
        if (!(type >> kind) || kind != "Battery") continue;
        status.present = true;
        std::ifstream capacity(entry.path() / "capacity");
        int percent = -1;
        // A battery without a readable charge in 0..100 still counts as present, and the search
        // goes on to the next one. If none gives a charge, the percentage stays at the unknown
        // value.
        if (capacity >> percent && percent >= 0 && percent <= 100) {
            status.percent = percent;
            return status;
        }
    }
    return status;
}

int BatteryPercent() { return ReadBattery().percent; }

std::uint64_t FreeMemoryBytes() {
    {
        std::lock_guard guard(gSystemLock);
        if (gMemoryOverride != 0) return gMemoryOverride;
    }
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    std::string unit;
    // Reads a name, a number and a unit at a time, and stops at the first entry that does not fit
    // this form. The kernel gives the figure in kB, so 2048 becomes 2097152 bytes. If the entry is
    // not found the result is 0.
    while (meminfo >> key >> kb >> unit) {
        if (key == "MemAvailable:") return kb * 1024;
    }
    return 0;
}

// Replaces both overrides at once: a caller that wants to change only one has to pass the other
// again.
void SetSystemStateForTests(std::optional<BatteryStatus> battery, std::uint64_t freeMemoryBytes) {
    std::lock_guard guard(gSystemLock);
    gBatteryOverride = battery;
    gMemoryOverride = freeMemoryBytes;
}

namespace {
// Returns with the lock released, which its callers need: they go on to LogPlatformEvent, and that
// takes the same lock.
bool ScriptedModeOn() {
    std::lock_guard guard(ScriptedModeLock());
    return Scripted().enabled;
}
}  // namespace

void PlaySound(const std::string& hostPath) {
    if (ScriptedModeOn()) {
        // Only the file name is logged, so the line does not depend on the folder the sounds are
        // in.
        LogPlatformEvent("sound " + std::filesystem::path(hostPath).filename().string());
        return;
    }
    if (Backend* b = PlatformBackend()) b->PlaySound(hostPath);
}
void MessageBeep() {
    if (ScriptedModeOn()) {
        LogPlatformEvent("beep");
        return;
    }
    if (Backend* b = PlatformBackend()) b->MessageBeep();
}
bool LaunchProgram(const std::string& hostPath) {
    // Tested before the scripted mode, so a script can also play through a failed launch; such a
    // call is not logged.
    if (TakeFault(FaultKind::Launch)) return false;
    if (ScriptedModeOn()) {
        // Headless runs only say what would have been started.
        LogPlatformEvent("launch " + hostPath);
        return true;
    }
    Backend* b = PlatformBackend();
    return b && b->LaunchProgram(hostPath);
}

void SetStorageRoot(const std::string& hostPath) {
    std::lock_guard guard(gSystemLock);
    gStorageRoot = hostPath;
}
// Falls back in steps: the root that was set, then a non-empty HOME, then "/". The result is
// therefore never empty.
std::string StorageRoot() {
    std::lock_guard guard(gSystemLock);
    if (!gStorageRoot.empty()) return gStorageRoot;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink does not end the text with a zero byte, so the string below is built from the
    // returned length. A failure gives -1 and leads to an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

void Sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
