// One QApplication for every Qt test in the process, offscreen, with the
// Qt backend installed.
#pragma once

#include <QApplication>
#include <QStyleFactory>

#include "core/platform/backend.h"
#include "core/platform/qt/qt_platform.h"

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_SCALE_FACTOR", "1");
        auto* a = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(UiFont(12));
        // Message boxes (a port this machine lacks, for one) take their
        // default answer instead of waiting for a user.
        std::lock_guard guard(ScriptedModeLock());
        Scripted().enabled = true;
        return a;
    }();
    InstallQtBackend();
    return *app;
}
