// The one offscreen Qt application the drawing benchmarks share, with the
// Qt backend installed, made by whichever benchmark runs first.
#pragma once

#include <QApplication>

#include "core/platform/qt/qt_platform.h"

inline void StartOffscreenQt() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "vorneka_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);  // lives until the process ends, as the backend does
    InstallQtBackend();
}
