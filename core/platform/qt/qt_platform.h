// The Qt backend with Qt types, for the platform layer itself, Qt tests and
// benchmarks. Program code outside core/platform/ uses driver.h instead.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "core/platform/driver.h"
#include "core/platform/platform.h"

// The Korean UI font of the program at `pixelHeight`, without antialiasing.
QFont UiFont(int pixelHeight = 12);

// Qt's own texts (file dialog, standard buttons, context menus) in Korean
// whatever the locale: the Korean locale as default and Qt's Korean
// catalogues. False when the catalogues are not installed (Debian
// qt6-translations-l10n); Qt then speaks English.
bool InstallKoreanTranslations();

// The largest whole scale from 1 up to 2 at which a window of
// `logicalWidth` x `logicalHeight` (scale 1, frame included) fits in
// `available` (the screen's free area in the same units).
int FittingScale(int logicalWidth, int logicalHeight, int availableWidth, int availableHeight);

// The top-level widget of the main window, or null.
QWidget* QtMainFrame();
// The innermost open dialog, or null.
WindowHandle QtTopDialog();

// Saves a PNG of the main window with whatever dialog is open over it.
bool QtScreenshot(const QString& path);

// Input as a user would give it, at client coordinates of the main window
// (the command bar and an open dialog receive it where they cover the map).
// `kind` is StylusDown, StylusMove or StylusUp.
void QtSimulateStylus(MessageKind kind, int x, int y);
// A key press on the focused widget (a Qt::Key value).
void QtSimulateKey(int qtKey);

// Controls of the open dialog as a user would work them. False and a reason
// when the control is missing or cannot take the action.
bool QtSelectItem(WindowHandle dialog, int id, int index, std::string& error);
bool QtSetCheck(WindowHandle dialog, int id, bool checked, std::string& error);
bool QtTypeText(WindowHandle dialog, int id, const QString& text, std::string& error);
bool QtPressButton(WindowHandle dialog, int id, std::string& error);

