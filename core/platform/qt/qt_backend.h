// The Qt backend: the main window and dialogs are widgets over surfaces
// (QImage) that the platform layer owns; contexts draw into a surface under
// its lock from any thread, and the GUI thread shows it.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QToolButton>

#if VORNEKA_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/platform/backend.h"
#include "core/platform/qt/qt_windows.h"

namespace qtbackend {

// The platform layer's Backend on Qt. InstallQtBackend makes the object on its first call, sets
// gQt before it starts the GUI pump, and passes the same object to SetPlatformBackend on every
// call.
class QtBackend : public Backend {
public:
    WindowHandle CreateMainWindow(const WindowShape& shape) override;
    int RunMessageLoop() override;
    void PostQuitMessage(int exitCode) override;
    void DestroyWindow(WindowHandle window) override;
    std::intptr_t SendMessage(WindowHandle window, const Message& message) override;
    void PostMessage(WindowHandle window, const Message& message) override;
    Rect GetClientRect(WindowHandle window) override;
    void SetClientSize(WindowHandle window, int width, int height) override;
    void InvalidateRect(WindowHandle window, bool erase) override;
    void SetForegroundWindow(WindowHandle) override;
    WindowHandle MainWindow() override;

    DeviceContext* BeginPaint(WindowHandle window, PaintStruct& paint) override;
    void EndPaint(WindowHandle window, DeviceContext*) override;
    DeviceContext* GetDC(WindowHandle window) override;
    void ReleaseDC(WindowHandle window, DeviceContext* dc) override;
    void HoldShows(DeviceContext* dc) override;
    void ShowDrawn(DeviceContext* dc) override;
    // Null when DecodeBmpImage yields no image. Width and height come from the decoded image, not
    // from the file's header. QtCanvas::StretchBlt draws only bitmaps of the QtBitmap type made
    // here.
    Bitmap DecodeBitmap(BmpBytes& bmp, std::uint64_t maxPixels) override;

    WindowHandle CreateMemorySurface(int width, int height) override;
    void DestroyMemorySurface(WindowHandle surface) override;
    bool ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color) override;

    void SetTimer(WindowHandle window, int timerId, int milliseconds) override;
    void KillTimer(WindowHandle window, int timerId) override;

    bool CreateCommandBar(WindowHandle, const CommandBarShape& shape) override;
    void DestroyCommandBar(WindowHandle) override;
    void CommandButtonStateChanged(int command, std::uint8_t state) override;
    bool CreateMenuBar(WindowHandle, const MenuBarShape& shape) override;
    void NotifyIconAdd(WindowHandle window) override;
    void NotifyIconDelete(WindowHandle) override;

    MessageBoxResult MessageBox(WindowHandle, std::u16string_view text, std::u16string_view caption,
                                MessageBoxButtons buttons) override;
    bool GetOpenFileName(WindowHandle, const OpenFileRequest& request, std::string& path) override;
    int DialogBox(int templateId, WindowHandle owner, DialogProc proc) override;
    void EndDialog(WindowHandle dialog, int result) override;
    void SHInitDialog(WindowHandle dialog) override;
    ControlResult Control(WindowHandle dialog, const ControlCall& call) override;
    std::vector<DrawnText> ControlTexts(WindowHandle dialog) override;

    // Divides the height by the UI font's cell-to-em ratio, measured once at an em of 1000 px and
    // kept for the whole run. With a cell of 1250 px the ratio is 1.25, so a height of 20 gives an
    // em of 16. The result is held to 1..1000, so zero and negative heights give 1.
    int EmForCellHeight(int cellHeight) override;
    void PlaySound(const std::string& hostPath) override;
    void MessageBeep() override;
    // Checks that the file is executable, then starts it detached and without arguments, so it can
    // outlive this process. True means only that it started.
    bool LaunchProgram(const std::string& hostPath) override;

    // ---- for the scripted mode
    QWidget* Frame() const;
    WindowHandle TopDialog() const;
    QWidget* ControlWidget(WindowHandle dialog, int id, ControlKind* kind);
    void Notify(QtWindow* w, int id, int code);

    static QIcon ProgramIcon();

private:
    int RunDialog(int templateId, WindowHandle owner, DialogProc proc);
    void LayOutDialog(QtWindow* w);
    ControlResult ControlOnGui(QtWindow* w, const ControlCall& call);
    void ShowButtonState(int command, std::uint8_t state);
    void PlayWav(const QString& path);
    QString ToneFile();

    // Each window is allocated on its own and keeps its address when the vector grows. The plain
    // pointers in main_ and dialogStack_ own nothing and must not be followed once their window is
    // gone.
    std::vector<std::unique_ptr<QtWindow>> windows_;
    std::mutex surfacesLock_;
    std::vector<std::unique_ptr<QtWindow>> memorySurfaces_;
    // Atomic for the pointer alone; the window behind it gets no protection from this.
    std::atomic<QtWindow*> main_{nullptr};
    // A QPointer turns null when its object is deleted, so test it before each use.
    QPointer<MainFrame> frame_;
    QPointer<QSystemTrayIcon> tray_;
    // An entry may outlast its button: a key that is found can still hold null.
    std::map<int, QPointer<QToolButton>> buttons_;
    std::vector<QtWindow*> dialogStack_;
#if VORNEKA_HAVE_MULTIMEDIA
    // The map does not delete its effects. The member exists only with multimedia, so every source
    // including this header needs the same setting, or the class layouts differ.
    std::map<QString, QSoundEffect*> sounds_;
#endif
    QString toneFile_;
    bool toneTried_ = false;

    friend class MainFrame;
};

// The one backend, made by InstallQtBackend and never deleted.
extern QtBackend* gQt;

}  // namespace qtbackend
