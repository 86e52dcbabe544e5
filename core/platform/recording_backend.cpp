/*
 * Implements a platform backend that keeps windows, dialogs and surfaces as plain records and
 * turns what is done to them into text and flags. Each one is a RecWindow held in windows_, and
 * calls that take a handle mostly resolve it through Find, giving up quietly when it is unknown.
 * Drawing goes from a DeviceContext to the window's canvas, which appends lines, while
 * backend-wide happenings go through Log into events_. Nothing runs by itself: posted messages,
 * paints and timers reach a window procedure when RunPosted, PaintPending or FireTimer is called.
 * Procedures and dialog drivers are called with lock_ released, so they may call back into the
 * backend.
 */
#include "core/platform/recording_backend.h"

#include <algorithm>
#include <cstdio>

#include "core/cp949.h"
#include "core/bmp_header.h"
#include "core/platform/dialog_template.h"

namespace {

std::string Hex(ColorRef c) {
    char buffer[16];
    // Eight digits are padded with zeros, so 0xFF becomes "0x000000FF" and lines can be compared
    // as exact strings.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(c));
    return buffer;
}
std::string PenText(const Pen& p) {
    // A null pen draws no outline, so its width and colour are left out and cannot make two
    // equivalent drawings differ.
    if (p.style == PenStyle::Null) return "pen=null";
    return "pen=" + std::to_string(p.width) + "/" + Hex(p.color);
}
std::string BrushText(const Brush& b) { return b.hollow ? "brush=hollow" : "brush=" + Hex(b.color); }
std::string RectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Turns each call into one line holding just the parts of the draw state that affect it; no pixels
// are kept. Every DeviceContext of a window points at the same canvas, so lines from BeginPaint
// and GetDC contexts mix in the order they were drawn.
class RecordingCanvas : public Canvas {
public:
    void Line(Point from, Point to, const DrawState& s) override {
        Add("LineTo " + std::to_string(from.x) + "," + std::to_string(from.y) + " -> " + std::to_string(to.x) +
            "," + std::to_string(to.y) + " " + PenText(s.pen));
    }
    void Ellipse(const Rect& r, const DrawState& s) override {
        Add("Ellipse " + RectText(r) + " " + PenText(s.pen) + " " + BrushText(s.brush));
    }
    void Rectangle(const Rect& r, const DrawState& s) override {
        Add("Rectangle " + RectText(r) + " " + PenText(s.pen) + " " + BrushText(s.brush));
    }
    void Polygon(std::span<const Point> points, const DrawState& s) override {
        std::string line = "Polygon";
        for (const Point& p : points) {
            line += ' ';
            line += std::to_string(p.x);
            line += ',';
            line += std::to_string(p.y);
        }
        Add(line + " " + PenText(s.pen) + " " + BrushText(s.brush));
    }
    void FillRect(const Rect& r, const Brush& b) override { Add("FillRect " + RectText(r) + " " + BrushText(b)); }
    void Text(Point p, std::u16string_view text, const DrawState& s) override {
        std::string line = "ExtTextOut " + std::to_string(p.x) + "," + std::to_string(p.y) + " \"" + Utf8FromUtf16(text) +
                           "\" color=" + Hex(s.textColor);
        // The background colour is written only in opaque mode, since transparent text does not
        // use it.
        line += s.bkMode == BkMode::Transparent ? " bk=transparent" : " bk=opaque/" + Hex(s.bkColor);
        // The font height appears only when it differs from 12, so text at the usual size has no
        // font part.
        if (s.font.pixelHeight != 12) line += " font=" + std::to_string(s.font.pixelHeight);
        Add(line);
    }
    Size TextExtent(std::u16string_view text, const Font& font) override {
        // A narrow character half the em wide, a wide one the em.
        int width = 0;
        // Counts UTF-16 units, not characters: at height 12, two ASCII letters and one Hangul
        // syllable give 6 + 6 + 12 = 24, and a surrogate pair counts as two wide units. The
        // halving is integer division, so at height 15 a narrow unit is 7 wide.
        for (char16_t c : text) width += c < 0x80 ? font.pixelHeight / 2 : font.pixelHeight;
        return {width, font.pixelHeight + 2};
    }
    // The bitmap itself is not recorded, so two different bitmaps drawn with the same rectangles
    // give identical lines.
    void StretchBlt(const Rect& dst, const Bitmap&, const Rect& src) override {
        Add("StretchBlt " + RectText(dst) + " <- " + RectText(src));
    }

    void Add(std::string line) {
        // The canvas has its own lock, separate from the backend's lock_, and the readers Drawing
        // and TakeDrawing take this same one.
        std::lock_guard guard(lock);
        lines.push_back(std::move(line));
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// The state behind one dialog control, created from the template in DialogBox and read and changed
// by Control. The selection is either -1 or a valid index into items; each operation that changes
// items or selection has to keep it so, because GetText indexes with it directly.
struct ControlState {
    ControlKind kind = ControlKind::Static;
    std::u16string text;
    std::vector<std::u16string> items;
    int selection = -1;
    bool noSelection = false;  // a list box that shows no selection keeps none
    bool checked = false;
};

}  // namespace

// One record type serves three uses: a main window uses proc, a dialog has isDialog set and uses
// dialogProc, and a memory surface has neither procedure.
struct RecordingBackend::RecWindow : Window {
    WindowProc proc;
    DialogProc dialogProc;
    int width = kHandheldClientWidth;
    int height = kHandheldClientHeight + kSoftKeyBarHeight;
    bool invalid = false;
    bool erase = false;
    // Counts requests and is not reset by painting: three InvalidateRect calls before one paint
    // add 3 here but cause a single paint.
    int invalidations = 0;
    RecordingCanvas canvas;
    std::map<int, int> timers;  // id -> ms
    DeviceContext paintDc;
    // Owns the contexts handed out by GetDC until ReleaseDC; paintDc is a member and is never in
    // this list.
    std::vector<std::unique_ptr<DeviceContext>> dcs;
    // Set by EndDialog while DialogBox may still be running; destroyed follows only when DialogBox
    // is about to return.
    bool ended = false;
    int result = -1;
    bool fullScreen = false;
    std::map<int, ControlState> controls;
    // A closed window is flagged and not removed from windows_, so its handle still resolves and
    // its drawing can be read afterwards.
    bool destroyed = false;
};

RecordingBackend::RecordingBackend() {
    SetPlatformBackend(this);
    std::lock_guard guard(ScriptedModeLock());
    ScriptedMode& mode = Scripted();
    mode.enabled = true;
    // Answers left in the shared queues by earlier use are dropped, so they cannot be taken for
    // answers queued through this backend.
    mode.messageAnswers.clear();
    mode.fileAnswers.clear();
    mode.log = [this](const std::string& line) { Log(line); };
}

RecordingBackend::~RecordingBackend() {
    {
        std::lock_guard guard(ScriptedModeLock());
        ScriptedMode& mode = Scripted();
        mode.enabled = false;
        mode.messageAnswers.clear();
        mode.fileAnswers.clear();
        // The log function captures this object, so it must be cleared before the object goes
        // away.
        mode.log = nullptr;
    }
    // Uninstalls only itself: if another backend has been installed since, that one stays.
    if (PlatformBackend() == this) SetPlatformBackend(nullptr);
}

void RecordingBackend::Log(const std::string& line) {
    std::lock_guard guard(lock_);
    events_.push_back(line);
}

// Compares addresses without dereferencing the handle, so null or a foreign handle gives nullptr.
// Destroyed windows are still found, and callers that care must test the flag. The pointer stays
// valid after the lock is released because entries are not erased from windows_ and growing the
// vector does not move the windows themselves.
RecordingBackend::RecWindow* RecordingBackend::Find(WindowHandle window) const {
    std::lock_guard guard(lock_);
    for (const auto& w : windows_) {
        if (w.get() == window) return w.get();
    }
    return nullptr;
}

std::vector<std::string> RecordingBackend::Drawing(WindowHandle window) const {
    RecWindow* w = Find(window);
    if (!w) return {};
    std::lock_guard guard(w->canvas.lock);
    return w->canvas.lines;
}
std::vector<std::string> RecordingBackend::TakeDrawing(WindowHandle window) {
    RecWindow* w = Find(window);
    if (!w) return {};
    std::lock_guard guard(w->canvas.lock);
    std::vector<std::string> lines;
    // Swapping under the lock takes and clears in one step, so a line added at the same time lands
    // either in this result or in the next one.
    lines.swap(w->canvas.lines);
    return lines;
}
std::vector<std::string> RecordingBackend::Events() const {
    std::lock_guard guard(lock_);
    return events_;
}
void RecordingBackend::ClearEvents() {
    std::lock_guard guard(lock_);
    events_.clear();
}
void RecordingBackend::AnswerNextMessageBox(ScriptedAnswer::Kind kind) {
    // The answer queues belong to the shared scripted mode and not to this object, so they are
    // guarded by its lock instead of lock_.
    std::lock_guard guard(ScriptedModeLock());
    Scripted().messageAnswers.push_back({kind});
}
void RecordingBackend::AnswerNextFileDialog(std::optional<std::string> path) {
    std::lock_guard guard(ScriptedModeLock());
    Scripted().fileAnswers.push_back(std::move(path));
}

// Collects the windows first and sends the messages after releasing the lock. Sending does not
// clear the invalid flag; BeginPaint does, so a window whose procedure skips BeginPaint is still
// pending at the next call. Windows invalidated by these paints wait for the next call too, and
// are not counted.
int RecordingBackend::PaintPending() {
    std::vector<RecWindow*> pending;
    {
        std::lock_guard guard(lock_);
        for (const auto& w : windows_) {
            if (w->invalid && !w->destroyed) pending.push_back(w.get());
        }
    }
    for (RecWindow* w : pending) SendMessage(w, SimpleMessage(MessageKind::Paint));
    return static_cast<int>(pending.size());
}
int RecordingBackend::InvalidationCount(WindowHandle window) const {
    RecWindow* w = Find(window);
    return w ? w->invalidations : 0;
}
bool RecordingBackend::TimerRunning(WindowHandle window, int timerId) const {
    RecWindow* w = Find(window);
    std::lock_guard guard(lock_);
    return w && w->timers.count(timerId) != 0;
}
// Sends the message whether or not the timer was set; use TimerRunning to check that. The timer
// stays registered afterwards, as a repeating one would.
void RecordingBackend::FireTimer(WindowHandle window, int timerId) {
    Message m = SimpleMessage(MessageKind::Timer);
    m.timerId = timerId;
    SendMessage(window, m);
}
bool RecordingBackend::NotifyIconShown() const {
    std::lock_guard guard(lock_);
    return notifyIcon_;
}
bool RecordingBackend::CommandBarCreated() const {
    std::lock_guard guard(lock_);
    return commandBar_;
}
void RecordingBackend::SetMenuBarFails(bool fails) {
    std::lock_guard guard(lock_);
    menuBarFails_ = fails;
}
// Takes one message at a time and releases the lock before sending it. Messages that a handler
// posts are therefore run in this same call, after those already queued. Once quit is posted the
// loop stops and leaves the rest in the queue.
void RecordingBackend::RunPosted() {
    for (;;) {
        std::pair<WindowHandle, Message> next;
        {
            std::lock_guard guard(lock_);
            if (posted_.empty() || quit_) return;
            next = posted_.front();
            posted_.erase(posted_.begin());
        }
        SendMessage(next.first, next.second);
    }
}
bool RecordingBackend::QuitPosted() const {
    std::lock_guard guard(lock_);
    return quit_;
}
void RecordingBackend::SetDialogDriver(DialogDriver driver) {
    std::lock_guard guard(lock_);
    driver_ = std::move(driver);
}
void RecordingBackend::SendDialogCommand(WindowHandle dialog, int id, int notify) {
    SendDialogMessage(dialog, CommandMessage(id, notify));
}
void RecordingBackend::SendDialogMessage(WindowHandle dialog, const Message& message) {
    RecWindow* w = Find(dialog);
    // A dialog that has ended gets no further messages from here, so a driver may go on sending
    // commands after the one that closed it.
    if (!w || w->ended || !w->dialogProc) return;
    w->dialogProc(w, message);
}
bool RecordingBackend::DialogIsFullScreen(WindowHandle dialog) const {
    RecWindow* w = Find(dialog);
    return w && w->fullScreen;
}

// ------------------------------------------------------------------ windows

WindowHandle RecordingBackend::CreateMainWindow(const WindowShape& shape) {
    auto owned = std::make_unique<RecWindow>();
    RecWindow* w = owned.get();
    // The size and paint context are filled in before the Create message, because the procedure
    // may ask for them while handling it.
    w->proc = shape.proc;
    w->width = shape.clientWidth;
    w->height = shape.clientHeight;
    w->paintDc.canvas = &w->canvas;
    w->paintDc.window = w;
    {
        std::lock_guard guard(lock_);
        // The window is registered before Create is sent; otherwise Find would not know the handle
        // and calls the procedure makes on it would do nothing.
        windows_.push_back(std::move(owned));
        main_ = w;
    }
    if (w->proc) w->proc(w, SimpleMessage(MessageKind::Create));
    // The procedure may have destroyed the window during Create; the caller then gets null,
    // although the record stays in windows_.
    if (w->destroyed) return nullptr;
    return w;
}

// Does not wait for messages: it drains the queue and returns. The result is the exit code if quit
// was posted, or -1 if the queue simply ran empty.
int RecordingBackend::RunMessageLoop() {
    RunPosted();
    std::lock_guard guard(lock_);
    return quit_ ? exitCode_ : -1;
}
void RecordingBackend::PostQuitMessage(int exitCode) {
    std::lock_guard guard(lock_);
    quit_ = true;
    exitCode_ = exitCode;
}
void RecordingBackend::DestroyWindow(WindowHandle window) {
    RecWindow* w = Find(window);
    if (!w || w->destroyed) return;
    if (w->isDialog) {
        // Destroying a dialog only ends it with result 0; DialogBox marks it destroyed when it
        // returns.
        EndDialog(w, 0);
        return;
    }
    // Destroy is sent before the flag is set, because SendMessage drops messages to destroyed
    // windows and the procedure may still send some to itself here.
    if (w->proc) w->proc(w, SimpleMessage(MessageKind::Destroy));
    std::lock_guard guard(lock_);
    w->destroyed = true;
    w->timers.clear();
    if (main_ == w) main_ = nullptr;
}
std::intptr_t RecordingBackend::SendMessage(WindowHandle window, const Message& message) {
    RecWindow* w = Find(window);
    if (!w || w->destroyed) return 0;
    if (w->isDialog) {
        // A dialog procedure reports only whether it handled the message, so the result is 1 or 0;
        // a window procedure's own value is passed through below.
        if (w->dialogProc) return w->dialogProc(w, message) ? 1 : 0;
        return 0;
    }
    return w->proc ? w->proc(w, message) : DefWindowProc(w, message);
}
void RecordingBackend::PostMessage(WindowHandle window, const Message& message) {
    // The handle is not checked here. If the window is destroyed before delivery, SendMessage
    // drops the message then.
    std::lock_guard guard(lock_);
    posted_.emplace_back(window, message);
}
Rect RecordingBackend::GetClientRect(WindowHandle window) {
    RecWindow* w = Find(window);
    if (!w) return {};
    std::lock_guard guard(lock_);
    return {0, 0, w->width, w->height};
}
// Changes only the stored size; no message is sent and nothing is invalidated, so the caller must
// do that if the window should react.
void RecordingBackend::SetClientSize(WindowHandle window, int width, int height) {
    RecWindow* w = Find(window);
    if (!w) return;
    std::lock_guard guard(lock_);
    w->width = width;
    w->height = height;
}
void RecordingBackend::InvalidateRect(WindowHandle window, bool erase) {
    RecWindow* w = Find(window);
    if (!w) return;
    std::lock_guard guard(lock_);
    w->invalid = true;
    // An erase request holds until the next BeginPaint: erase followed by a call without erase
    // still erases.
    w->erase = w->erase || erase;
    ++w->invalidations;
}
void RecordingBackend::SetForegroundWindow(WindowHandle window) { Log("foreground " + std::string(window == main_ ? "main" : "dialog")); }
WindowHandle RecordingBackend::MainWindow() {
    std::lock_guard guard(lock_);
    return main_;
}

DeviceContext* RecordingBackend::BeginPaint(WindowHandle window, PaintStruct& paint) {
    RecWindow* w = Find(window);
    if (!w) return nullptr;
    bool erase = false;
    Rect client;
    {
        std::lock_guard guard(lock_);
        erase = w->erase;
        // The flags are cleared before any drawing, so an invalidation made during the paint
        // survives and leads to another one.
        w->invalid = false;
        w->erase = false;
        client = {0, 0, w->width, w->height};
    }
    paint.erased = erase;
    if (erase) w->canvas.Add("Erase " + RectText(client));
    // Each paint starts from the default state, so pens, brushes or fonts set during an earlier
    // paint do not carry over.
    w->paintDc.state = DefaultDrawState();
    return &w->paintDc;
}
void RecordingBackend::EndPaint(WindowHandle, DeviceContext*) {}
// The window keeps ownership and the caller gets a plain pointer, valid until ReleaseDC. Each call
// makes a new context with its own default state, so several can be open at once.
DeviceContext* RecordingBackend::GetDC(WindowHandle window) {
    RecWindow* w = Find(window);
    if (!w) return nullptr;
    auto dc = std::make_unique<DeviceContext>();
    dc->state = DefaultDrawState();
    dc->canvas = &w->canvas;
    dc->window = w;
    DeviceContext* raw = dc.get();
    std::lock_guard guard(lock_);
    w->dcs.push_back(std::move(dc));
    return raw;
}
void RecordingBackend::ReleaseDC(WindowHandle window, DeviceContext* dc) {
    RecWindow* w = Find(window);
    if (!w) return;
    std::lock_guard guard(lock_);
    // A pointer that is not in the list, such as one from BeginPaint, is ignored.
    auto it = std::find_if(w->dcs.begin(), w->dcs.end(), [dc](const auto& p) { return p.get() == dc; });
    if (it != w->dcs.end()) w->dcs.erase(it);
}

Bitmap RecordingBackend::DecodeBitmap(BmpBytes& bmp, std::uint64_t maxPixels) {
    // Only the size is kept, as the headers give it.
    const BmpInfo info = ReadBmpInfo(bmp);
    if (!info.valid) return nullptr;
    const std::int32_t width = info.width, height = info.height;
    // The product is formed in 64 bits, since 50000 x 50000 = 2,500,000,000 already exceeds a
    // signed 32-bit integer. A bitmap of exactly maxPixels is accepted.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) return nullptr;
    auto data = std::make_shared<BitmapData>();
    data->width = width;
    data->height = height;
    return data;
}

// A surface is a window without a procedure and does not become main_. Drawing on it is read with
// Drawing or TakeDrawing, like that of any window.
WindowHandle RecordingBackend::CreateMemorySurface(int width, int height) {
    auto owned = std::make_unique<RecWindow>();
    RecWindow* w = owned.get();
    w->width = width;
    w->height = height;
    w->paintDc.canvas = &w->canvas;
    w->paintDc.window = w;
    std::lock_guard guard(lock_);
    windows_.push_back(std::move(owned));
    return w;
}
void RecordingBackend::DestroyMemorySurface(WindowHandle surface) {
    if (RecWindow* w = Find(surface)) w->destroyed = true;
}
// No pixels exist to read, so this reports failure and leaves the colour argument untouched.
bool RecordingBackend::ReadSurfacePixel(WindowHandle, int, int, ColorRef&) { return false; }

void RecordingBackend::SetTimer(WindowHandle window, int timerId, int milliseconds) {
    RecWindow* w = Find(window);
    if (!w) return;
    std::lock_guard guard(lock_);
    // Only the interval is stored and no clock runs. Setting an id again replaces its interval.
    w->timers[timerId] = milliseconds;
}
void RecordingBackend::KillTimer(WindowHandle window, int timerId) {
    RecWindow* w = Find(window);
    if (!w) return;
    std::lock_guard guard(lock_);
    w->timers.erase(timerId);
}

bool RecordingBackend::CreateCommandBar(WindowHandle, const CommandBarShape& shape) {
    std::lock_guard guard(lock_);
    commandBar_ = true;
    // Each call replaces the previous description; DestroyCommandBar clears only the flag, so the
    // lines can still be read after it.
    commandBarLines_.clear();
    for (const CommandButton& b : shape.buttons) {
        // A button with a negative image index is listed as a separator too, whatever its style,
        // and its command is not shown.
        if (b.style == CommandButtonStyle::Separator || b.image < 0) {
            commandBarLines_.push_back("separator " + std::to_string(b.separatorWidth));
        } else {
            commandBarLines_.push_back(std::to_string(b.command) +
                                       (b.style == CommandButtonStyle::Check ? " check" : " button") + " image " +
                                       std::to_string(b.image));
        }
    }
    return true;
}
std::vector<std::string> RecordingBackend::CommandBarLines() const {
    std::lock_guard guard(lock_);
    return commandBarLines_;
}
std::vector<std::string> RecordingBackend::MenuBarLines() const {
    std::lock_guard guard(lock_);
    return menuBarLines_;
}
void RecordingBackend::DestroyCommandBar(WindowHandle) {
    std::lock_guard guard(lock_);
    commandBar_ = false;
}
void RecordingBackend::CommandButtonStateChanged(int command, std::uint8_t state) {
    Log("button " + std::to_string(command) + " state " + std::to_string(state));
}
namespace {
// Walks the menu depth first, adding two spaces per level. At indent "  ", a submenu "File"
// holding "Open" with command 101 gives "  File >" and then "    Open 101". Empty text is tested
// first, so such an item is a separator even if it has a submenu, which is then not listed.
void AddMenuLines(std::vector<std::string>& lines, std::span<const MenuItem> items, const std::string& indent) {
    for (const MenuItem& item : items) {
        if (item.text.empty()) {
            lines.push_back(indent + "-");
        } else if (!item.submenu.empty()) {
            lines.push_back(indent + Utf8FromUtf16(item.text) + " >");
            AddMenuLines(lines, item.submenu, indent + "  ");
        } else {
            lines.push_back(indent + Utf8FromUtf16(item.text) + " " + std::to_string(item.command));
        }
    }
}
}  // namespace

bool RecordingBackend::CreateMenuBar(WindowHandle, const MenuBarShape& shape) {
    std::lock_guard guard(lock_);
    menuBarLines_ = {"left [" + Utf8FromUtf16(shape.leftText) + "]"};
    AddMenuLines(menuBarLines_, shape.leftMenu, "  ");
    menuBarLines_.push_back("right [" + Utf8FromUtf16(shape.rightText) + "] " + std::to_string(shape.rightCommand));
    // The lines are recorded even when the call reports failure, so a test can see what was asked
    // for in both cases.
    return !menuBarFails_;
}
void RecordingBackend::NotifyIconAdd(WindowHandle) {
    std::lock_guard guard(lock_);
    notifyIcon_ = true;
}
void RecordingBackend::NotifyIconDelete(WindowHandle) {
    std::lock_guard guard(lock_);
    notifyIcon_ = false;
}

// Gives a fixed answer without consulting the queued ones: Yes for a Yes/No box and Ok for every
// other kind.
MessageBoxResult RecordingBackend::MessageBox(WindowHandle, std::u16string_view, std::u16string_view,
                                              MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::YesNo ? MessageBoxResult::Yes : MessageBoxResult::Ok;
}
bool RecordingBackend::GetOpenFileName(WindowHandle, const OpenFileRequest&, std::string&) { return false; }

// Runs the whole dialog before returning: InitDialog, then the driver, then the result. There is
// no message loop, so a dialog that neither of them ends returns -1, the same value as an unknown
// template.
int RecordingBackend::DialogBox(int templateId, WindowHandle, DialogProc proc) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return -1;
    auto owned = std::make_unique<RecWindow>();
    RecWindow* w = owned.get();
    w->isDialog = true;
    w->templateId = templateId;
    w->dialogProc = std::move(proc);
    const Rect frame = DialogUnitsToPixels(t->box, DialogBaseUnits{});
    w->width = frame.Width();
    w->height = frame.Height();
    w->paintDc.canvas = &w->canvas;
    w->paintDc.window = w;
    for (const ControlTemplate& c : t->controls) {
        // Controls with this id share it and would fall onto a single map entry, so they are left
        // out and Control cannot reach them.
        if (c.id == kStaticId) continue;
        ControlState& s = w->controls[c.id];
        s.kind = c.kind;
        s.text = std::u16string(c.text);
        s.noSelection = c.kind == ControlKind::ListBox && (c.style & kStyleNoSelection) != 0;
    }
    DialogDriver driver;
    {
        std::lock_guard guard(lock_);
        // Registered only after the controls are filled in, and before InitDialog, so the
        // procedure can read and set them through Control.
        windows_.push_back(std::move(owned));
        // The driver is copied so it can be called without the lock; it may then open a nested
        // dialog or install another driver while it runs.
        driver = driver_;
    }
    if (w->dialogProc) w->dialogProc(w, SimpleMessage(MessageKind::InitDialog));
    if (!w->ended && driver) driver(w, templateId);
    std::lock_guard guard(lock_);
    const int result = w->ended ? w->result : -1;
    w->destroyed = true;
    return result;
}
// Only marks the dialog, and DialogBox picks the result up later. The first call wins: ending with
// 1 and then with 0 returns 1.
void RecordingBackend::EndDialog(WindowHandle dialog, int result) {
    RecWindow* w = Find(dialog);
    if (!w || w->ended) return;
    w->ended = true;
    w->result = result;
}
void RecordingBackend::SHInitDialog(WindowHandle dialog) {
    RecWindow* w = Find(dialog);
    if (!w) return;
    std::lock_guard guard(lock_);
    w->fullScreen = true;
    if (main_) {
        // The main window's size is copied at this moment; later changes to it do not resize the
        // dialog.
        w->width = main_->width;
        w->height = main_->height;
    } else {
        w->width = kHandheldClientWidth;
        w->height = kHandheldClientHeight;
    }
}

// An unknown dialog, an unknown id or an operation that the control's kind does not take returns
// the default ControlResult and changes nothing.
Backend::ControlResult RecordingBackend::Control(WindowHandle dialog, const ControlCall& call) {
    RecWindow* w = Find(dialog);
    ControlResult r;
    if (!w) return r;
    std::lock_guard guard(lock_);
    // Handled before the lookup, so it has the same outcome for any id.
    if (call.op == ControlOp::Caret) return r;
    auto it = w->controls.find(call.id);
    if (it == w->controls.end() || !ControlTakes(it->second.kind, call.op)) return r;
    ControlState& c = it->second;
    // The count before the operation, which is why it is also the index of an item that ListAdd or
    // ComboAdd appends.
    const int n = static_cast<int>(c.items.size());
    // The value is the length in UTF-16 units, without a terminator.
    const auto read = [&r](const std::u16string& text) {
        r.text = text;
        r.value = static_cast<int>(text.size());
    };
    switch (call.op) {
        case ControlOp::ListAdd:
        case ControlOp::ComboAdd:
            c.items.emplace_back(call.text);
            r.value = n;
            break;
        case ControlOp::ListInsert: {
            // A negative index or one past the end appends: with 3 items, -1 and 7 both become 3,
            // while 3 itself is already the end.
            const int at = (call.index < 0 || call.index > n) ? n : call.index;
            c.items.insert(c.items.begin() + at, std::u16string(call.text));
            // Keeps the same item selected when one is inserted at or before it: selection 2
            // becomes 3 after an insert at 1 and stays 2 after one at 3. No selection, -1, is
            // below any position and stays.
            if (c.selection >= at) ++c.selection;
            r.value = at;
            break;
        }
        case ControlOp::ListReset:
            c.items.clear();
            c.selection = -1;
            r.value = 0;
            break;
        case ControlOp::ListCount:
        case ControlOp::ComboCount: r.value = n; break;
        case ControlOp::ListText:
        case ControlOp::ComboText:
            if (call.index >= 0 && call.index < n) read(c.items[static_cast<std::size_t>(call.index)]);
            break;
        case ControlOp::ListGetSel:
        case ControlOp::ComboGetSel: r.value = c.selection; break;
        case ControlOp::ListSetSel:
        case ControlOp::ComboSetSel:
            // An index out of range clears the selection, so -1 is the way to deselect. The value
            // returned is what was really stored, which for a noSelection list box is -1 every
            // time.
            c.selection = (call.index >= 0 && call.index < n && !c.noSelection) ? call.index : -1;
            r.value = c.selection;
            break;
        case ControlOp::SetCheck: c.checked = call.index != 0; break;
        case ControlOp::GetCheck: r.value = c.checked ? 1 : 0; break;
        case ControlOp::SetText: c.text = std::u16string(call.text); break;
        case ControlOp::GetText:
            if (c.kind != ControlKind::DropDownList) read(c.text);
            else read(c.selection >= 0 ? c.items[static_cast<std::size_t>(c.selection)] : std::u16string());
            break;
        case ControlOp::Focus:
        case ControlOp::Caret: break;
    }
    return r;
}

void RecordingBackend::PlaySound(const std::string& hostPath) { Log("sound " + hostPath); }
void RecordingBackend::MessageBeep() { Log("beep"); }
// Nothing is started; the log line is the only effect, and the caller is told that the launch
// succeeded.
bool RecordingBackend::LaunchProgram(const std::string& hostPath) {
    Log("launch " + hostPath);
    return true;
}
