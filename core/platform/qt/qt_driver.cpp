// The Qt side of driver.h: the application object, the event loop, and the
// scripted input helpers in plain C++ types.
#include <QApplication>
#include <QByteArray>
#include <QChar>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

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

// The window at scale 1 with its frame: the handheld's client area, the
// soft-key bar and what a window manager puts round it.
constexpr int kWindowWidth = kHandheldClientWidth + 8;                        // logical px
constexpr int kWindowHeight = kHandheldClientHeight + kSoftKeyBarHeight + 40;  // logical px
constexpr int kMaxDefaultScale = 2;

// The scale at which the window fits the primary screen's free area, asked
// of a short-lived application object: the scale factor is fixed when the
// real one is made. Its own copy of the arguments keeps Qt's options for
// the real one.
int ScaleForThisScreen(int argc, char** argv) {
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    int probeArgc = argc;
    QGuiApplication probe(probeArgc, args.data());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const QRect free = screen->availableGeometry();
    return FittingScale(kWindowWidth, kWindowHeight, free.width(), free.height());
}

}  // namespace

int FittingScale(int logicalWidth, int logicalHeight, int availableWidth, int availableHeight) {
    for (int scale = kMaxDefaultScale; scale > 1; --scale) {
        if (logicalWidth * scale <= availableWidth && logicalHeight * scale <= availableHeight) return scale;
    }
    return 1;
}

bool InstallKoreanTranslations() {
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    QLocale::setDefault(korean);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    for (const char* catalogue : {"qtbase", "qtmultimedia"}) {
        auto* translator = new QTranslator(qApp);
        if (translator->load(korean, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            loaded = true;
        } else {
            delete translator;
        }
    }
    return loaded;
}

struct GuiApplication::Impl {
    QApplication app;
    Impl(int& argc, char** argv) : app(argc, argv) {}
};

GuiApplication::GuiApplication(int& argc, char** argv, const std::optional<std::string>& scale) {
    // The scale factor is read when the application object is made.
    if (scale) {
        qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(*scale));
    } else if (!Offscreen(argc, argv) && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(ScaleForThisScreen(argc, argv)));
    }
    impl_ = std::make_unique<Impl>(argc, argv);
    InstallKoreanTranslations();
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

std::string DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}
