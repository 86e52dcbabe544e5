// Input as a user would give it, for the scripted mode and GUI tests:
// stylus, keys and the controls of the open dialog; and screenshots.
#include <unistd.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include <filesystem>

#include "core/platform/qt/qt_backend.h"
#include "core/safe_file.h"
#include "core/platform/qt/qt_platform.h"

using namespace qtbackend;

// The picture is encoded in memory first, so a failed grab or encoding returns false before any
// file exists.
bool QtScreenshot(const QString& path) {
    QWidget* frame = QtMainFrame();
    if (!frame) return false;
    // Events already waiting, such as repaints, are handled first so that the grab sees their
    // effect.
    QApplication::processEvents();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !frame->grab().save(&buffer, "PNG")) return false;
    // A new file only: a name that is taken (a link, someone's file) is
    // refused rather than written through or replaced.
    const std::filesystem::path file = path.toStdString();
    const int fd = CreateNewFile(file);
    if (fd < 0) return false;
    bool written = WriteAll(fd, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    // close comes first in the expression, so the descriptor is closed even after a failed write,
    // and an error it reports counts as a failed write.
    written = ::close(fd) == 0 && written;
    if (!written) ::unlink(file.c_str());
    return written;
}

// Each call sends one mouse event. A press picks the deepest child under the point, or the frame
// itself, and later calls go to that widget even when the point has left it. Any kind other than
// StylusDown and StylusUp is sent as a move.
void QtSimulateStylus(MessageKind kind, int x, int y) {
    QWidget* frame = QtMainFrame();
    if (!frame) return;
    static QPointer<QWidget> grabbed;  // the widget that took the press gets the rest of the stroke
    const QPoint framePos(x, y);
    QWidget* target = grabbed;
    // A press looks afresh even if the last stroke never ended. The QPointer turns null when its
    // widget is deleted, and the rest of that stroke goes to whatever lies under the point.
    if (kind == MessageKind::StylusDown || !target) {
        target = frame->childAt(framePos);
        if (!target) target = frame;
    }
    // In a stroke that has left its widget these coordinates lie outside it: for a widget at x
    // 100, a move to frame x 90 arrives as -10.
    const QPoint local = target->mapFrom(frame, framePos);
    const QPoint global = frame->mapToGlobal(framePos);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    // Qt wants the buttons held after the event: left during press and move, none on release. The
    // button that changed is given separately and is none for a move.
    Qt::MouseButtons buttons = Qt::LeftButton;
    if (kind == MessageKind::StylusDown) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        grabbed = target;
    } else if (kind == MessageKind::StylusUp) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        buttons = Qt::NoButton;
        grabbed = nullptr;
    }
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void QtSimulateKey(int qtKey) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QtMainFrame();
    if (!target) return;
    // The events carry no text, so a letter key types nothing into a line edit; QtTypeText fills
    // those.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

namespace {
// A left-button press and release at `at` (px of `target`).
void ClickAt(QWidget* target, QPoint at) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Sets `error` only when it returns null; on success the caller's string stays as it was.
QWidget* FindControl(WindowHandle dialog, int id, ControlKind& kind, std::string& error) {
    if (!dialog || !gQt) {
        error = "no dialog is open";
        return nullptr;
    }
    QWidget* widget = gQt->ControlWidget(dialog, id, &kind);
    if (!widget) error = "dialog " + std::to_string(dialog->templateId) + " has no control " + std::to_string(id);
    return widget;
}
}  // namespace

bool QtSelectItem(WindowHandle dialog, int id, int index, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        if (index < 0 || index >= list->count()) {
            error = "list " + std::to_string(id) + " has no entry " + std::to_string(index);
            return false;
        }
        // A tap on the line, as a user's: pressed and released where the
        // list shows it, so the choice arrives by the path a mouse takes.
        QListWidgetItem* item = list->item(index);
        // Scrolling must come before measuring, because visualItemRect depends on the scroll
        // position.
        list->scrollToItem(item);
        const QRect rect = list->visualItemRect(item);
        // Only the centre has to show: in a viewport 100 px high, a 16 px line at y 90 has its
        // centre at 97 and is tapped, one at y 95 has it at 102 and is refused.
        if (!list->isVisible() || rect.isEmpty() || !list->viewport()->rect().contains(rect.center())) {
            error = "list " + std::to_string(id) + " does not show entry " + std::to_string(index);
            return false;
        }
        // The viewport, not the list, takes the mouse events, and `rect` is in its coordinates.
        ClickAt(list->viewport(), rect.center());
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (index < 0 || index >= combo->count()) {
            error = "list " + std::to_string(id) + " has no entry " + std::to_string(index);
            return false;
        }
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted here, also when the entry was already current.
        Q_EMIT combo->activated(index);
        return true;
    }
    error = "control " + std::to_string(id) + " is not a list";
    return false;
}

bool QtSetCheck(WindowHandle dialog, int id, bool checked, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    auto* box = qobject_cast<QCheckBox*>(widget);
    if (!box) {
        error = "control " + std::to_string(id) + " is not a check box";
        return false;
    }
    // click toggles, so it is called only when the state differs; unlike setChecked it also emits
    // clicked.
    if (box->isChecked() != checked) box->click();
    return true;
}

bool QtTypeText(WindowHandle dialog, int id, const QString& text, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit) {
        error = "control " + std::to_string(id) + " is not an edit box";
        return false;
    }
    edit->setFocus();
    // Replaces the whole content rather than adding to it, and emits textChanged but not
    // textEdited.
    edit->setText(text);
    return true;
}

bool QtPressButton(WindowHandle dialog, int id, std::string& error) {
    ControlKind kind{};
    QWidget* widget = FindControl(dialog, id, kind, error);
    if (!widget) return false;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button) {
        error = "control " + std::to_string(id) + " is not a button";
        return false;
    }
    // click does nothing on a disabled button, so without this test the caller would be told of a
    // press that never happened.
    if (!button->isEnabled()) {
        error = "button " + std::to_string(id) + " is greyed";
        return false;
    }
    // Directly connected slots run inside click: if one opens a modal loop, this call returns only
    // after that loop ends.
    button->click();
    return true;
}
