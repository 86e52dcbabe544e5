// A backend without a screen, for tests and command-line tools: every drawing
// call becomes one text line (call, coordinates, colours, text), message
// boxes and file dialogs are answered from queues, dialogs are driven by a
// test function, and events (message boxes, sounds, launches, button states,
// dialogs) are logged as the scripted mode logs them.
//
// Drawing lines, one per call, with colours as 0x00BBGGRR:
//   LineTo 10,20 -> 30,40 pen=1/0x000000FF
//   Ellipse 1,2,7,8 pen=1/0x00000000 brush=0x0000FF00
//   Rectangle 1,2,7,8 pen=... brush=...
//   Polygon 1,2 3,4 5,6 pen=... brush=...
//   FillRect 0,0,240,268 brush=0x00FFFFFF
//   ExtTextOut 0,254 "text" color=0x00000000 bk=opaque/0x00FFFFFF | bk=transparent
//   StretchBlt 0,0,100,100 <- 0,0,50,50
//   Erase 0,0,240,268                      (a paint after InvalidateRect with erasing)
// Text cells measure 14 px high, 6 px per ASCII character and 12 px per other.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/backend.h"

class RecordingBackend : public Backend {
public:
    // Installs itself as the platform backend and turns the scripted answers
    // on, logging into events(); the destructor undoes both.
    RecordingBackend();
    ~RecordingBackend() override;
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;

    // ---- what tests read and steer
    std::vector<std::string> Drawing(WindowHandle window) const;   // lines drawn so far
    std::vector<std::string> TakeDrawing(WindowHandle window);    // and clears them
    std::vector<std::string> Events() const;
    void ClearEvents();
    void AnswerNextMessageBox(ScriptedAnswer::Kind kind);
    void AnswerNextFileDialog(std::optional<std::string> path);

    // Paints every window that has an invalidation pending; returns how many.
    int PaintPending();
    int InvalidationCount(WindowHandle window) const;  // requests since creation
    bool TimerRunning(WindowHandle window, int timerId) const;
    void FireTimer(WindowHandle window, int timerId);
    bool NotifyIconShown() const;
    bool CommandBarCreated() const;
    void SetMenuBarFails(bool fails);
    // What the window made its command bar and soft-key bar of, one line per
    // button ("40100 button image 0", "separator 5") and per menu entry
    // ("저장종료 40007", "-" for a separator, a submenu's entries indented).
    std::vector<std::string> CommandBarLines() const;
    std::vector<std::string> MenuBarLines() const;
    // Runs queued PostMessage messages; the message loop runs them too.
    void RunPosted();
    bool QuitPosted() const;

    // Called after a dialog's InitDialog on the dialog; it may call the
    // control helpers and SendDialogCommand. A dialog still open when it
    // returns ends with -1.
    using DialogDriver = std::function<void(WindowHandle dialog, int templateId)>;
    void SetDialogDriver(DialogDriver driver);
    // Sends a Command (control id, notification code) to the dialog's procedure.
    void SendDialogCommand(WindowHandle dialog, int id, int notify = kNotifyClicked);
    void SendDialogMessage(WindowHandle dialog, const Message& message);
    bool DialogIsFullScreen(WindowHandle dialog) const;

    // ---- Backend
    WindowHandle CreateMainWindow(const WindowShape& shape) override;
    int RunMessageLoop() override;
    void PostQuitMessage(int exitCode) override;
    void DestroyWindow(WindowHandle window) override;
    std::intptr_t SendMessage(WindowHandle window, const Message& message) override;
    void PostMessage(WindowHandle window, const Message& message) override;
    Rect GetClientRect(WindowHandle window) override;
    void SetClientSize(WindowHandle window, int width, int height) override;
    void InvalidateRect(WindowHandle window, bool erase) override;
    void SetForegroundWindow(WindowHandle window) override;
    WindowHandle MainWindow() override;
    DeviceContext* BeginPaint(WindowHandle window, PaintStruct& paint) override;
    void EndPaint(WindowHandle window, DeviceContext* dc) override;
    DeviceContext* GetDC(WindowHandle window) override;
    void ReleaseDC(WindowHandle window, DeviceContext* dc) override;
    Bitmap DecodeBitmap(BmpBytes& bmpFile, std::uint64_t maxPixels) override;
    WindowHandle CreateMemorySurface(int width, int height) override;
    void DestroyMemorySurface(WindowHandle surface) override;
    bool ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color) override;
    void SetTimer(WindowHandle window, int timerId, int milliseconds) override;
    void KillTimer(WindowHandle window, int timerId) override;
    bool CreateCommandBar(WindowHandle window, const CommandBarShape& shape) override;
    void DestroyCommandBar(WindowHandle window) override;
    void CommandButtonStateChanged(int command, std::uint8_t state) override;
    bool CreateMenuBar(WindowHandle window, const MenuBarShape& shape) override;
    void NotifyIconAdd(WindowHandle window) override;
    void NotifyIconDelete(WindowHandle window) override;
    MessageBoxResult MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption,
                                MessageBoxButtons buttons) override;
    bool GetOpenFileName(WindowHandle owner, const OpenFileRequest& request, std::string& path) override;
    int DialogBox(int templateId, WindowHandle owner, DialogProc proc) override;
    void EndDialog(WindowHandle dialog, int result) override;
    void SHInitDialog(WindowHandle dialog) override;
    ControlResult Control(WindowHandle dialog, const ControlCall& call) override;
    void PlaySound(const std::string& hostPath) override;
    void MessageBeep() override;
    bool LaunchProgram(const std::string& hostPath) override;

    struct RecWindow;

private:
    RecWindow* Find(WindowHandle window) const;
    void Log(const std::string& line);

    mutable std::recursive_mutex lock_;
    std::vector<std::unique_ptr<RecWindow>> windows_;
    RecWindow* main_ = nullptr;
    std::vector<std::pair<WindowHandle, Message>> posted_;
    bool quit_ = false;
    int exitCode_ = 0;
    bool menuBarFails_ = false;
    bool commandBar_ = false;
    std::vector<std::string> commandBarLines_, menuBarLines_;
    bool notifyIcon_ = false;
    DialogDriver driver_;
    std::vector<std::string> events_;
};
