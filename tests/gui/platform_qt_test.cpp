/*
 * Drives the Qt backend through the program's own window, drawing and dialog calls and checks the
 * pixels, control texts and messages that come of it. Many tests share one main window and one
 * application state, made on first use and kept for the whole process, so what one test draws or
 * sets is still there for the next. DialogBox returns only when its dialog ends, so a test queues
 * a timer first, and the timer's callback plays the user from inside the dialog's event loop.
 * Other tests draw or open a dialog from a second thread while the main thread keeps handling
 * events.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/name_editor.h"
#include "app/dialogs/naming.h"
#include "core/cp949.h"
#include "core/platform/qt/qt_backend.h"
#include "core/platform/backend.h"
#include "core/platform/qt/qt_windows.h"
#include "resources/command_bar.h"
#include "resources/dialog_templates.h"
#include "support/control_cases.h"
#include "tests/gui/qt_test_app.h"

namespace {

// Shows a template as its dialog would (full-screen unless it is a small
// one) and closes on OK (1) or Cancel (0).
bool PlainDialogProc(WindowHandle dialog, const Message& message) {
    if (message.kind == MessageKind::InitDialog) {
        const DialogTemplate* t = FindDialogTemplate(DialogTemplateId(dialog));
        if (t && !t->modalFrame) SHInitDialog(dialog);
        return true;
    }
    if (message.kind == MessageKind::Command && (message.command == kIdOk || message.command == kIdCancel)) {
        EndDialog(dialog, message.command == kIdOk ? 1 : 0);
        return true;
    }
    return false;
}

// Made on the first call and shared by every later one. The main window is built from this same
// object, which is how a test can set the zoom here and watch the window change it.
AppState& TheApp() {
    static AppState app;
    return app;
}

// The real main window, made once for the whole process.
WindowHandle TheWindow() {
    // The initialiser of a function's static runs once, so later calls skip the set-up and return
    // the same handle.
    static WindowHandle window = [] {
        // Qt widgets can't be made before the application object exists, so this has to come ahead
        // of the window.
        TestApp();
        const auto folder = std::filesystem::path(VORNEKA_BINARY_DIR) / "gui-program-folder";
        std::filesystem::create_directories(folder);
        AppState& app = TheApp();
        // The state is filled in before MainWindowShape gets it; the folder lies in the build
        // tree, so the test works on a folder of its own.
        app.requestedFolder = folder;
        // No receiver here: opening the link would stop at its port message.
        app.linkPending = false;
        WindowHandle w = CreateMainWindow(MainWindowShape(app));
        QApplication::processEvents();
        return w;
    }();
    return window;
}

// Handles events for at least `ms` milliseconds. A single processEvents call returns as soon as
// nothing is pending, so it is repeated until the time is up, which also catches timers and
// repaints that fall due in the meantime.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The client area as shown (the frame's top-left is the client's).
QImage Shown() {
    // Repaints asked for by the drawing calls are still queued at this point; without the wait the
    // grab could miss them.
    Pump(30);
    return QtMainFrame()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// An RGB32 image reports its pixels with the top byte set, so red reads as 0xFFFF0000; the mask
// leaves 0xFF0000, which compares equal to kRed.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

constexpr QRgb kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00;

}  // namespace

TEST(QtDrawing, EdgesEndPointsAndTextCellsFollowTheConventions) {
    WindowHandle window = TheWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 240, 268}));
    DeviceContext* dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    const Brush white = CreateSolidBrush(Rgb(255, 255, 255));
    // The checks below expect white around each shape, so the ground is painted first; the window
    // is shared and may hold another test's drawing.
    FillRect(dc, {0, 30, 240, 268}, white);
    // A red-filled square 10,40 .. 19,49 with the default black outline.
    const Brush red = CreateSolidBrush(Rgb(255, 0, 0));
    SelectObject(dc, red);
    // The right and bottom bounds are exclusive: 10..20 by 40..50 covers columns 10 to 19 and rows
    // 40 to 49, so the outline's last corner is pixel (19, 49).
    Rectangle(dc, 10, 40, 20, 50);
    // A line 30,40 -> 40,40: pixels 30..39, not 40.
    MoveToEx(dc, 30, 40);
    LineTo(dc, 40, 40);
    // A segment from a pixel to itself draws nothing.
    MoveToEx(dc, 50, 40);
    LineTo(dc, 50, 40);
    // Text with its cell's top-left at (0, 100), opaque green background.
    SetBkColor(dc, Rgb(0, 255, 0));
    ExtTextOut(dc, 0, 100, u"가나다");
    const Size extent = GetTextExtent(dc, u"가나다");
    ReleaseDC(window, dc);
    DeleteObject(white);
    DeleteObject(red);

    const QImage shown = Shown();
    EXPECT_EQ(At(shown, 10, 40), kBlack);
    EXPECT_EQ(At(shown, 19, 49), kBlack);
    EXPECT_EQ(At(shown, 20, 49), kWhite) << "right edge excluded";
    EXPECT_EQ(At(shown, 19, 50), kWhite) << "bottom edge excluded";
    EXPECT_EQ(At(shown, 15, 45), kRed);
    EXPECT_EQ(At(shown, 30, 40), kBlack);
    EXPECT_EQ(At(shown, 39, 40), kBlack);
    EXPECT_EQ(At(shown, 40, 40), kWhite) << "end point excluded";
    EXPECT_EQ(At(shown, 50, 40), kWhite);
    // A cell of 14 rows starting at row 100 ends at row 113. Rows 99 and 114 must therefore keep
    // the white ground.
    EXPECT_EQ(extent.cy, 14);
    EXPECT_GT(extent.cx, 20);
    EXPECT_EQ(At(shown, 0, 100), kGreen) << "the cell starts at the given point";
    EXPECT_EQ(At(shown, 0, 113), kGreen) << "a cell is 14 px high";
    EXPECT_EQ(At(shown, 0, 114), kWhite);
    EXPECT_EQ(At(shown, 0, 99), kWhite);
}

TEST(QtDrawing, ConcurrentGetDcFromTheReaderThreadWhilePainting) {
    WindowHandle window = TheWindow();
    std::atomic<bool> done{false};
    // The lambda uses `window` and `done` by reference, so the thread has to be joined before the
    // test returns.
    std::thread reader([&] {
        DeviceContext* dc = GetDC(window);
        const Brush green = CreateSolidBrush(Rgb(0, 255, 0));
        SelectObject(dc, green);
        for (int i = 0; i < 300; ++i) {
            Ellipse(dc, 214, 26, 238, 50);
            ExtTextOut(dc, 0, 254, u" GPS 신호가 없거나 불량");
        }
        DeleteObject(green);
        ReleaseDC(window, dc);
        done = true;
    });
    while (!done) {
        // A repaint is asked for on every turn, so the main thread keeps painting the surface
        // while the reader draws its 300 rounds into it.
        InvalidateRect(window, false);
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    reader.join();
    const QImage shown = Shown();
    // The disc's box runs from 214 to 238 across and 26 to 50 down, which puts its centre at (226,
    // 38).
    EXPECT_EQ(At(shown, 226, 38), kGreen) << "the disc drawn by the reader is shown";
}

// The repaints the surface widget gets, with their regions.
class PaintLog : public QObject {
public:
    // The union of all regions since the last reset. The test clears it together with the counter
    // just before the drawing it wants to measure.
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // The base class answers false, so the event still reaches the widget and it paints as
        // usual; the log only watches.
        return QObject::eventFilter(watched, event);
    }
};

// findChildren looks through all descendants, not just direct children. The result is null when
// none of them is a SurfaceWidget, so the caller has to check it.
QWidget* SurfaceWidgetOf(QWidget* frame) {
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        if (dynamic_cast<qtbackend::SurfaceWidget*>(child)) return child;
    }
    return nullptr;
}

// Reads the area row by row, left to right. QRect's right() and bottom() are inclusive, so an area
// of 300 by 80 gives 24000 entries. The comparison in the test below walks the same order to match
// each entry with its point.
std::vector<ColorRef> SurfacePixels(WindowHandle window, const QRect& area) {
    std::vector<ColorRef> pixels;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ColorRef c = 0;
            ReadSurfacePixel(window, x, y, c);
            pixels.push_back(c);
        }
    }
    return pixels;
}

// A thread holding its shows back (the live display) is not shown call by
// call but once it says its burst is drawn, and then only where it drew:
// every changed pixel lies in the repainted region.
TEST(QtWindow, HeldDrawingIsShownOnceItsBurstIsDrawn) {
    WindowHandle window = TheWindow();
    QWidget* surface = SurfaceWidgetOf(QtMainFrame());
    ASSERT_NE(surface, nullptr);
    PaintLog log;
    surface->installEventFilter(&log);
    // Repaints left over from window creation or earlier tests are let through before the log is
    // cleared, so that only the worker's drawing is counted.
    Pump(100);
    const QRect area(0, 150, 300, 80);
    const std::vector<ColorRef> before = SurfacePixels(window, area);
    log.painted = QRegion();
    log.paints = 0;
    std::atomic<int> stage{0};  // 1: drawn and held, 2: go on, 3: shown
    std::thread worker([&] {
        DeviceContext* dc = GetDC(window);
        // Has to come before the first drawing call, since the test expects no repaint of the area
        // until ShowDrawn.
        HoldShows(dc);
        SetTextColor(dc, Rgb(200, 0, 0));
        SetBkMode(dc, BkMode::Transparent);
        for (int i = 0; i < 2; ++i) ExtTextOut(dc, 20, 160 + 20 * i, u" GPS시각 12:34:56, 고도 12.5 ");
        SetBkMode(dc, BkMode::Opaque);
        ExtTextOut(dc, 40, 205, u"보람봉 0.50km");
        ExtTextOut(dc, 150, 190, u"漢字 \U0001F600 e\u0301");  // glyphs from other fonts, and a mark
        const Brush green = CreateSolidBrush(Rgb(0, 255, 0));
        SelectObject(dc, green);
        Ellipse(dc, 250, 170, 274, 194);
        MoveToEx(dc, 5, 152);
        LineTo(dc, 290, 228);
        // Tells the main thread that everything is drawn but not yet shown. The worker then
        // sleeps, so the main thread can look for early repaints at leisure.
        stage = 1;
        while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ShowDrawn(dc);
        // The worker goes on holding its device context until stage 4, so a repaint brought on by
        // releasing it can't slip into the count taken at stage 3.
        stage = 3;
        while (stage.load() != 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DeleteObject(green);
        ReleaseDC(window, dc);
    });
    while (stage.load() != 1) QApplication::processEvents(QEventLoop::AllEvents, 2);
    // A repaint that leaked out of the hold would be queued or on a timer, so events are handled
    // for a while before its absence means anything.
    Pump(80);
    EXPECT_FALSE(log.painted.intersects(area)) << "held drawing stays off the screen";
    stage = 2;
    while (stage.load() != 3) QApplication::processEvents(QEventLoop::AllEvents, 2);
    Pump(20);
    // Count and region are copied before stage 4 lets the worker finish, because the log goes on
    // recording.
    const int paintsAtTheEnd = log.paints;
    const QRegion shown = log.painted;
    stage = 4;
    worker.join();
    EXPECT_EQ(paintsAtTheEnd, 1) << "one repaint for the burst";
    const std::vector<ColorRef> after = SurfacePixels(window, area);
    int changed = 0, unshown = 0;
    // `i` advances in the inner loop's header, so it stays in step with x and y even when
    // `continue` skips an unchanged pixel.
    for (int y = area.top(), i = 0; y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x, ++i) {
            if (before[i] == after[i]) continue;
            ++changed;
            unshown += !shown.contains(QPoint(x, y));
        }
    }
    // Guards the next check: had nothing been drawn, no changed pixel could lie outside the region
    // and the test would pass without proving anything.
    EXPECT_GT(changed, 300);
    EXPECT_EQ(unshown, 0);
    // The worker's drawing runs from about row 152 to row 228, so a region under 100 rows high
    // holds it, while a repaint of all 268 rows would not pass.
    EXPECT_LT(shown.boundingRect().height(), 100) << "only where it drew";
    surface->removeEventFilter(&log);
}

TEST(QtDialogs, TemplatesOpenWithTheirControlsAndScreenshots) {
    WindowHandle window = TheWindow();
    const std::filesystem::path shots = std::filesystem::path(VORNEKA_BINARY_DIR) / "screenshots";
    std::filesystem::remove_all(shots);  // a screenshot never replaces a file
    std::filesystem::create_directories(shots);
    ASSERT_TRUE(QtScreenshot(QString::fromStdString((shots / "main-window.png").string())));
    for (const DialogTemplate& t : AllDialogTemplates()) {
        // Set at the end of the callback only. If the callback returned early at its ASSERT, or
        // never ran, the check after DialogBox reports it.
        bool checked = false;
        // Queued before DialogBox is called, since that call blocks; the timer then fires inside
        // the dialog's own loop, when the controls exist.
        QTimer::singleShot(100, [&] {
            WindowHandle dialog = QtTopDialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(DialogTemplateId(dialog), t.id);
            for (const ControlTemplate& c : t.controls) {
                if (c.id == kStaticId || c.kind == ControlKind::Static) continue;
                // Just these three kinds are compared, as their caption is the template's own
                // text; lists, boxes and edit fields get their content from the dialog's code.
                const bool hasText = c.kind == ControlKind::Button || c.kind == ControlKind::DefaultButton ||
                                     c.kind == ControlKind::CheckBox;
                if (!hasText) continue;
                EXPECT_EQ(GetDlgItemText(dialog, c.id), std::u16string(c.text)) << t.id << " " << c.id;
            }
            const std::string name = "dialog-" + std::to_string(t.id) + ".png";
            EXPECT_TRUE(QtScreenshot(QString::fromStdString((shots / name).string())));
            checked = true;
            // PlainDialogProc ends a dialog with 1 or 0, so getting 7 back shows that this
            // callback closed it and not a button.
            EndDialog(dialog, 7);
        });
        EXPECT_EQ(DialogBox(t.id, window, [&](WindowHandle dialog, const Message& m) {
                      // The templates carry no list or combo entries, so the dialogs with such
                      // controls get sample lines for their screenshots. These branches don't
                      // return: the message goes on to PlainDialogProc, which still has to do the
                      // usual set-up.
                      if (m.kind == MessageKind::InitDialog && t.id == 107) {
                          for (const char16_t* s : {u"COM1:", u"COM2:"}) ComboAddString(dialog, 1003, s);
                          ComboSetCurSel(dialog, 1003, 0);
                          for (const char16_t* s : {u"4800", u"9600"}) ComboAddString(dialog, 1004, s);
                          ComboSetCurSel(dialog, 1004, 0);
                          for (int id : {3019, 3020}) {
                              ComboAddString(dialog, id, u"5");
                              ComboSetCurSel(dialog, id, 0);
                          }
                          ComboAddString(dialog, 1005, u"\\");
                          ComboSetCurSel(dialog, 1005, 0);
                          for (int id : {3017, 3021, 3022, 3023}) CheckDlgButton(dialog, id, true);
                      }
                      if (m.kind == MessageKind::InitDialog && t.id == 108) {
                          ListAddString(dialog, 1025, u"(지우기)");
                          ListAddString(dialog, 1025, u"( P xx )");
                          ListAddString(dialog, 1025, u"정상");
                          ListAddString(dialog, 1027, u"고개");
                      }
                      if (m.kind == MessageKind::InitDialog && t.id == 129) ListAddString(dialog, 1019, u"10:23(01:15) 정상");
                      if (m.kind == MessageKind::InitDialog && t.id == 130) {
                          ListAddString(dialog, 1021, u"현재시각  (오전) 10시 23분(System)");
                          ListAddString(dialog, 1021, u"산행시간  1시간 2분 5초");
                      }
                      if (m.kind == MessageKind::Paint && (t.id == 130 || t.id == 131 || t.id == 132)) {
                          PaintStruct ps;
                          DeviceContext* dc = BeginPaint(dialog, ps);
                          ExtTextOut(dc, t.id == 131 ? 30 : 1, t.id == 131 ? 3 : 5,
                                     t.id == 130 ? u"이모 저모" : t.id == 131 ? u"수평거리(2D)기준" : u"선택등산로 상황");
                          EndPaint(dialog, ps);
                          return false;
                      }
                      return PlainDialogProc(dialog, m);
                  }),
                  7);
        EXPECT_TRUE(checked) << t.id;
    }
}

TEST(QtDialogs, DoneButtonArrivesAsOkAndSelectionsNotify) {
    WindowHandle window = TheWindow();
    std::vector<std::pair<int, int>> commands;
    // The steps play a user: choose a line, type a name, try a line that isn't there, press OK.
    // Each helper answers false and fills `error` when it can't do its step.
    QTimer::singleShot(50, [&] {
        WindowHandle dialog = QtTopDialog();
        std::string error;
        EXPECT_TRUE(QtSelectItem(dialog, 1025, 1, error)) << error;
        EXPECT_TRUE(QtTypeText(dialog, 1002, QStringLiteral("정상"), error)) << error;
        // The list has two lines, rows 0 and 1, so row 5 is refused. The choice of row 1 must
        // survive this, as the OK branch below checks.
        EXPECT_FALSE(QtSelectItem(dialog, 1025, 5, error));
        EXPECT_TRUE(QtPressButton(dialog, kIdOk, error)) << error;  // the title strip's Done
    });
    const int result = DialogBox(108, window, [&](WindowHandle dialog, const Message& m) {
        if (m.kind == MessageKind::InitDialog) {
            SHInitDialog(dialog);
            ListAddString(dialog, 1025, u"(지우기)");
            ListAddString(dialog, 1025, u"( P xx )");
            ListSetCurSel(dialog, 1025, 0);  // no notification for the program's own choice
            return true;
        }
        if (m.kind == MessageKind::Command) {
            // Records every command in the order it arrives. The expected list has two entries, so
            // neither the program's own selection, nor the typing, nor the refused row may send
            // one.
            commands.emplace_back(m.command, m.notify);
            if (m.command == kIdOk) {
                EXPECT_EQ(GetDlgItemText(dialog, 1002, 63), u"정상");
                EXPECT_EQ(ListGetCurSel(dialog, 1025), 1);
                EndDialog(dialog, 1);
            }
        }
        return true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{1025, kNotifySelChange}, {kIdOk, kNotifyClicked}}));
}

TEST(QtDialogs, ControlOperationsAnswerAsEveryBackendDoes) { RunControlCases(TheWindow()); }

// The focus starts on the first control that takes it (the editor's name
// box), and never on a list box, where it would arrive as a choice of the
// first line: the summary page takes the keys itself.
TEST(QtDialogs, FocusStartsOnTheFirstControlAndMakesNoListChoice) {
    WindowHandle window = TheWindow();
    struct Case {
        int templateId;
        int list;
        const char* focus;  // class name, or for the dialog itself its object name
    };
    // Dialog 108 has an edit box to take the focus. In 130 it stays with the dialog's body,
    // although the dialog does have a list.
    static const Case kCases[] = {{108, 1025, "QLineEdit"}, {130, 1021, "body"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.templateId);
        std::vector<std::pair<int, int>> commands;
        std::string focused;
        QTimer::singleShot(50, [&] {
            // With no focused widget `focused` stays empty, which matches neither expected name,
            // so the comparison fails.
            if (QWidget* w = QApplication::focusWidget()) {
                focused = w->objectName() == QStringLiteral("body") ? "body" : w->metaObject()->className();
            }
            std::string error;
            EXPECT_TRUE(QtPressButton(QtTopDialog(), kIdOk, error)) << error;
        });
        DialogBox(c.templateId, window, [&](WindowHandle dialog, const Message& m) {
            if (m.kind == MessageKind::InitDialog) {
                SHInitDialog(dialog);
                ListAddString(dialog, c.list, u"첫째");
                ListAddString(dialog, c.list, u"둘째");
                return true;
            }
            if (m.kind == MessageKind::Command) {
                commands.emplace_back(m.command, m.notify);
                if (m.command == kIdOk) EndDialog(dialog, 1);
            }
            return true;
        });
        EXPECT_EQ(focused, c.focus);
        // A list that took the focus and chose its first line would put a selection change ahead
        // of this one click.
        EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{kIdOk, kNotifyClicked}}));
    }
}

namespace {

// A user's click on line `row` of list `id`: a press and a release of the
// left button where the list shows the line.
void ClickListRow(WindowHandle dialog, int id, int row) {
    auto* list = qobject_cast<QListWidget*>(qtbackend::gQt->ControlWidget(dialog, id, nullptr));
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is still
    // recorded.
    ASSERT_NE(list, nullptr) << id;
    ASSERT_LT(row, list->count());
    // visualItemRect answers in the viewport's coordinates. That is why the events below go to the
    // viewport and not to the list widget itself.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // A line scrolled out of sight can't be clicked by a user, so the row has to be visible for
    // the click to mean anything.
    ASSERT_TRUE(list->viewport()->rect().contains(at)) << id << " " << row;
    const QPointF global(list->viewport()->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    // The `buttons` argument is the state after the event: the left button is down after the press
    // and no button is down after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once, so the dialog has already reacted when the helper returns and
    // the caller can read the edit box straight away.
    QApplication::sendEvent(list->viewport(), &release);
}

// Entries 0 and 1 show up in list 1025 of both dialogs and entry 13 as the first line of list
// 1027, so the tests can click in two different lists.
NameStore TwoPeaks() {
    NameStore names;
    SetNameEntry(names, 0, u"보람봉");
    SetNameEntry(names, 1, u"매봉");
    SetNameEntry(names, 13, u"고개");
    return names;
}

}  // namespace

// Every click acts on the line clicked, in both roles of dialog 108: the
// name editor puts the clicked entry into the edit box and "수정" writes
// that entry; the naming dialog composes from the lines in the order
// clicked.
TEST(QtDialogs, ClickedListLinesActOnTheLineClicked) {
    WindowHandle window = TheWindow();
    {
        NameStore names = TwoPeaks();
        NameEditorState state;
        const auto path = std::filesystem::path(VORNEKA_BINARY_DIR) / "gui-clicked-names.txt";
        // Removes what an earlier run left, so that finding the file at the end proves this run
        // wrote it.
        std::filesystem::remove(path);
        std::vector<std::u16string> shown;
        QTimer::singleShot(50, [&] {
            WindowHandle dialog = QtTopDialog();
            ClickListRow(dialog, 1025, 0);
            shown.push_back(GetDlgItemText(dialog, kNameEdit, 63));
            ClickListRow(dialog, 1025, 1);
            shown.push_back(GetDlgItemText(dialog, kNameEdit, 63));
            ClickListRow(dialog, 1027, 0);  // another list: its line, and the first list's choice gone
            shown.push_back(GetDlgItemText(dialog, kNameEdit, 63));
            EXPECT_EQ(ListGetCurSel(dialog, 1025), -1);
            ClickListRow(dialog, 1025, 1);
            // Row 1 was clicked last, so pressing OK must write the new text to entry 1 and leave
            // entry 0 as it was. OK keeps the editor open; the Cancel after it ends the dialog.
            SetDlgItemText(dialog, kNameEdit, u"매봉재");
            std::string error;
            EXPECT_TRUE(QtPressButton(dialog, kIdOk, error)) << error;   // 수정
            EXPECT_TRUE(QtPressButton(dialog, kIdCancel, error)) << error;  // 종료
        });
        RunNameEditor(window, names, state, path);
        EXPECT_EQ(shown, (std::vector<std::u16string>{u"보람봉", u"매봉", u"고개"}));
        EXPECT_EQ(NameEntry(names, 0), u"보람봉");
        EXPECT_EQ(NameEntry(names, 1), u"매봉재");
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    {
        const NameStore names = TwoPeaks();
        NamingState state;
        std::vector<std::u16string> shown;
        QTimer::singleShot(50, [&] {
            WindowHandle dialog = QtTopDialog();
            // In the naming dialog two lines stand ahead of the names: row 1 gives P01, and
            // entries 0 and 1 are rows 2 and 3. Each click adds its text to the end of the edit
            // box.
            for (const auto& [list, row] : std::vector<std::pair<int, int>>{{1025, 1}, {1025, 2}, {1025, 3}, {1027, 0}}) {
                ClickListRow(dialog, list, row);
                shown.push_back(GetDlgItemText(dialog, kNameEdit, 63));
            }
            std::string error;
            EXPECT_TRUE(QtPressButton(dialog, kIdOk, error)) << error;
        });
        std::string name;
        ASSERT_TRUE(RunNamingDialog(window, names, state, name));
        EXPECT_EQ(shown, (std::vector<std::u16string>{u"P01", u"P01보람봉", u"P01보람봉매봉", u"P01보람봉매봉고개"}));
        // The dialog returns the name in CP949, so it is converted before it is compared with the
        // UTF-8 literal.
        EXPECT_EQ(Utf8FromCp949(name), "P01보람봉매봉고개");
    }
}

// A drop-down entry's note (after a tab, where a port leads) shows in the
// open list only: the closed box draws exactly what a box holding the name
// alone draws, and the open list is wide enough for the whole entry.
TEST(QtDialogs, ClosedPortBoxShowsTheNameAndTheOpenListWhereItLeads) {
    WindowHandle window = TheWindow();
    const std::u16string entry = u"COM1:\t/dev/ttyUSB0 (없음)";
    bool checked = false;
    QTimer::singleShot(50, [&] {
        WindowHandle dialog = QtTopDialog();
        auto* combo = qobject_cast<QComboBox*>(qtbackend::gQt->ControlWidget(dialog, 1003, nullptr));
        ASSERT_NE(combo, nullptr);
        // The reference box gets the same parent, font and geometry, so the text drawn is the one
        // thing that could make the two images differ.
        QComboBox nameAlone(combo->parentWidget());
        nameAlone.setFont(combo->font());
        nameAlone.setGeometry(combo->geometry());
        nameAlone.addItem(QStringLiteral("COM1:"));
        nameAlone.show();
        EXPECT_EQ(combo->grab().toImage(), nameAlone.grab().toImage());
        const QModelIndex first = combo->model()->index(0, 0);
        const auto* delegate = qobject_cast<QStyledItemDelegate*>(combo->view()->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        // In the open list the tab is shown as two spaces, and the width check below measures that
        // displayed form, not the stored entry.
        EXPECT_EQ(delegate->displayText(first.data(), QLocale()), QStringLiteral("COM1:  /dev/ttyUSB0 (없음)"));
        EXPECT_GE(combo->view()->minimumWidth(),
                  combo->fontMetrics().horizontalAdvance(QStringLiteral("COM1:  /dev/ttyUSB0 (없음)")));
        EXPECT_EQ(ComboGetText(dialog, 1003, 0), entry);  // the entry keeps its note
        checked = true;
        EndDialog(dialog, 0);
    });
    DialogBox(107, window, [&](WindowHandle dialog, const Message& m) {
        if (m.kind == MessageKind::InitDialog) {
            ComboAddString(dialog, 1003, entry);
            ComboSetCurSel(dialog, 1003, 0);
        }
        return PlainDialogProc(dialog, m);
    });
    EXPECT_TRUE(checked);
}

TEST(QtDialogs, ConcurrentDialogFromAWorkerRunsOnTheGuiThread) {
    WindowHandle window = TheWindow();
    // Zero means the dialog is still running: the main loop below waits for another value, which
    // works because the dialog ends with 1.
    std::atomic<int> result{0};
    std::atomic<bool> procOnGui{false};
    std::thread worker([&] {
        result = DialogBox(133, window, [&](WindowHandle dialog, const Message& m) {
            if (m.kind == MessageKind::InitDialog) procOnGui = QThread::currentThread() == qApp->thread();
            if (m.kind == MessageKind::Command && m.command == 1026) EndDialog(dialog, 1);
            return true;
        });
    });
    // The worker waits while the GUI thread runs the dialog in its own loop;
    // a tap on its default button, from within that loop, ends it.
    std::function<void()> tap = [&] {
        // The worker may not have opened its dialog yet, so the tap tries again every 10 ms until
        // there is one.
        if (QtTopDialog() == nullptr) {
            QTimer::singleShot(10, tap);
            return;
        }
        std::string error;
        EXPECT_TRUE(QtPressButton(QtTopDialog(), 1026, error)) << error;
    };
    QTimer::singleShot(10, tap);
    while (result == 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(procOnGui);
}

TEST(QtDrawing, MemorySurfacesDrawWithoutAWindow) {
    TestApp();
    WindowHandle surface = CreateMemorySurface(480, 536);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(GetClientRect(surface), (Rect{0, 0, 480, 536}));
    DeviceContext* dc = GetDC(surface);
    const Pen green = CreatePen(PenStyle::Solid, 2, Rgb(0, 255, 0));
    SelectObject(dc, green);
    MoveToEx(dc, 10, 100);
    LineTo(dc, 100, 100);
    const Point triangle[] = {{200, 200}, {240, 200}, {220, 240}};
    Polygon(dc, triangle);
    ReleaseDC(surface, dc);
    DeleteObject(green);
    ColorRef c = 0;
    ASSERT_TRUE(ReadSurfacePixel(surface, 50, 100, c));
    EXPECT_EQ(c, Rgb(0, 255, 0));
    // In row 215 the triangle reaches from about x = 208 to x = 232, so (220, 215) lies well
    // inside and clear of the green outline.
    ASSERT_TRUE(ReadSurfacePixel(surface, 220, 215, c));
    EXPECT_EQ(c, Rgb(255, 255, 255)) << "filled with the default white brush";
    // Nothing was drawn at this corner: a new surface starts out white.
    ASSERT_TRUE(ReadSurfacePixel(surface, 0, 0, c));
    EXPECT_EQ(c, Rgb(255, 255, 255));
    // Columns run from 0 to 479, so 480 is the first one outside and the read is refused.
    EXPECT_FALSE(ReadSurfacePixel(surface, 480, 0, c));
    DestroyMemorySurface(surface);
}

// A created font's height is read as GDI reads it: a positive height is the
// cell, so the em is the one whose cell (Qt's ascent plus descent of the UI
// font) lies nearest to it; a negative height is the em itself. The
// profile's label font (cell 12) writes "698m" 27 px wide in a 12 px cell,
// clear of the grid line below it.
TEST(QtDrawing, CreatedFontHeightsAreReadAsGdiReadsThem) {
    TestApp();
    const auto cell = [](int em) {
        const QFontMetricsF m(UiFont(em));
        return m.ascent() + m.descent();
    };
    struct Case {
        int height;  // as asked
        const char* what;
    };
    static const Case kCases[] = {{12, "the altitude profile's label font"}, {14, "the default font's cell"}, {20, "large"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LogFont lf;
        lf.height = c.height;
        const Font f = CreateFontIndirect(lf);
        ASSERT_TRUE(f);
        // Together with the next check this shows a nearest match: neither the em one larger nor
        // the one smaller may come closer. For a height of 12 the em is 10, so the cells of 11 and
        // 9 are tried against it.
        EXPECT_LE(std::abs(cell(f.pixelHeight) - c.height), std::abs(cell(f.pixelHeight + 1) - c.height));
        EXPECT_LE(std::abs(cell(f.pixelHeight) - c.height), std::abs(cell(f.pixelHeight - 1) - c.height));
        DeleteObject(f);
    }
    LogFont em;
    em.height = -12;
    const Font byEm = CreateFontIndirect(em);
    EXPECT_EQ(byEm.pixelHeight, 12);
    DeleteObject(byEm);
    // A LogFont left at its defaults gives the same em of 12 as the explicit -12 above.
    const Font byDefault = CreateFontIndirect(LogFont{});
    EXPECT_EQ(byDefault.pixelHeight, 12);
    DeleteObject(byDefault);

    WindowHandle surface = CreateMemorySurface(100, 40);
    DeviceContext* dc = GetDC(surface);
    LogFont label;
    label.height = 12;
    label.charset = 130;
    const Font labelFont = CreateFontIndirect(label);
    EXPECT_EQ(labelFont.pixelHeight, 10);
    const Font old = SelectObject(dc, labelFont);
    EXPECT_EQ(GetTextExtent(dc, u"698m"), (Size{27, 12}));
    const Pen black = CreatePen(PenStyle::Solid, 1, Rgb(0, 0, 0));
    SelectObject(dc, black);
    // The line goes down before the text on purpose: a cell even one row too high would paint its
    // yellow background over row 20, and the last check would see it.
    MoveToEx(dc, 0, 20);
    LineTo(dc, 100, 20);
    SetBkColor(dc, Rgb(255, 255, 0));
    ExtTextOut(dc, 3, 20 - 12, u"698m");  // a grid label above its line
    // The earlier font is selected again so that the label font is no longer in use when it is
    // deleted.
    SelectObject(dc, old);
    ReleaseDC(surface, dc);
    DeleteObject(labelFont);
    DeleteObject(black);
    ColorRef c = 0;
    // The text starts at x = 3 and is 27 wide, so its last column is 29; its top row is 20 - 12 =
    // 8. Yellow at this point confirms the cell's width and position together.
    ASSERT_TRUE(ReadSurfacePixel(surface, 29, 8, c));
    EXPECT_EQ(c, Rgb(255, 255, 0)) << "the cell's first row";
    ASSERT_TRUE(ReadSurfacePixel(surface, 10, 20, c));
    EXPECT_EQ(c, Rgb(0, 0, 0)) << "the grid line under the cell";
    DestroyMemorySurface(surface);
}

TEST(QtApplication, QtsOwnTextsAreKoreanWhateverTheLocale) {
    TestApp();
    // The default is set to English first, so that Korean afterwards can't simply come from the
    // machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(InstallKoreanTranslations()) << "Qt's Korean catalogues (qt6-translations-l10n) are missing";
    EXPECT_EQ(QLocale().language(), QLocale::Korean);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("취소"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("다음에서 찾기:"));
}

TEST(QtApplication, DefaultScaleIsTheLargestWholeOneUpToTwoThatFits) {
    // Legend: window at scale 1, free area of the screen, scale.
    struct Case {
        int w, h, freeW, freeH, scale;
    };
    // At scale 2 this window needs 496 x 668. Both sides have to fit: 640 x 472 is wide enough but
    // too low, and so stays at 1.
    static const Case kCases[] = {
        {248, 334, 1920, 1040, 2},  // a full-HD desktop
        {248, 334, 496, 668, 2},    // exactly fits at 2
        {248, 334, 496, 667, 1},    // one pixel short
        {248, 334, 640, 472, 1},    // 1280 x 1024 at a device pixel ratio of 2, panel off
        {248, 334, 3840, 2100, 2},  // never more than 2 by default
        {248, 334, 100, 100, 1},    // too small even at 1: 1
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FittingScale(c.w, c.h, c.freeW, c.freeH), c.scale) << c.freeW << "x" << c.freeH;
}

TEST(QtWindow, CommandBarButtonsNameTheirCommandAndTheWheelZooms) {
    TheWindow();
    // The tool buttons are found by object name, which is "button" followed by the command's
    // number.
    auto* zoomIn = QtMainFrame()->findChild<QToolButton*>(QStringLiteral("button40100"));
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_EQ(zoomIn->toolTip(), QStringLiteral("확대"));
    for (const CommandButton& b : CommandBarButtons()) {
        if (b.style == CommandButtonStyle::Separator) continue;
        auto* button = QtMainFrame()->findChild<QToolButton*>(QStringLiteral("button%1").arg(b.command));
        ASSERT_NE(button, nullptr) << b.command;
        EXPECT_FALSE(button->toolTip().isEmpty()) << b.command;
    }

    QWidget* surface = QtMainFrame()->childAt(120, 150);
    ASSERT_NE(surface, nullptr);
    // A reference into the shared state, so each change made by the wheel handler is seen at once.
    // It starts at 1 because an earlier test may have left another zoom.
    double& zoom = TheApp().map.screen.view.zoom;
    zoom = 1;
    // Qt counts wheel turns in eighths of a degree, and one notch of a usual mouse is 15 degrees,
    // or 120.
    auto turn = [&](int eighths) {
        QWheelEvent e(QPointF(120, 150), QPointF(surface->mapToGlobal(QPoint(120, 150))), QPoint(),
                      QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &e);
    };
    turn(120);  // one notch away from the user: 40100
    EXPECT_DOUBLE_EQ(zoom, 1.3);
    turn(60);   // half a notch of a touchpad: nothing yet
    EXPECT_DOUBLE_EQ(zoom, 1.3);
    // The two halves add up to one notch (60 + 60 = 120), so the zoom takes one more step, from
    // 1.3 to 1.69.
    turn(60);
    EXPECT_DOUBLE_EQ(zoom, 1.3 * 1.3);
    turn(-240);  // two notches back: 40110 twice
    // Two steps back undo the two steps in. The result may be off by a rounding error, hence a
    // tolerance instead of an exact comparison.
    EXPECT_NEAR(zoom, 1.0, 1e-12);
}
