// The Qt side of driver.h: the application object, the event loop, and the
// scripted input helpers in plain C++ types.
#include <QApplication>
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStyleFactory>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <utility>

#include "core/platform/driver.h"
#include "core/platform/qt/qt_platform.h"
#include "core/platform/qt/qt_windows.h"

namespace {

bool Offscreen(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "-platform" && std::string(argv[i + 1]).rfind("offscreen", 0) == 0) return true;
    }
    const char* env = std::getenv("QT_QPA_PLATFORM");
    return env && std::string(env).rfind("offscreen", 0) == 0;
}

// Qt's key for a key name, 0 when the name means none.
int QtKeyFor(const std::string& name) {
    if (name == "left") return Qt::Key_Left;
    if (name == "right") return Qt::Key_Right;
    if (name == "up") return Qt::Key_Up;
    if (name == "down") return Qt::Key_Down;
    if (name == "return" || name == "enter") return Qt::Key_Return;
    if (name == "escape") return Qt::Key_Escape;
    if (name == "space") return Qt::Key_Space;
    if (name.size() == 1) return QChar(name[0]).toUpper().unicode();
    return 0;
}

}  // namespace

struct GuiApplication::Impl {
    QApplication app;
    Impl(int& argc, char** argv) : app(argc, argv) {}
};

GuiApplication::GuiApplication(int& argc, char** argv, const std::optional<std::string>& scale) {
    // The scale factor is read when the application object is made.
    if (scale) {
        qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(*scale));
    } else if (!Offscreen(argc, argv) && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", "2");
    }
    impl_ = std::make_unique<Impl>(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(UiFont(12));
    QApplication::setApplicationName(QStringLiteral("vorneka"));
}

GuiApplication::~GuiApplication() = default;

void RunLater(int milliseconds, std::function<void()> task) {
    QTimer::singleShot(milliseconds, qApp, std::move(task));
}

void ExitMessageLoop(int exitCode) { qApp->exit(exitCode); }

std::int64_t MonotonicMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WindowHandle TopDialog() { return QtTopDialog(); }

bool DialogIsClosing(WindowHandle dialog) { return dialog && static_cast<qtbackend::QtWindow*>(dialog)->ended; }

bool SaveScreenshot(const std::string& path) { return QtScreenshot(QString::fromStdString(path)); }

void SimulateStylus(MessageKind kind, int x, int y) { QtSimulateStylus(kind, x, y); }

bool IsKeyName(const std::string& name) { return QtKeyFor(name) != 0; }

bool SimulateKey(const std::string& name) {
    const int key = QtKeyFor(name);
    if (key == 0) return false;
    QtSimulateKey(key);
    return true;
}

bool SimulateSelectItem(WindowHandle dialog, int id, int index, std::string& error) {
    return QtSelectItem(dialog, id, index, error);
}
bool SimulateSetCheck(WindowHandle dialog, int id, bool checked, std::string& error) {
    return QtSetCheck(dialog, id, checked, error);
}
bool SimulateTypeText(WindowHandle dialog, int id, const std::string& utf8Text, std::string& error) {
    return QtTypeText(dialog, id, QString::fromStdString(utf8Text), error);
}
bool SimulatePressButton(WindowHandle dialog, int id, std::string& error) {
    return QtPressButton(dialog, id, error);
}
