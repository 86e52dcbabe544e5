// Message boxes, the file dialog and dialogs built from their templates.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "core/platform/qt/qt_backend.h"

namespace qtbackend {

// Shows message boxes, a file picker and template-built dialogs through Qt, and reads or changes
// the controls inside those dialogs. The public calls pass their work to RunOnGui. RunDialog
// builds a QtWindow record, has MakeControl create the widgets, delivers InitDialog, and waits in
// a nested event loop. Widget signals travel through Notify to the record as command messages,
// while Control calls find their widget in the record's id map. EndDialog marks the record ended
// and quits the loop; the teardown then happens in RunDialog.
MessageBoxResult QtBackend::MessageBox(WindowHandle, std::u16string_view text, std::u16string_view caption,
                                      MessageBoxButtons buttons) {
    const QString qText = ToQString(text);
    const QString qCaption = ToQString(caption);
    return RunOnGui([&] {
        QMessageBox box(frame_);
        box.setWindowTitle(qCaption);
        box.setText(qText);
        box.setFont(MakeUiFont(12));
        // Anything but a press on the yes button counts as No, including closing the box with
        // Escape or from its title bar.
        if (buttons == MessageBoxButtons::YesNo) {
            QPushButton* yes = box.addButton(QStringLiteral("예"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("아니요"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.exec();
            return box.clickedButton() == yes ? MessageBoxResult::Yes : MessageBoxResult::No;
        }
        QPushButton* ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.exec();
        return MessageBoxResult::Ok;
    });
}

bool QtBackend::GetOpenFileName(WindowHandle, const OpenFileRequest& request, std::string& path) {
    return RunOnGui([&] {
        QFileDialog dialog(frame_, QString(), QString::fromStdString(StorageRoot()), ToQString(request.filterName));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(ToQString(request.defaultExtension));
        // A cancelled dialog returns before path is assigned, so the caller's string keeps its
        // former value.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        path = dialog.selectedFiles().front().toStdString();
        return true;
    });
}

int QtBackend::DialogBox(int templateId, WindowHandle owner, DialogProc proc) {
    // The lambda holds its arguments by reference and moves proc out, so it must have finished
    // before this method returns; the call blocks for the whole life of the dialog.
    return RunOnGui([&] { return RunDialog(templateId, owner, std::move(proc)); });
}

void QtBackend::EndDialog(WindowHandle dialog, int result) {
    RunOnGui([&] {
        auto* w = static_cast<QtWindow*>(dialog);
        // The first result stands: ending a dialog with 1 and then with 2 still makes RunDialog
        // return 1.
        if (w->ended) return;
        w->ended = true;
        w->result = result;
        // There is no loop yet while the InitDialog handler runs. The ended flag alone then tells
        // RunDialog to skip showing the dialog.
        if (w->loop) w->loop->quit();
    });
}

void QtBackend::SHInitDialog(WindowHandle dialog) {
    RunOnGui([&] {
        auto* w = static_cast<QtWindow*>(dialog);
        // The flag has to be set before the layout call, which reads it to choose between the
        // full-screen page and the framed box.
        w->fullScreen = true;
        LayOutDialog(w);
    });
}

Backend::ControlResult QtBackend::Control(WindowHandle dialog, const ControlCall& call) {
    return RunOnGui([&] { return ControlOnGui(static_cast<QtWindow*>(dialog), call); });
}

// Returns null for a null dialog, an unknown id or an entry without a widget. The kind argument is
// optional and may be null.
QWidget* QtBackend::ControlWidget(WindowHandle dialog, int id, ControlKind* kind) {
    auto* w = static_cast<QtWindow*>(dialog);
    if (!w) return nullptr;
    // In a full-screen dialog this id means the strip's button, even if the template has a control
    // of its own with the same id.
    if (id == kIdOk && w->fullScreen && w->titleStrip) {
        // The Done button of the title strip.
        if (kind) *kind = ControlKind::Button;
        return w->titleStrip->findChild<QPushButton*>(QStringLiteral("done"));
    }
    auto it = w->controls.find(id);
    if (it == w->controls.end() || !it->second.widget) return nullptr;
    if (kind) *kind = it->second.kind;
    return it->second.widget;
}

void QtBackend::Notify(QtWindow* w, int id, int code) {
    w->Deliver(CommandMessage(id, code));
}

// Eats input to the window under a small modal dialog.
class InputBlocker : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Accepting the event stops Qt from passing it on to the parent, which is the main frame.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// A list box that tells its dialog of a choice once the choice stands. A
// press makes its row current before it selects it, so a dialog told at the
// current-row change would read the row chosen before; the notification
// waits for the click to end. A choice made with the keys is told at once.
class ChoiceList : public QListWidget {
public:
    ChoiceList(QWidget* parent, std::function<void()> notify) : QListWidget(parent), notify_(std::move(notify)) {
        // Selection changes during a mouse press are held back by clicking_. Changes made by
        // ControlOnGui do not arrive here either, because it blocks the list's signals while it
        // works.
        QObject::connect(this, &QListWidget::itemSelectionChanged, [this] {
            if (!clicking_ && !selectedItems().isEmpty()) notify_();
        });
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Set before the base handler runs, since that handler changes the selection and so emits
        // the signal tested above. A press below the last row leaves the flag false, and its
        // release reports nothing.
        clicking_ = e->button() == Qt::LeftButton && itemAt(e->position().toPoint()) != nullptr;
        QListWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class goes first so that the selection is final when the dialog is told.
        // Clicking a row that was already selected notifies again, although the selection did not
        // change.
        QListWidget::mouseReleaseEvent(e);
        if (!clicking_ || e->button() != Qt::LeftButton) return;
        // Cleared before notify_ runs, so that a selection change made while the dialog handles
        // the notification is not mistaken for part of this click.
        clicking_ = false;
        if (!selectedItems().isEmpty()) notify_();
    }

private:
    std::function<void()> notify_;
    bool clicking_ = false;  // a press on a row: told at its release
};

// A drop-down list whose entries may carry a note after a tab: the closed
// box shows the name alone, so that it fits, and the open list, as wide as
// its entries need, the name and the note.
QString ComboListText(const QString& entry) { return QString(entry).replace(QChar(kComboNoteSeparator), QStringLiteral("  ")); }

class NoteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Changes the drawn text alone. The stored entry keeps its separator, so ComboText and GetText
    // still return the name with its note.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return ComboListText(QStyledItemDelegate::displayText(value, locale));
    }
};

class NotedCombo : public QComboBox {
public:
    // The combo is the delegate's parent and frees it; setItemDelegate does not take ownership.
    explicit NotedCombo(QWidget* parent) : QComboBox(parent) { setItemDelegate(new NoteDelegate(this)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Keeps what precedes the first separator: a name, a tab and a note give the name, and an
        // entry without a separator is shown whole.
        option.currentText = option.currentText.section(QChar(kComboNoteSeparator), 0, 0);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// Creates the widget for one template entry, owned by parent, and connects its signals to Notify.
// The lambdas keep w as a bare pointer, so the record must outlive the widget's last signal. A
// kind outside the switch gives null, which RunDialog skips.
QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, QtWindow* w) {
    const QString text = ToQString(c.text);
    const int id = c.id;
    switch (c.kind) {
        case ControlKind::Static: {
            auto* label = new QLabel(text, parent);
            label->setAlignment((c.style & kStyleCentered) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
            // Presses on a label go to the dialog body beneath it, as if the label were not there.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(parent);
            // Return in the edit box presses the default button, as in any dialog.
            QObject::connect(edit, &QLineEdit::returnPressed, [w] {
                // The search happens when Return is pressed, not when the box is made, because the
                // button may come later in the template and not be in the map yet. The return
                // straight after Notify also ends the walk over the map once the dialog's handler
                // has run.
                for (const auto& [control, entry] : w->controls) {
                    if (entry.kind == ControlKind::DefaultButton) {
                        gQt->Notify(w, control, kNotifyClicked);
                        return;
                    }
                }
            });
            return edit;
        }
        case ControlKind::ListBox: {
            // A list that shows no selection has no choice to report, so the notify style counts
            // only without the no-selection style.
            const bool notifies = (c.style & kStyleNotify) != 0 && (c.style & kStyleNoSelection) == 0;
            auto* list = new ChoiceList(parent, [w, id, notifies] {
                if (notifies) gQt->Notify(w, id, kNotifySelChange);
            });
            list->setSelectionMode((c.style & kStyleNoSelection) ? QAbstractItemView::NoSelection
                                                                 : QAbstractItemView::SingleSelection);
            list->setFrameShape((c.style & kStyleBorder) ? QFrame::Box : QFrame::NoFrame);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy((c.style & kStyleVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            list->setUniformItemSizes(true);
            list->setStyleSheet(QStringLiteral("QListWidget::item{padding:0px;margin:0px;}"));
            return list;
        }
        case ControlKind::DropDownList: {
            auto* combo = new NotedCombo(parent);
            combo->setEditable(false);
            // The activated signal comes from the user's choice, also when the same entry is
            // picked again, and not from setCurrentIndex. Filling the list from the program
            // therefore notifies nobody.
            QObject::connect(combo, &QComboBox::activated, [w, id](int) { gQt->Notify(w, id, kNotifySelChange); });
            return combo;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, parent);
            // Uses clicked rather than toggled: setChecked emits toggled too, so a SetCheck call
            // from the program would otherwise come back to the dialog as a user's click.
            QObject::connect(box, &QCheckBox::clicked, [w, id] { gQt->Notify(w, id, kNotifyClicked); });
            return box;
        }
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(text, parent);
            button->setDefault(c.kind == ControlKind::DefaultButton);
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, [w, id] { gQt->Notify(w, id, kNotifyClicked); });
            return button;
        }
    }
    return nullptr;
}

// Runs one dialog from creation to teardown and returns the result given to EndDialog. An unknown
// template or a missing main frame gives -1 before anything is built, and proc then receives no
// message.
int QtBackend::RunDialog(int templateId, WindowHandle, DialogProc proc) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t || !frame_) return -1;
    auto owned = std::make_unique<QtWindow>();
    QtWindow* w = owned.get();
    // The vector owns the record through a pointer, so w stays valid when a nested dialog makes
    // the vector grow. The record remains in it after the dialog closes, marked destroyed.
    windows_.push_back(std::move(owned));
    w->isDialog = true;
    w->onScreen = true;
    w->templateId = templateId;
    w->dialogProc = std::move(proc);
    w->dialogTemplate = t;

    auto* panel = new QWidget(frame_);
    panel->setObjectName(QStringLiteral("dialog%1").arg(templateId));
    panel->setAutoFillBackground(true);
    w->panel = panel;
    if (t->modalFrame) {
        auto* blocker = new InputBlocker(frame_);
        w->blocker = blocker;
        frame_->overlays.push_back(blocker);
    }
    auto* body = new SurfaceWidget(w, panel);
    body->setObjectName(QStringLiteral("body"));
    w->surfaceWidget = body;
    const QFont font = MakeUiFont(12);
    panel->setFont(font);
    for (const ControlTemplate& c : t->controls) {
        QWidget* widget = MakeControl(c, body, w);
        if (!widget) continue;
        widget->setFont(font);
        Rect r = DialogUnitsToPixels(c.box, DialogBaseUnits{});
        if (c.kind == ControlKind::DropDownList) r.bottom = r.top + 21;  // closed height; the list drops down
        widget->setGeometry(r.left, r.top, r.Width(), r.Height());
        // Controls with the static id stay out of the map, so Control cannot reach them. Of two
        // controls sharing another id, the later one takes the entry.
        if (c.id != kStaticId) w->controls[c.id] = {c.kind, widget};
    }
    // Gives the body and its surface their size before the InitDialog handler runs.
    LayOutDialog(w);
    dialogStack_.push_back(w);

    // Delivered while the panel is still hidden, so the handler can fill controls, switch to full
    // screen or end the dialog without the user seeing the steps.
    w->Deliver(SimpleMessage(MessageKind::InitDialog));
    int result = w->result;
    // A dialog ended by its own set-up is never shown; it goes straight to the teardown with the
    // result read above.
    if (!w->ended) {
        LayOutDialog(w);
        if (w->blocker) {
            // The blocker is raised before the panel, which leaves the panel on top and the rest
            // of the frame covered.
            w->blocker->show();
            w->blocker->raise();
        }
        panel->show();
        panel->raise();
        // The focus starts on the first control that takes it, in template
        // order, unless the dialog's own set-up put it somewhere: a name can be
        // typed at once, and Return works before any tap. A dialog without
        // such a control takes the keys itself, so none reach the map below.
        // List boxes are passed over: a Qt list given the focus makes its first
        // line current, which would arrive as the user's choice.
        if (!panel->isAncestorOf(QApplication::focusWidget())) {
            QWidget* first = body;
            for (const ControlTemplate& c : t->controls) {
                const auto found = w->controls.find(c.id);
                if ((c.style & kStyleTabStop) == 0 || c.kind == ControlKind::ListBox || found == w->controls.end() ||
                    !found->second.widget) {
                    continue;
                }
                QWidget* control = found->second.widget;
                if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
                    first = control;
                    break;
                }
            }
            first->setFocus();
        }
        InvalidateRect(w, true);
        QEventLoop loop;
        w->loop = &loop;
        // Ended is tested again because an EndDialog call made while the panel was being shown or
        // focused found no loop to quit. Without the test, exec would wait for a quit that had
        // already gone by.
        if (!w->ended) loop.exec();
        // The loop is a local object, so the record must not keep its address beyond this block.
        w->loop = nullptr;
        result = w->result;
    }
    // The widgets and the map still exist here, so the handler can read its controls a last time.
    w->Deliver(SimpleMessage(MessageKind::Destroy));
    w->destroyed = true;
    std::erase(dialogStack_, w);
    for (auto& [id, timer] : w->timers) timer->deleteLater();
    w->timers.clear();
    // Also drops entries whose widgets have gone meanwhile, not just this dialog's panel and
    // blocker.
    std::erase_if(frame_->overlays, [&](const QPointer<QWidget>& p) { return !p || p == w->panel || p == w->blocker; });
    if (w->blocker) w->blocker->deleteLater();
    // Hidden at once because deleteLater frees the panel only when control is back in the event
    // loop.
    panel->hide();
    panel->deleteLater();
    {
        std::lock_guard guard(w->surface.lock);
        w->surface.Release();
    }
    if (main_) static_cast<QtWindow*>(main_)->surfaceWidget->setFocus();
    return result;
}

// Places the panel, the body and the drawing surface for either form of dialog. RunDialog and
// SHInitDialog may both call it for the same dialog, so the title strip and the caption are
// created once and merely kept on later calls.
void QtBackend::LayOutDialog(QtWindow* w) {
    if (!frame_ || !w->panel) return;
    const DialogTemplate* t = w->dialogTemplate;
    QWidget* body = w->surfaceWidget;
    QRect bodyRect;
    if (w->fullScreen) {
        // Over the whole main window: a title strip with Done, then a page
        // the size of the main window's client area.
        if (!w->titleStrip) {
            auto* strip = new QWidget(w->panel);
            strip->setAutoFillBackground(true);
            QPalette pal = strip->palette();
            pal.setColor(QPalette::Window, QColor(40, 80, 150));
            strip->setPalette(pal);
            auto* title = new QLabel(t->caption.empty() ? QStringLiteral("VornekaA") : ToQString(t->caption), strip);
            title->setStyleSheet(QStringLiteral("color:white;"));
            title->setFont(MakeUiFont(12, 700));
            auto* done = new QPushButton(QStringLiteral("OK"), strip);
            done->setObjectName(QStringLiteral("done"));
            // Without focus of its own, the button leaves the focus, and the caret of an edit box,
            // where it was when pressed.
            done->setFocusPolicy(Qt::NoFocus);
            done->setFont(MakeUiFont(12, 700));
            done->setStyleSheet(QStringLiteral("QPushButton{color:white;border:1px solid white;border-radius:9px;padding:0 6px;}"));
            auto* layout = new QHBoxLayout(strip);
            layout->setContentsMargins(6, 2, 4, 2);
            layout->addWidget(title);
            layout->addStretch(1);
            layout->addWidget(done);
            // Reports the same id and code as an OK button in the template would, so a dialog
            // procedure needs no separate case for the strip.
            QObject::connect(done, &QPushButton::clicked, [this, w] { Notify(w, kIdOk, kNotifyClicked); });
            w->titleStrip = strip;
            strip->show();
            // Any earlier entry for the panel is removed first, so that it stands in the list
            // once.
            std::erase_if(frame_->overlays, [&](const QPointer<QWidget>& p) { return p == w->panel; });
            frame_->overlays.push_back(w->panel);
        }
        const QRect all(0, 0, frame_->width(), frame_->height());
        w->panel->setGeometry(all);
        w->titleStrip->setGeometry(0, 0, all.width(), kTitleStripHeight);
        bodyRect = QRect(0, kTitleStripHeight, all.width(), all.height() - kTitleStripHeight);
        QPalette pal = w->panel->palette();
        pal.setColor(QPalette::Window, kWindowColour);
        w->panel->setPalette(pal);
    } else {
        const Rect frameRect = DialogUnitsToPixels(t->box, DialogBaseUnits{});
        const int top = t->caption.empty() ? 0 : kCaptionHeight;
        // The extra 2 px hold a 1 px border on each side. A box of 200 by 100 without a caption
        // gives a panel of 202 by 102, with its body at (1, 1); a caption moves the body down by
        // kCaptionHeight.
        w->panel->setGeometry(frameRect.left, frameRect.top, frameRect.Width() + 2, frameRect.Height() + top + 2);
        // The selector names the panel, so the border is not inherited by the controls inside. It
        // works only while this name matches the object name set in RunDialog.
        w->panel->setStyleSheet(QStringLiteral("QWidget#dialog%1{border:1px solid black;}").arg(t->id));
        if (!t->caption.empty() && !w->panel->findChild<QLabel*>(QStringLiteral("caption"))) {
            auto* caption = new QLabel(ToQString(t->caption), w->panel);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setFont(MakeUiFont(12, 700));
            caption->setAutoFillBackground(true);
            caption->setStyleSheet(QStringLiteral("background:#285096;color:white;padding-left:4px;"));
            caption->setGeometry(1, 1, frameRect.Width(), kCaptionHeight);
            caption->show();
        }
        bodyRect = QRect(1, top + 1, frameRect.Width(), frameRect.Height());
        if (w->blocker) w->blocker->setGeometry(0, 0, frame_->width(), frame_->height());
    }
    {
        // The lock covers the resize alone. The setGeometry call below can send events to the body
        // at once, and those must run with the lock released.
        std::lock_guard guard(w->surface.lock);
        w->surface.Resize(bodyRect.width(), bodyRect.height());
    }
    body->setGeometry(bodyRect);
}

namespace {
// Reads the selection rather than the current row, since Qt can make a row current without
// selecting it. Returns -1 when nothing is selected.
int SelectedRow(const QListWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}
}  // namespace

// Carries out one control operation on the GUI thread. An unknown id, an entry without a widget or
// an operation its kind does not take returns the result untouched, as does an index out of range
// when text is read.
Backend::ControlResult QtBackend::ControlOnGui(QtWindow* w, const ControlCall& call) {
    ControlResult r;
    // Handled before the lookup because it acts on whichever edit box has the focus and ignores
    // the id in the call.
    if (call.op == ControlOp::Caret) {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            const QFontMetrics fm(edit->font());
            const QString text = edit->text();
            // Finds how many whole characters fit into call.index pixels. With characters 6 px
            // wide and an index of 15, the widths 6 and 12 fit and 18 does not, so the caret goes
            // to position 2.
            int position = 0;
            while (position < text.size() && fm.horizontalAdvance(text.left(position + 1)) <= call.index) ++position;
            edit->setCursorPosition(position);
        }
        return r;
    }
    auto it = w->controls.find(call.id);
    if (it == w->controls.end() || !it->second.widget || !ControlTakes(it->second.kind, call.op)) return r;
    QWidget* widget = it->second.widget;
    const QString text = ToQString(call.text);
    const auto read = [&r](const QString& shown) {
        r.text = ToU16(shown);
        r.value = static_cast<int>(r.text.size());
    };
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // Keeps changes made by the program from reaching the dialog as choices of the user; it
        // lasts until this branch returns.
        const QSignalBlocker block(list);
        // Counted before the operation, so it is also the row a new line gets: adding to a list of
        // 3 returns 3.
        const int n = list->count();
        switch (call.op) {
            case ControlOp::ListAdd: list->addItem(text); r.value = n; break;
            case ControlOp::ListInsert: {
                // A negative index, or one past the end, appends. In a list of 3, index 1 inserts
                // before the second line and both -1 and 7 give row 3.
                const int at = (call.index < 0 || call.index > n) ? n : call.index;
                list->insertItem(at, text);
                r.value = at;
                break;
            }
            case ControlOp::ListReset: list->clear(); r.value = 0; break;
            case ControlOp::ListCount: r.value = n; break;
            case ControlOp::ListText:
                if (call.index >= 0 && call.index < n) read(list->item(call.index)->text());
                break;
            case ControlOp::ListGetSel: r.value = SelectedRow(list); break;
            case ControlOp::ListSetSel:
                if (call.index >= 0 && call.index < n) {
                    list->setCurrentRow(call.index);
                } else {
                    // The current row and the selection are separate in Qt, so both are cleared.
                    list->setCurrentRow(-1);
                    list->clearSelection();
                }
                r.value = SelectedRow(list);  // a list that shows no selection keeps none
                break;
            case ControlOp::Focus: list->setFocus(); break;
            default: break;
        }
        return r;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const QSignalBlocker block(combo);
        const int n = combo->count();
        switch (call.op) {
            case ControlOp::ComboAdd: {
                // Adding selects nothing: Qt would select the first entry
                // added, and a list "without selection" must stay so.
                const int selected = combo->currentIndex();
                combo->addItem(text);
                combo->setCurrentIndex(selected);
                // The open list shows whole entries even where the closed
                // box is narrow (a port and where it leads).
                const int wide =
                    combo->fontMetrics().horizontalAdvance(ComboListText(text)) + 2 * combo->fontMetrics().height();
                // The minimum only grows. An entry 90 px wide in a font 14 px high asks for 118,
                // and a shorter one added later leaves that width standing.
                if (wide > combo->view()->minimumWidth()) combo->view()->setMinimumWidth(wide);
                r.value = n;
                break;
            }
            case ControlOp::ComboCount: r.value = n; break;
            case ControlOp::ComboText:
                if (call.index >= 0 && call.index < n) read(combo->itemText(call.index));
                break;
            case ControlOp::ComboGetSel: r.value = combo->currentIndex(); break;
            case ControlOp::ComboSetSel:
                // An index out of range removes the selection, and the result is then -1.
                combo->setCurrentIndex(call.index >= 0 && call.index < n ? call.index : -1);
                r.value = combo->currentIndex();
                break;
            case ControlOp::GetText: read(combo->currentText()); break;
            case ControlOp::Focus: combo->setFocus(); break;
            default: break;
        }
        return r;
    }
    // Labels, edit boxes, check boxes and buttons arrive here. No signal blocker is needed:
    // setChecked and setText do not emit the clicked and returnPressed signals that MakeControl
    // connects.
    switch (call.op) {
        case ControlOp::SetCheck:
            if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(call.index != 0);
            break;
        case ControlOp::GetCheck:
            if (auto* box = qobject_cast<QCheckBox*>(widget)) r.value = box->isChecked() ? 1 : 0;
            break;
        case ControlOp::SetText:
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(text);
            else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
            break;
        case ControlOp::GetText:
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) read(edit->text());
            else if (auto* label = qobject_cast<QLabel*>(widget)) read(label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(widget)) read(button->text());
            break;
        case ControlOp::Focus: widget->setFocus(); break;
        default: break;
    }
    return r;
}

// Collects the lines of the dialog's list boxes with their positions; other controls are passed
// over, and a null dialog gives an empty result.
std::vector<DrawnText> QtBackend::ControlTexts(WindowHandle dialog) {
    return RunOnGui([&] {
        std::vector<DrawnText> texts;
        auto* w = static_cast<QtWindow*>(dialog);
        if (!w || !w->surfaceWidget) return texts;
        for (const auto& [id, entry] : w->controls) {
            auto* list = qobject_cast<QListWidget*>(entry.widget.data());
            if (!list) continue;
            // Each line where the list shows it (scrolled-out lines fall
            // above or below the box), as client px of the dialog.
            for (int row = 0; row < list->count(); ++row) {
                const QRect item = list->visualItemRect(list->item(row));
                // The row's rectangle is relative to the list's viewport, so it goes through
                // screen coordinates to those of the body. With the viewport at (10, 40) in the
                // body, a row at y 28 lands at 68, and one scrolled up to y -14 lands at 26, above
                // the box.
                const QPoint at = w->surfaceWidget->mapFromGlobal(list->viewport()->mapToGlobal(item.topLeft()));
                texts.push_back({at.x(), at.y(), ToU16(list->item(row)->text())});
            }
        }
        return texts;
    });
}

}  // namespace qtbackend
