// Installing the Qt backend, launching programs, map pictures, font
// heights, and the glue the program, its tests and benchmarks reach the
// backend by.
#include <QFontMetricsF>
#include <QProcess>

#include <cmath>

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

namespace {
constexpr int kLargestEm = 1000;  // px: beyond any text a window of this program shows
}  // namespace

int QtBackend::EmForCellHeight(int cellHeight) {
    // GDI scales a font to a whole em so that its design cell matches the
    // height asked for. The UI font's cell is a fixed share of its em,
    // read once at a size large enough for whole-pixel metrics to be exact.
    static const double cellPerEm = [] {
        constexpr int kDesignEm = 1000;  // px
        const QFontMetricsF metrics(MakeUiFont(kDesignEm));
        const double cell = (metrics.ascent() + metrics.descent()) / kDesignEm;
        return cell > 0 ? cell : 1.0;
    }();
    const double em = std::round(cellHeight / cellPerEm);
    return em < 1 ? 1 : em > kLargestEm ? kLargestEm : static_cast<int>(em);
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
