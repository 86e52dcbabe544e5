// Installing the Qt backend, launching programs, map pictures, and the
// glue the program, its tests and benchmarks reach the backend by.
#include <QProcess>

#include <unistd.h>

#include "core/platform/qt/qt_backend.h"
#include "core/platform/qt/qt_bmp.h"
#include "core/platform/qt/qt_platform.h"
#include "core/platform/qt/qt_surface.h"

namespace qtbackend {

QtBackend* gQt = nullptr;

bool QtBackend::LaunchProgram(const std::string& hostPath) {
    return RunOnGui([&] {
        if (access(hostPath.c_str(), X_OK) != 0) return false;
        return QProcess::startDetached(QString::fromStdString(hostPath), {});
    });
}

Bitmap QtBackend::DecodeBitmap(BmpBytes& bmp, std::uint64_t maxPixels) {
    QImage image = DecodeBmpImage(bmp, maxPixels);
    if (image.isNull()) return nullptr;
    auto result = std::make_shared<QtBitmap>();
    result->image = std::move(image);
    result->width = result->image.width();
    result->height = result->image.height();
    return result;
}

}  // namespace qtbackend

using namespace qtbackend;

void InstallQtBackend() {
    if (!gQt) {
        gQt = new QtBackend();  // never deleted: workers may draw until the process ends
        StartGuiPump();
    }
    SetPlatformBackend(gQt);
}

QFont UiFont(int pixelHeight) { return MakeUiFont(pixelHeight); }

QWidget* QtMainFrame() { return gQt ? gQt->Frame() : nullptr; }
WindowHandle QtTopDialog() { return gQt ? gQt->TopDialog() : nullptr; }
