/*
 * Drives the platform functions for windows, drawing, dialogs, the clock and the command bar
 * without a screen, and compares what was recorded with expected text. A RecordingBackend has to
 * exist before windows or dialogs are used, because the free functions work through it. Drawing is
 * collected per window and emptied by TakeDrawing, while dialogs, message boxes and sounds go to
 * one event log. Answers and dialog drivers are set before the call that uses them, since that
 * call returns only when the dialog is done.
 */
#include "core/platform/recording_backend.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/captions.h"
#include "resources/dialog_templates.h"
#include "support/control_cases.h"

namespace {

// A window whose procedure runs `paint` on each Paint message.
struct PaintedWindow {
    // Declared first so that it is constructed before the constructor body creates the window.
    RecordingBackend backend;
    std::function<void(DeviceContext*)> paint;
    WindowHandle window = nullptr;

    PaintedWindow() {
        WindowShape shape;
        // The procedure captures this, so a PaintedWindow has to stay where it was constructed; a
        // copy or move would leave the window calling into the old object.
        shape.proc = [this](WindowHandle w, const Message& m) -> std::intptr_t {
            if (m.kind != MessageKind::Paint) return DefWindowProc(w, m);
            PaintStruct ps;
            DeviceContext* dc = BeginPaint(w, ps);
            if (paint) paint(dc);
            EndPaint(w, ps);
            return 0;
        };
        shape.clientHeight = 268;
        window = CreateMainWindow(shape);
    }
    // Runs f as one paint and returns only the lines of that paint: earlier lines are thrown away
    // first, and PaintPending delivers the Paint message before it returns. With erase left false
    // no Erase line comes before those of f.
    std::vector<std::string> Draw(std::function<void(DeviceContext*)> f, bool erase = false) {
        paint = std::move(f);
        backend.TakeDrawing(window);
        InvalidateRect(window, erase);
        backend.PaintPending();
        return backend.TakeDrawing(window);
    }
};

}  // namespace

// Colours are printed with red in the lowest byte, so Rgb(255, 0, 0) reads 0x000000FF and Rgb(0,
// 0, 255) reads 0x00FF0000. A new context has a black pen of width 1, a white brush and opaque
// text on white.
TEST(RecordingDrawing, NewContextDefaultsAndSelectedObjectsStay) {
    PaintedWindow w;
    const auto lines = w.Draw([](DeviceContext* dc) {
        Rectangle(dc, 1, 2, 7, 8);  // default pen and brush
        ExtTextOut(dc, 0, 254, u"가A");
        const Pen red = CreatePen(PenStyle::Solid, 1, Rgb(255, 0, 0));
        const Brush green = CreateSolidBrush(Rgb(0, 255, 0));
        const Pen old = SelectObject(dc, red);
        SelectObject(dc, green);
        Ellipse(dc, 10, 10, 16, 16);
        Rectangle(dc, 20, 20, 26, 26);  // red pen still selected
        SetBkMode(dc, BkMode::Transparent);
        SetTextColor(dc, Rgb(0, 0, 255));
        ExtTextOut(dc, 4, 5, std::string_view("km"));
        // The first SelectObject returned the default pen; putting it back takes the red one out
        // of the context before it is deleted.
        SelectObject(dc, old);
        DeleteObject(red);
        DeleteObject(green);
    });
    const std::vector<std::string> expected{
        "Rectangle 1,2,7,8 pen=1/0x00000000 brush=0x00FFFFFF",
        "ExtTextOut 0,254 \"가A\" color=0x00000000 bk=opaque/0x00FFFFFF",
        "Ellipse 10,10,16,16 pen=1/0x000000FF brush=0x0000FF00",
        "Rectangle 20,20,26,26 pen=1/0x000000FF brush=0x0000FF00",
        "ExtTextOut 4,5 \"km\" color=0x00FF0000 bk=transparent",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(LiveDrawingObjects(), 0);
}

TEST(RecordingDrawing, LinesFollowTheCurrentPositionAndPolygonKeepsItsPoints) {
    PaintedWindow w;
    const auto lines = w.Draw([](DeviceContext* dc) {
        // A move records no line of its own; it shows only as the start of the next LineTo.
        MoveToEx(dc, 0, 134);
        LineTo(dc, 240, 134);
        LineTo(dc, 240, 134);  // zero length: still a call, draws nothing on a screen
        Point previous;
        MoveToEx(dc, 120, 0, &previous);
        EXPECT_EQ(previous, (Point{240, 134}));
        LineTo(dc, 120, 268);
        const Point arrow[] = {{226, 28}, {231, 48}, {222, 48}};
        Polygon(dc, arrow);
    });
    const std::vector<std::string> expected{
        "LineTo 0,134 -> 240,134 pen=1/0x00000000",
        "LineTo 240,134 -> 240,134 pen=1/0x00000000",
        "LineTo 120,0 -> 120,268 pen=1/0x00000000",
        "Polygon 226,28 231,48 222,48 pen=1/0x00000000 brush=0x00FFFFFF",
    };
    EXPECT_EQ(lines, expected);
}

// The erase request in the middle survives the later one without erase, and the three requests end
// in a single paint. PaintPending returns how many paints it ran, hence 1 and then 0.
TEST(RecordingDrawing, EraseIsReportedOncePerPaintAndRequestsCoalesce) {
    PaintedWindow w;
    w.paint = [](DeviceContext*) {};
    w.backend.TakeDrawing(w.window);
    InvalidateRect(w.window, false);
    InvalidateRect(w.window, true);
    InvalidateRect(w.window, false);
    EXPECT_EQ(w.backend.PaintPending(), 1);
    EXPECT_EQ(w.backend.PaintPending(), 0);
    EXPECT_EQ(w.backend.TakeDrawing(w.window), (std::vector<std::string>{"Erase 0,0,240,268"}));
}

TEST(RecordingDrawing, FailedCallsLeaveTheContextUsable) {
    PaintedWindow w;
    // The count starts here: the first CreatePen succeeds and the second returns a null pen.
    FailNthCall(FaultKind::CreatePen, 2);
    const Pen first = CreatePen(PenStyle::Solid, 2, Rgb(0, 255, 0));
    const Pen second = CreatePen(PenStyle::Solid, 2, Rgb(0, 0, 0));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    FailNthCall(FaultKind::GetDC, 1);
    EXPECT_EQ(GetDC(w.window), nullptr);
    // The fault was used up by the call before, so the same request now succeeds.
    DeviceContext* dc = GetDC(w.window);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(SelectObject(dc, second));  // a null object changes nothing
    SelectObject(dc, first);
    LineTo(dc, 3, 4);
    ReleaseDC(w.window, dc);
    DeleteObject(first);
    ClearFaults();
    // The line starts at 0,0, the current position of a new context, and carries the first pen,
    // which the null one did not displace.
    EXPECT_EQ(w.backend.TakeDrawing(w.window), (std::vector<std::string>{"LineTo 0,0 -> 3,4 pen=2/0x0000FF00"}));
}

// No paint function is set and no erase is asked for, so the 50 paints on this thread add no lines
// and the total must be exactly the reader's 200 ellipses.
TEST(RecordingDrawing, ConcurrentGetDcFromAnotherThreadRecordsEveryCall) {
    PaintedWindow w;
    w.backend.TakeDrawing(w.window);
    std::thread reader([&] {
        DeviceContext* dc = GetDC(w.window);
        for (int i = 0; i < 200; ++i) Ellipse(dc, i, 0, i + 6, 6);
        ReleaseDC(w.window, dc);
    });
    for (int i = 0; i < 50; ++i) {
        InvalidateRect(w.window, false);
        w.backend.PaintPending();
    }
    // The reader has to finish before the drawing is taken, or its last calls could be missing
    // from the count.
    reader.join();
    EXPECT_EQ(w.backend.TakeDrawing(w.window).size(), 200u);
}

TEST(RecordingDialogs, ScriptedAnswersAndEventLog) {
    RecordingBackend backend;
    backend.AnswerNextMessageBox(ScriptedAnswer::Kind::No);
    EXPECT_EQ(MessageBox(nullptr, u"기존궤적을 제거하겠습니까?", kCaptionNotice, MessageBoxButtons::YesNo),
              MessageBoxResult::No);
    EXPECT_EQ(MessageBox(nullptr, u"제1기준점을 변경하겠습니까?", kCaptionNotice, MessageBoxButtons::YesNo),
              MessageBoxResult::Yes);  // no answer queued: the default button
    std::string path;
    backend.AnswerNextFileDialog(std::string("/tmp/a.bex"));
    EXPECT_TRUE(GetOpenFileName(nullptr, {u"Vorneka Map File(*.bex)", u"*.bex", u"bex"}, path));
    EXPECT_EQ(path, "/tmp/a.bex");
    // The single queued file answer was used by the call before; with none left the dialog counts
    // as cancelled and returns false.
    EXPECT_FALSE(GetOpenFileName(nullptr, {u"Vorneka Track File(*.bxt)", u"*.bxt", u"bxt"}, path));
    MessageBeep();
    PlaySound("/x/Vorneka.wav");
    // The log keeps the order of the calls. A file dialog is logged by its filter's description,
    // without its outcome, and a sound by its file name without the directory.
    const std::vector<std::string> expected{
        "message 확인: 기존궤적을 제거하겠습니까?", "answer no",
        "message 확인: 제1기준점을 변경하겠습니까?", "answer yes",
        "file-dialog Vorneka Map File(*.bex)",      "file-dialog Vorneka Track File(*.bxt)",
        "beep",                                     "sound Vorneka.wav",
    };
    EXPECT_EQ(backend.Events(), expected);
}

TEST(RecordingDialogs, ControlsOfATemplateAndTheirNotifications) {
    RecordingBackend backend;
    std::vector<int> selections;
    // The driver plays the user. It runs after InitDialog has filled the controls, so index 2 of
    // combo 1004 is already u"19200".
    backend.SetDialogDriver([&](WindowHandle dlg, int templateId) {
        EXPECT_EQ(templateId, 107);
        EXPECT_TRUE(backend.DialogIsFullScreen(dlg));
        ComboSetCurSel(dlg, 1004, 2);
        // Setting the selection from code sends no notification, so the driver sends it itself.
        // That is why selections ends up as {2}, with no 0 from the InitDialog handler.
        backend.SendDialogCommand(dlg, 1004, kNotifySelChange);
        backend.SendDialogCommand(dlg, kIdOk);
    });
    const int result = DialogBox(107, nullptr, [&](WindowHandle dlg, const Message& m) {
        if (m.kind == MessageKind::InitDialog) {
            SHInitDialog(dlg);
            for (const char16_t* s : {u"4800", u"9600", u"19200", u"38400"}) ComboAddString(dlg, 1004, s);
            ComboSetCurSel(dlg, 1004, 0);
            CheckDlgButton(dlg, 3017, true);
            for (const char16_t* s : {u"\\", u"Storage Card", u"gps"}) ComboAddString(dlg, 1005, s);
            // The search compares whole strings but ignores case, so u"storage card" finds
            // u"Storage Card" at index 1; a text that is not there gives -1.
            EXPECT_EQ(ComboFindStringExact(dlg, 1005, 0, u"storage card"), 1);
            EXPECT_EQ(ComboFindStringExact(dlg, 1005, 0, u"none"), -1);
            return true;
        }
        if (m.kind == MessageKind::Command && m.command == 1004 && m.notify == kNotifySelChange) {
            selections.push_back(ComboGetCurSel(dlg, 1004));
        }
        if (m.kind == MessageKind::Command && m.command == kIdOk) {
            EXPECT_TRUE(IsDlgButtonChecked(dlg, 3017));
            EXPECT_FALSE(IsDlgButtonChecked(dlg, 3018));
            EXPECT_EQ(ComboGetText(dlg, 1004, ComboGetCurSel(dlg, 1004)), u"19200");
            EXPECT_EQ(GetDlgItemText(dlg, 9999), u"");  // unknown control: empty
            EndDialog(dlg, 1);
        }
        return true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(selections, (std::vector<int>{2}));
    EXPECT_EQ(backend.Events(), (std::vector<std::string>{"dialog-open 107", "dialog-close 107 1"}));
    // An id without a template opens nothing and returns -1.
    EXPECT_EQ(DialogBox(999, nullptr, [](WindowHandle, const Message&) { return true; }), -1);
}

TEST(RecordingDialogs, ListInsertAndEditTextLimits) {
    RecordingBackend backend;
    backend.SetDialogDriver([&](WindowHandle dlg, int) {
        ListAddString(dlg, 1021, u"(순방향)");
        ListAddString(dlg, 1021, u"최근점");
        // Inserting at index 1 pushes u"최근점" from 1 to 2.
        ListInsertString(dlg, 1021, 1, u"종착점");
        EXPECT_EQ(ListGetCount(dlg, 1021), 3);
        EXPECT_EQ(ListGetText(dlg, 1021, 1), u"종착점");
        EXPECT_EQ(ListGetText(dlg, 1021, 2), u"최근점");
        EndDialog(dlg, kIdOk);
    });
    EXPECT_EQ(DialogBox(130, nullptr, [](WindowHandle, const Message&) { return false; }), kIdOk);
    backend.SetDialogDriver([&](WindowHandle dlg, int) {
        SetDlgItemText(dlg, 1002, u"0123456789");
        // The limit of 4 counts characters of text, with no place taken by a terminator.
        EXPECT_EQ(GetDlgItemText(dlg, 1002, 4), u"0123");
        // a dialog left open by its driver ends with -1
    });
    EXPECT_EQ(DialogBox(108, nullptr, [](WindowHandle, const Message&) { return false; }), -1);
}

TEST(RecordingDialogs, ControlOperationsAnswerAsEveryBackendDoes) {
    // Not referred to again, but it has to be alive while the shared cases run, as they call the
    // free functions.
    RecordingBackend backend;
    RunControlCases(nullptr);
}

TEST(RecordingClock, SetRunsOnFrozenStays) {
    LocalTime t;
    t.year = 2008;
    t.month = 6;
    t.day = 21;
    t.hour = 5;
    t.minute = 16;
    FreezeLocalClock(t);
    const LocalTime a = GetLocalTime();
    EXPECT_EQ(a.year, 2008);
    EXPECT_EQ(a.hour, 5);
    // The day of the week was not set in t; the clock works it out from the date.
    EXPECT_EQ(a.dayOfWeek, 6);  // a Saturday
    SetLocalClock(t);
    // This clock runs on from t, but it is read at once, so the minute is still 16.
    const LocalTime b = GetLocalTime();
    EXPECT_EQ(b.day, 21);
    EXPECT_EQ(b.minute, 16);
    ResetLocalClock();
    // After the reset the time comes from the machine again, so this relies on the host's clock
    // being set.
    EXPECT_GE(GetLocalTime().year, 2024);
}

TEST(CommandButtons, CheckButtonsFlipAndGreyedButtonsTakeNoPress) {
    RecordingBackend backend;
    std::vector<int> commands;
    WindowShape shape;
    shape.proc = [&](WindowHandle w, const Message& m) -> std::intptr_t {
        // Records each command that reaches the window, which shows that a refused press sends
        // nothing.
        if (m.kind == MessageKind::Command) commands.push_back(m.command);
        return DefWindowProc(w, m);
    };
    WindowHandle window = CreateMainWindow(shape);
    const CommandButton buttons[] = {
        {0, 40100, CommandButtonStyle::Button, 0, {}},
        {-1, 0, CommandButtonStyle::Separator, 5, {}},
        {2, 40130, CommandButtonStyle::Button, 0, {}},
        {3, 40135, CommandButtonStyle::Check, 0, {}},
    };
    ASSERT_TRUE(CreateCommandBar(window, {{}, {}, buttons}));
    EXPECT_EQ(GetCommandButtonState(40135), kButtonEnabled);
    // A press on a check button flips its state and also sends its command.
    EXPECT_TRUE(PressCommandButton(40135));
    EXPECT_EQ(GetCommandButtonState(40135), kButtonEnabled | kButtonChecked);
    // This state replaces the enabled one, so the press below is refused just like that of the
    // unknown id 12345.
    SetCommandButtonState(40130, kButtonIndeterminate);
    EXPECT_FALSE(PressCommandButton(40130));
    EXPECT_FALSE(PressCommandButton(12345));
    EXPECT_TRUE(PressCommandButton(40100));
    EXPECT_EQ(commands, (std::vector<int>{40135, 40100}));
    DestroyCommandBar(window);
}

// The texts a window shows are kept from the start of its last paint on,
// from the paint and from contexts got meanwhile, at most kMaxDrawnTexts.
TEST(DrawnTexts, KeptSinceTheLastPaintWhileAsked) {
    PaintedWindow w;
    w.Draw([](DeviceContext* dc) { ExtTextOut(dc, 1, 2, std::string_view("꺼짐")); });
    EXPECT_TRUE(DrawnTexts(w.window).empty());  // not kept until asked
    KeepDrawnTexts(true);
    w.Draw([](DeviceContext* dc) { ExtTextOut(dc, 1, 2, std::string_view("첫 페인트")); });
    // The start of this paint drops the text of the one before, so u"둘째" comes first in the list.
    // It was drawn as a narrow string and is read back as UTF-16.
    w.Draw([](DeviceContext* dc) { ExtTextOut(dc, 3, 4, std::string_view("둘째")); });
    DeviceContext* dc = GetDC(w.window);
    // Drawn outside a paint, this text is added to those of the last paint instead of replacing
    // them.
    ExtTextOut(dc, 5, 6, std::u16string_view(u"탭"));
    ReleaseDC(w.window, dc);
    auto texts = DrawnTexts(w.window);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].x, 3);
    EXPECT_EQ(texts[0].y, 4);
    EXPECT_EQ(texts[0].text, u"둘째");
    EXPECT_EQ(texts[1].text, u"탭");
    dc = GetDC(w.window);
    // Two texts are already held, so this goes past the limit by 12 and the size must stop at
    // kMaxDrawnTexts.
    for (std::size_t i = 0; i < kMaxDrawnTexts + 10; ++i) ExtTextOut(dc, 0, 0, std::u16string_view(u"x"));
    ReleaseDC(w.window, dc);
    EXPECT_EQ(DrawnTexts(w.window).size(), kMaxDrawnTexts);
    // The setting belongs to no window or backend object, so it is switched off here to keep it
    // from reaching later tests.
    KeepDrawnTexts(false);
}
