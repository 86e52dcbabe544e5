// The program's icon and its place in the notification area.
#include <QPainter>

#include "core/platform/qt/qt_backend.h"

namespace qtbackend {

// Safe to call again: the tray object is made on the first call and afterwards just shown. Its
// activation stays bound to the window of that first call, whatever window a later call passes.
void QtBackend::NotifyIconAdd(WindowHandle window) {
    RunOnGui([&] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
        if (!tray_) {
            tray_ = new QSystemTrayIcon(ProgramIcon(), qApp);
            auto* w = static_cast<QtWindow*>(window);
            QObject::connect(tray_, &QSystemTrayIcon::activated, [w](QSystemTrayIcon::ActivationReason) {
                w->Deliver(SimpleMessage(MessageKind::NotifyIcon));
            });
        }
        tray_->show();
    });
}

void QtBackend::NotifyIconDelete(WindowHandle) {
    RunOnGui([&] {
        // Hidden, not deleted, so NotifyIconAdd can show the same object again.
        if (tray_) tray_->hide();
    });
}

QIcon QtBackend::ProgramIcon() {
    // A peak with a red flag on a green disc: the program's icon.
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill the corners outside the disc would
    // show garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(46, 139, 87));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setBrush(QColor(245, 245, 245));
    const QPoint peak[] = {{5, 25}, {14, 9}, {19, 17}, {22, 13}, {28, 25}};
    p.drawPolygon(peak, 5);
    p.setPen(QPen(QColor(60, 40, 20), 1.5));
    p.drawLine(14, 9, 14, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 30, 30));
    const QPoint flag[] = {{14, 3}, {20, 5}, {14, 7}};
    p.drawPolygon(flag, 3);
    // The painter must let go of the image before it is converted to a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace qtbackend
