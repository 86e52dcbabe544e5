// The widgets of the main window and of dialogs, and the window record the
// platform layer hands out as a handle.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/backend.h"
#include "core/platform/qt/qt_gui_thread.h"
#include "core/platform/qt/qt_surface.h"
#include "core/platform/dialog_template.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace qtbackend {

constexpr int kTitleStripHeight = 26;   // px, full-screen dialogs
constexpr int kCaptionHeight = 18;      // px, small dialogs

struct QtWindow;

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(QtWindow* window, QWidget* parent) : QWidget(parent), window_(window) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override { Stylus(MessageKind::StylusDown, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Stylus(MessageKind::StylusMove, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Stylus(MessageKind::StylusUp, e); }
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Stylus(MessageKind kind, QMouseEvent* e);
    QtWindow* window_;
    int wheelEighths_ = 0;  // 1/8 degree turned and not yet a whole notch (touchpads send small steps)
};

struct ControlEntry {
    ControlKind kind;
    QPointer<QWidget> widget;
};

// How long drawing calls gather before the widget shows them.
inline constexpr int kShowGatherMs = 10;

struct QtWindow : Window {
    WindowProc proc;
    DialogProc dialogProc;
    Surface surface;
    std::unique_ptr<Canvas> canvas;
    DeviceContext paintDc;
    std::mutex dcLock;
    std::vector<std::unique_ptr<DeviceContext>> dcs;
    std::atomic<bool> paintPending{false};
    std::atomic<bool> erasePending{false};
    std::atomic<bool> showPending{false};
    // The thread whose drawing waits for its ShowHeld (none: the default
    // id), and whether it has drawn since.
    std::atomic<std::thread::id> showHolder{};
    std::atomic<bool> heldWaiting{false};
    // Guarded by showLock: the parts of the surface drawn and not yet shown,
    // a few boxes (the marker and the status line lie far apart).
    std::mutex showLock;
    std::array<QRect, 4> showBoxes;
    std::size_t showBoxCount = 0;
    // Joins `r` to the box it overlaps, else keeps it apart while there is
    // room, else to the box that grows least.
    void AddShowBox(const QRect& r) {
        if (r.isEmpty()) return;
        auto area = [](const QRect& q) { return static_cast<std::int64_t>(q.width()) * q.height(); };
        std::size_t best = 0;
        std::int64_t growth = -1;
        for (std::size_t i = 0; i < showBoxCount; ++i) {
            // Held already, as every call of a full paint is: plain compares,
            // where QRect's own are calls into Qt.
            const QRect& b = showBoxes[i];
            if (b.left() <= r.left() && b.top() <= r.top() && b.right() >= r.right() && b.bottom() >= r.bottom()) return;
            if (showBoxes[i].intersects(r)) {
                showBoxes[i] |= r;
                return;
            }
            const std::int64_t g = area(showBoxes[i] | r) - area(showBoxes[i]);
            if (growth < 0 || g < growth) growth = g, best = i;
        }
        if (showBoxCount < showBoxes.size()) {
            showBoxes[showBoxCount++] = r;
        } else {
            showBoxes[best] |= r;
        }
    }
    std::atomic<bool> destroyed{false};
    bool onScreen = false;  // a window or dialog; memory surfaces are never shown
    QPointer<SurfaceWidget> surfaceWidget;
    std::map<int, QTimer*> timers;
    // dialogs
    QPointer<QWidget> panel;
    QPointer<QWidget> blocker;
    QPointer<QWidget> titleStrip;
    QEventLoop* loop = nullptr;
    bool ended = false;
    int result = -1;
    bool fullScreen = false;
    std::map<int, ControlEntry> controls;
    const DialogTemplate* dialogTemplate = nullptr;

    QtWindow() {
        canvas = MakeSurfaceCanvas(
            surface, [this](const QRect& reach) { RequestShow(reach); },
            [this](const QRect& part) { return ShowWaiting(part); });
        paintDc.canvas = canvas.get();
        paintDc.window = this;
    }
    // Shows the whole surface.
    void RequestShow() { RequestShow(QRect(0, 0, 1 << 24, 1 << 24)); }
    // Shows the part `reach` of the surface (with what else waits): only
    // what changed is copied to the screen, so the live marker and status
    // line do not move the whole window's pixels at every fix. The holder's
    // parts wait for its ShowHeld.
    void RequestShow(const QRect& reach) {
        if (!onScreen) return;
        {
            std::lock_guard guard(showLock);
            AddShowBox(reach);
        }
        if (showHolder.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
            heldWaiting.store(true, std::memory_order_relaxed);
            return;
        }
        PostShow(true);
    }
    // Shows at once what the holder drew, at the end of its burst.
    void ShowHeld() {
        if (heldWaiting.load(std::memory_order_relaxed) && heldWaiting.exchange(false)) PostShow(false);
    }
    // Repaints the waiting parts on the GUI thread, after a short gather
    // when `gather`: a thread drawing call by call (a fix's marker, disc,
    // arrow and status line) is then shown with one repaint.
    void PostShow(bool gather) {
        // A plain read keeps the usual case, a show already asked for, free
        // of a locked exchange.
        if (showPending.load() || showPending.exchange(true)) return;
        PostToGui([this, gather] {
            if (!surfaceWidget) {
                showPending = false;
                return;
            }
            auto show = [this] {
                // Cleared before the boxes are taken: a call drawing meanwhile
                // asks again rather than being left unshown.
                showPending = false;
                QRegion shown;
                {
                    std::lock_guard guard(showLock);
                    for (std::size_t i = 0; i < showBoxCount; ++i) shown += showBoxes[i];
                    showBoxCount = 0;
                }
                // Painted at once: the gather has waited already, and a
                // posted update would cost the GUI thread another wake-up.
                if (surfaceWidget && !shown.isEmpty()) surfaceWidget->repaint(shown);
            };
            if (gather) {
                QTimer::singleShot(kShowGatherMs, surfaceWidget.data(), show);
            } else {
                show();
            }
        });
    }
    // True when `part` is shown anyway: the surface is never shown, or a
    // box waiting to be shown holds it.
    bool ShowWaiting(const QRect& part) {
        if (!onScreen) return true;
        std::lock_guard guard(showLock);
        for (std::size_t i = 0; i < showBoxCount; ++i) {
            if (showBoxes[i].contains(part)) return true;
        }
        return false;
    }
    std::intptr_t Deliver(const Message& m) {
        if (destroyed) return 0;
        if (isDialog) return dialogProc ? (dialogProc(this, m) ? 1 : 0) : 0;
        return proc ? proc(this, m) : DefWindowProc(this, m);
    }
};

class MainFrame : public QWidget {
public:
    explicit MainFrame(QtWindow* window) : window_(window) {
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void LayOut() {
        const int w = width();
        const int clientH = std::max(1, height() - kSoftKeyBarHeight);
        if (window_->surfaceWidget) window_->surfaceWidget->setGeometry(0, 0, w, clientH);
        if (softKeys) softKeys->setGeometry(0, clientH, w, kSoftKeyBarHeight);
        if (commandBar) commandBar->setGeometry(0, 0, w, kCommandBarHeight);
        for (QWidget* overlay : overlays) {
            if (overlay) overlay->setGeometry(0, 0, w, height());
        }
    }
    QPointer<QWidget> softKeys;
    QPointer<QWidget> commandBar;
    std::vector<QPointer<QWidget>> overlays;  // full-screen dialogs and blockers

protected:
    void resizeEvent(QResizeEvent*) override { LayOut(); }
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QtWindow* window_;
};

}  // namespace qtbackend
