// The pixels of a window, a dialog or a memory surface, and the canvas that
// draws into them.
#pragma once

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "core/platform/backend.h"
#include "core/platform/qt/qt_common.h"

namespace qtbackend {

struct Surface {
    std::mutex lock;
    QImage image;
    std::unique_ptr<QPainter> painter;  // kept open between calls; ended on resize

    QPainter* Painter() {
        if (image.isNull()) return nullptr;
        if (!painter) {
            painter = std::make_unique<QPainter>(&image);
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setRenderHint(QPainter::TextAntialiasing, false);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
        return painter.get();
    }
    void Resize(int w, int h) {
        painter.reset();
        QImage next(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
        next.fill(kWindowColour);
        if (!image.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, image);
        }
        image = std::move(next);
    }
    void Release() {
        painter.reset();
        image = QImage();
    }
};

struct QtBitmap : BitmapData {
    QImage image;
};

// The canvas of a surface: draws under the surface's lock from any thread
// and calls `changed` after each call that may have set a pixel, with the
// part of the surface it may have set. `waiting` (called under the surface's
// lock) says whether a part will be shown anyway, so that the canvas may
// report it whole rather than work out what changed inside it.
std::unique_ptr<Canvas> MakeSurfaceCanvas(Surface& surface, std::function<void(const QRect&)> changed,
                                          std::function<bool(const QRect&)> waiting = {});

}  // namespace qtbackend
