// The main window, its surface widget and the window calls of the backend:
// creation, messages, painting, memory surfaces and timers.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <thread>

#include "core/platform/qt/qt_backend.h"

namespace qtbackend {

// Creates and destroys windows, carries messages to their procedures and brings drawn pixels to
// the screen. Work on widgets and timers goes through RunOnGui, or through PostToGui where the
// caller needs no result, and the pixels are reached under the surface's lock. An invalidation
// posts a Paint message, whose handler draws into the surface between BeginPaint and EndPaint; the
// show asked for there ends in SurfaceWidget::paintEvent, which copies the image to the widget.
// Input and size events go the other way: the widgets turn them into messages for Deliver, which
// drops them once the window is destroyed.
WindowHandle QtBackend::CreateMainWindow(const WindowShape& shape) {
    return RunOnGui([&]() -> WindowHandle {
        auto owned = std::make_unique<QtWindow>();
        QtWindow* w = owned.get();
        w->proc = shape.proc;
        w->onScreen = true;
        windows_.push_back(std::move(owned));
        frame_ = new MainFrame(w);
        frame_->setWindowTitle(ToQString(shape.title));
        frame_->setWindowIcon(ProgramIcon());
        w->surfaceWidget = new SurfaceWidget(w, frame_);
        if (!shape.toolTip.empty()) w->surfaceWidget->setToolTip(ToQString(shape.toolTip));
        {
            // Sized before the widget is laid out, so that its first resizeEvent finds the image
            // fitting and sends no Size message. The lock ends with this block because the Create
            // handler below may draw, and the mutex is not recursive.
            std::lock_guard guard(w->surface.lock);
            w->surface.Resize(shape.clientWidth, shape.clientHeight);
        }
        frame_->resize(shape.clientWidth, shape.clientHeight + kSoftKeyBarHeight);
        // Called by hand because Qt holds back a hidden widget's resize event until it is shown.
        frame_->LayOut();
        // Set before Create is delivered, so that a handler asking for MainWindow already gets
        // this window.
        main_ = w;
        w->Deliver(SimpleMessage(MessageKind::Create));
        // The Create handler may have destroyed the window; the frame is then never shown and the
        // caller gets null.
        if (w->destroyed) return nullptr;
        frame_->show();
        w->surfaceWidget->setFocus();
        InvalidateRect(w, true);
        return w;
    });
}

int QtBackend::RunMessageLoop() {
    return qApp->exec();
}

void QtBackend::PostQuitMessage(int exitCode) {
    // The code given here becomes the return value of RunMessageLoop.
    PostToGui([exitCode] { qApp->exit(exitCode); });
}

void QtBackend::DestroyWindow(WindowHandle window) {
    RunOnGui([&] {
        auto* w = static_cast<QtWindow*>(window);
        if (w->destroyed) return;
        // A dialog ends through EndDialog with result 0 and takes none of the steps below.
        if (w->isDialog) {
            EndDialog(w, 0);
            return;
        }
        // Delivered before the flag is set, since Deliver drops every message of a destroyed
        // window.
        w->Deliver(SimpleMessage(MessageKind::Destroy));
        w->destroyed = true;
        // Deleted later rather than at once, as this call may come from a timer's own timeout. The
        // record itself stays in windows_, so posted calls that still hold its pointer can read
        // `destroyed`.
        for (auto& [id, timer] : w->timers) timer->deleteLater();
        w->timers.clear();
        if (w == main_) {
            main_ = nullptr;
            if (tray_) tray_->hide();
            if (frame_) {
                frame_->hide();
                // Deferred because one of the frame's own events may be on the stack. The surface
                // widget goes with the frame as its child, and its QPointer then reads null.
                frame_->deleteLater();
            }
        }
    });
}

std::intptr_t QtBackend::SendMessage(WindowHandle window, const Message& message) {
    return RunOnGui([&] { return static_cast<QtWindow*>(window)->Deliver(message); });
}

void QtBackend::PostMessage(WindowHandle window, const Message& message) {
    auto* w = static_cast<QtWindow*>(window);
    // The message is copied into the posted call, so the caller's may go out of scope; if the
    // window is destroyed by then, Deliver ignores it.
    PostToGui([w, message] { w->Deliver(message); });
}

Rect QtBackend::GetClientRect(WindowHandle window) {
    auto* w = static_cast<QtWindow*>(window);
    // The client size is the image's, not the widget's, which lets other threads ask for it. The
    // caller must not hold the surface's lock.
    std::lock_guard guard(w->surface.lock);
    return {0, 0, w->surface.image.width(), w->surface.image.height()};
}

void QtBackend::SetClientSize(WindowHandle window, int width, int height) {
    RunOnGui([&] {
        auto* w = static_cast<QtWindow*>(window);
        if (w == main_ && frame_) {
            frame_->resize(width, height + kSoftKeyBarHeight);
            frame_->LayOut();
        }
        // Taken only after LayOut, which can run SurfaceWidget::resizeEvent within this call, and
        // that takes the same lock.
        std::lock_guard guard(w->surface.lock);
        // For the main window the resizeEvent may have done this already; a second Resize would
        // copy the image again for nothing.
        if (w->surface.image.width() != width || w->surface.image.height() != height) w->surface.Resize(width, height);
    });
}

void QtBackend::InvalidateRect(WindowHandle window, bool erase) {
    auto* w = static_cast<QtWindow*>(window);
    // Set before the pending test, so that a paint already queued picks it up: a call without
    // erase followed by one with it gives one Paint message, with `erased` true.
    if (erase) w->erasePending = true;
    if (w->paintPending.exchange(true)) return;
    PostToGui([w] {
        // Cleared before delivery, so that an invalidation made while the handler paints queues
        // another Paint.
        w->paintPending = false;
        if (!w->destroyed) w->Deliver(SimpleMessage(MessageKind::Paint));
    });
}

void QtBackend::SetForegroundWindow(WindowHandle) {
    RunOnGui([&] {
        if (!frame_) return;
        frame_->showNormal();
        frame_->raise();
        frame_->activateWindow();
    });
}

WindowHandle QtBackend::MainWindow() {
    return main_.load();
}

DeviceContext* QtBackend::BeginPaint(WindowHandle window, PaintStruct& paint) {
    auto* w = static_cast<QtWindow*>(window);
    // Taken and cleared in one step: an erase asked for from now on belongs to the next paint.
    paint.erased = w->erasePending.exchange(false);
    if (paint.erased) {
        std::lock_guard guard(w->surface.lock);
        if (QPainter* p = w->surface.Painter()) p->fillRect(w->surface.image.rect(), kWindowColour);
    }
    w->paintDc.state = DefaultDrawState();
    return &w->paintDc;
}

void QtBackend::EndPaint(WindowHandle window, DeviceContext*) {
    // Asks for the whole surface, because the erase in BeginPaint bypasses the canvas and so
    // reports no changed part.
    static_cast<QtWindow*>(window)->RequestShow();
}

DeviceContext* QtBackend::GetDC(WindowHandle window) {
    auto* w = static_cast<QtWindow*>(window);
    auto dc = std::make_unique<DeviceContext>();
    dc->state = DefaultDrawState();
    dc->canvas = w->canvas.get();
    dc->window = w;
    std::lock_guard guard(w->dcLock);
    // The window owns the context until ReleaseDC. Each is allocated on its own, so pointers
    // handed out stay valid when the vector grows.
    w->dcs.push_back(std::move(dc));
    return w->dcs.back().get();
}

void QtBackend::ReleaseDC(WindowHandle window, DeviceContext* dc) {
    // A null window is allowed if the context names its own.
    auto* w = static_cast<QtWindow*>(window ? window : dc->window);
    std::thread::id self = std::this_thread::get_id();
    // Ends the hold only if this thread has it; another thread's stays. It must come before
    // RequestShow, which would otherwise leave the part waiting for a ShowHeld.
    w->showHolder.compare_exchange_strong(self, std::thread::id{});
    w->RequestShow();
    std::lock_guard guard(w->dcLock);
    std::erase_if(w->dcs, [dc](const auto& p) { return p.get() == dc; });
}

void QtBackend::HoldShows(DeviceContext* dc) {
    // A window has one holder at a time, so a later call from another thread takes the hold over.
    if (dc->window) static_cast<QtWindow*>(dc->window)->showHolder = std::this_thread::get_id();
}

void QtBackend::ShowDrawn(DeviceContext* dc) {
    if (dc->window) static_cast<QtWindow*>(dc->window)->ShowHeld();
}

WindowHandle QtBackend::CreateMemorySurface(int width, int height) {
    auto owned = std::make_unique<QtWindow>();
    QtWindow* w = owned.get();
    {
        std::lock_guard guard(w->surface.lock);
        w->surface.Resize(width, height);
    }
    std::lock_guard guard(surfacesLock_);
    // `onScreen` stays false for these records, so their show requests return at once.
    memorySurfaces_.push_back(std::move(owned));
    return w;
}

void QtBackend::DestroyMemorySurface(WindowHandle surface) {
    std::lock_guard guard(surfacesLock_);
    // Frees the record with its pixels and contexts, unlike DestroyWindow; the handle must not be
    // used afterwards.
    std::erase_if(memorySurfaces_, [surface](const auto& p) { return p.get() == surface; });
}

bool QtBackend::ReadSurfacePixel(WindowHandle surface, int x, int y, ColorRef& color) {
    auto* w = static_cast<QtWindow*>(surface);
    std::lock_guard guard(w->surface.lock);
    // Outside the image `color` is left untouched. A null image has size 0 by 0, so it fails here
    // too.
    if (x < 0 || y < 0 || x >= w->surface.image.width() || y >= w->surface.image.height()) return false;
    const QRgb rgb = w->surface.image.pixel(x, y);
    color = Rgb(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                static_cast<std::uint8_t>(qBlue(rgb)));
    return true;
}

void QtBackend::SetTimer(WindowHandle window, int timerId, int milliseconds) {
    RunOnGui([&] {
        auto* w = static_cast<QtWindow*>(window);
        // A reference into the map: a new id gets a null entry that is filled in below, while a
        // known id keeps its timer and connection and is only restarted with the new interval.
        QTimer*& timer = w->timers[timerId];
        if (!timer) {
            timer = new QTimer(qApp);
            QObject::connect(timer, &QTimer::timeout, [w, timerId] {
                Message m = SimpleMessage(MessageKind::Timer);
                m.timerId = timerId;
                w->Deliver(m);
            });
        }
        // At least 1 ms, since an interval of 0 would fire on every pass of the event loop.
        timer->start(std::max(milliseconds, 1));
    });
}

void QtBackend::KillTimer(WindowHandle window, int timerId) {
    RunOnGui([&] {
        auto* w = static_cast<QtWindow*>(window);
        auto it = w->timers.find(timerId);
        if (it == w->timers.end()) return;
        it->second->stop();
        // Deleted later because a timer's own handler may kill it; the stop above prevents further
        // timeouts until then.
        it->second->deleteLater();
        w->timers.erase(it);
    });
}

QWidget* QtBackend::Frame() const {
    return frame_;
}

WindowHandle QtBackend::TopDialog() const {
    return dialogStack_.empty() ? nullptr : dialogStack_.back();
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Held for the whole copy, so that no canvas changes the pixels halfway.
    std::lock_guard guard(window_->surface.lock);
    if (window_->surface.image.isNull()) {
        p.fillRect(rect(), kWindowColour);
        return;
    }
    for (const QRect& part : event->region()) {
        const QRect shown = part & window_->surface.image.rect();
        if (!shown.isEmpty()) p.drawImage(shown.topLeft(), window_->surface.image, shown);
    }
    // The widget declares itself opaque, so Qt clears nothing and the area beyond a smaller image
    // must be filled here. The sizes passed reach past the edge and are clipped.
    if (window_->surface.image.width() < width() || window_->surface.image.height() < height()) {
        p.fillRect(window_->surface.image.width(), 0, width(), height(), kWindowColour);
        p.fillRect(0, window_->surface.image.height(), width(), height(), kWindowColour);
    }
}

void SurfaceWidget::resizeEvent(QResizeEvent*) {
    const int w = width(), h = height();
    bool changed = false;
    {
        std::lock_guard guard(window_->surface.lock);
        if (window_->surface.image.width() != w || window_->surface.image.height() != h) {
            window_->surface.Resize(w, h);
            changed = true;
        }
    }
    // The lock is free again here, as the Size handler may draw or ask for the client rectangle.
    if (!changed || window_->destroyed) return;
    Message m = SimpleMessage(MessageKind::Size);
    m.width = w;
    m.height = h;
    window_->Deliver(m);
    gQt->InvalidateRect(window_, true);
}

void SurfaceWidget::Stylus(MessageKind kind, QMouseEvent* e) {
    // A drag can leave the widget: x = -3 is sent as 65533, which the receiver has to read as a
    // signed 16-bit value.
    const QPoint pos = e->position().toPoint();
    if (kind == MessageKind::StylusDown && e->button() == Qt::RightButton) {
        window_->Deliver(StylusMessage(MessageKind::SecondaryClick, pos.x() & 0xFFFF, pos.y() & 0xFFFF));
        return;
    }
    // Move events carry no button of their own, so the test covers presses and releases only; a
    // right button's release ends here.
    if (kind != MessageKind::StylusMove && e->button() != Qt::LeftButton) return;
    // Positions travel as unsigned 16-bit words, as the stylus messages carry them.
    window_->Deliver(StylusMessage(kind, pos.x() & 0xFFFF, pos.y() & 0xFFFF));
}

void SurfaceWidget::keyPressEvent(QKeyEvent* e) {
    // In a dialog Return presses the default button and Escape cancels, as the
    // device's dialog manager does; the controls pass both keys on to here.
    if (window_->isDialog && window_->dialogTemplate) {
        // Zero means no dialog command: Return in a dialog without a default button goes on below
        // as an ordinary key.
        int command = 0;
        if (e->key() == Qt::Key_Escape) command = kIdCancel;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            for (const ControlTemplate& c : window_->dialogTemplate->controls) {
                if (c.kind == ControlKind::DefaultButton) command = c.id;
            }
        }
        if (command != 0) {
            e->accept();
            gQt->Notify(window_, command, kNotifyClicked);
            return;
        }
    }
    int key = kKeyOther;
    switch (e->key()) {
        case Qt::Key_Left: key = kKeyLeft; break;
        case Qt::Key_Right: key = kKeyRight; break;
        case Qt::Key_Up: key = kKeyUp; break;
        case Qt::Key_Down: key = kKeyDown; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: key = kKeyReturn; break;
        case Qt::Key_Escape: key = kKeyEscape; break;
        default:
            // Qt's codes in this range equal ASCII, with letters in upper case: the A key gives 65
            // with or without Shift. Other keys are still delivered, as kKeyOther.
            if (e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde) key = e->key();
    }
    Message m = SimpleMessage(MessageKind::KeyDown);
    m.key = key;
    window_->Deliver(m);
}

void SurfaceWidget::wheelEvent(QWheelEvent* e) {
    constexpr int kNotch = 120;  // eighths of a degree in one notch of a wheel
    wheelEighths_ += e->angleDelta().y();
    // Division truncates toward zero, so both directions behave alike: three turns of 50 make 150,
    // giving one step and leaving 30; -150 gives -1 and leaves -30.
    const int steps = wheelEighths_ / kNotch;
    e->accept();
    if (steps == 0) return;
    wheelEighths_ -= steps * kNotch;
    Message m = SimpleMessage(MessageKind::Wheel);
    m.wheelSteps = steps;
    window_->Deliver(m);
}

void MainFrame::closeEvent(QCloseEvent* e) {
    // The title bar's close asks the program to end as its menu does, so a
    // recorded hike gets its exit dialog; the window goes when the program
    // destroys it.
    e->ignore();
    if (window_->destroyed) return;
    // While a dialog is open the close request is dropped.
    if (gQt->TopDialog()) return;
    constexpr int kExitCommand = 40007;
    window_->Deliver(CommandMessage(kExitCommand));
}

void MainFrame::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || window_->destroyed) return;
    Message m = SimpleMessage(MessageKind::Size);
    m.sizeKind = isMinimized() ? SizeKind::Minimized : SizeKind::Restored;
    // A minimised window reports its last client size, not zero, so handlers must go by
    // `sizeKind`.
    const Rect client = gQt->GetClientRect(window_);
    m.width = client.right;
    m.height = client.bottom;
    window_->Deliver(m);
}

}  // namespace qtbackend
