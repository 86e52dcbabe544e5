// Installing the Qt backend, launching programs, and the glue the program,
// its tests and benchmarks reach the backend by.
#include <QProcess>

#include <unistd.h>

#include "core/platform/qt/qt_backend.h"
#include "core/platform/qt/qt_platform.h"

namespace qtbackend {

QtBackend* gQt = nullptr;

bool QtBackend::LaunchProgram(const std::string& hostPath) {
    return RunOnGui([&] {
        if (access(hostPath.c_str(), X_OK) != 0) return false;
        return QProcess::startDetached(QString::fromStdString(hostPath), {});
    });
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

#if defined(__SANITIZE_THREAD__)
// Qt's libraries are not built for the thread checker: their own locking is
// invisible to it, so the allocations and copies they make on their pooled
// threads are taken as they are. The program's code stays fully checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           "called_from_lib:libQt6Multimedia.so.6\n";
}
#endif
