// The command bar over the map and the soft-key bar with its menu.
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "core/platform/qt/qt_backend.h"

namespace qtbackend {

// Builds the frame's two bars as child widgets and carries presses on them to the program. A
// command bar click goes to PressCommandButton, and the look comes back through
// CommandButtonStateChanged and ShowButtonState, which finds the widget in buttons_. Soft keys and
// menu items skip that state and deliver a command message straight to their window. Both bars
// need frame_ to exist, and each is stored in the frame before LayOut runs.
QIcon ButtonIcon(const CommandBarImage& image, std::span<const ColorRef> palette, bool grey) {
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t index = image.pixels[y][x];
            // An index past the end of the palette gives black instead of reading out of bounds.
            QColor c = index < palette.size() ? ToQColor(palette[index]) : QColor(0, 0, 0);
            if (grey) {
                // Squeezes brightness into the upper half, 128 to 255: black becomes 128, and
                // white 128 + 127 = 255.
                const int v = 128 + qGray(c.rgb()) / 2;
                c = QColor(v, v, v);
            }
            img.setPixelColor(x, y, c);
        }
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img), QIcon::Normal);
    return icon;
}

bool QtBackend::CreateCommandBar(WindowHandle, const CommandBarShape& shape) {
    return RunOnGui([&] {
        if (!frame_) return false;
        auto* bar = new QWidget(frame_);
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor(212, 208, 200));
        bar->setPalette(pal);
        // Buttons are placed by hand: a button, a separator 6 wide and another button put the two
        // buttons at x = 2 and x = 2 + 21 + 6 = 29.
        int x = 2;
        for (const CommandButton& b : shape.buttons) {
            if (b.style == CommandButtonStyle::Separator) {
                x += b.separatorWidth;
                continue;
            }
            auto* button = new QToolButton(bar);
            button->setObjectName(QStringLiteral("button%1").arg(b.command));
            button->setGeometry(x, 1, 21, 21);
            button->setAutoRaise(true);
            button->setIconSize(QSize(16, 16));
            button->setCheckable(b.style == CommandButtonStyle::Check);
            // Clicking a button must not take the keyboard focus from the widget that has it.
            button->setFocusPolicy(Qt::NoFocus);
            if (!b.toolTip.empty()) button->setToolTip(ToQString(b.toolTip));
            if (b.image >= 0 && static_cast<std::size_t>(b.image) < shape.images.size()) {
                const CommandBarImage& image = shape.images[static_cast<std::size_t>(b.image)];
                QIcon icon = ButtonIcon(image, shape.palette, false);
                // Supplies the grey picture explicitly, so Qt does not derive its own for a
                // disabled button.
                icon.addPixmap(ButtonIcon(image, shape.palette, true).pixmap(16, 16), QIcon::Disabled);
                button->setIcon(icon);
            }
            // Copied because the click handler outlives the loop and the shape.
            const int command = b.command;
            QObject::connect(button, &QToolButton::clicked, [this, command] {
                // The bar's own state decides the look; undo Qt's toggle first.
                ShowButtonState(command, GetCommandButtonState(command));
                PressCommandButton(command);
            });
            // If a command appears twice, the later button takes the entry and gets the state
            // changes.
            buttons_[command] = button;
            x += 21;
        }
        frame_->commandBar = bar;
        frame_->LayOut();
        // A child added to a parent that is already visible stays hidden until shown.
        bar->show();
        return true;
    });
}

void QtBackend::DestroyCommandBar(WindowHandle) {
    RunOnGui([&] {
        // Deletion waits for the event loop, so a handler still running on one of the bar's
        // buttons can finish. The map is emptied at once, and later state changes find nothing.
        if (frame_ && frame_->commandBar) frame_->commandBar->deleteLater();
        buttons_.clear();
    });
}

void QtBackend::CommandButtonStateChanged(int command, std::uint8_t state) {
    PostToGui([this, command, state] { ShowButtonState(command, state); });
}

void QtBackend::ShowButtonState(int command, std::uint8_t state) {
    auto it = buttons_.find(command);
    if (it == buttons_.end() || !it->second) return;
    QToolButton* b = it->second;
    // The indeterminate bit greys the button even when the enabled bit is set.
    b->setEnabled((state & kButtonEnabled) != 0 && (state & kButtonIndeterminate) == 0);
    if (b->isCheckable()) {
        // Keeps setChecked from emitting toggled for a change that came from the program.
        const QSignalBlocker block(b);
        b->setChecked((state & kButtonChecked) != 0);
    }
}

// The order of the tests matters: a submenu wins even if its text is empty, and only an item with
// neither submenu nor text becomes a separator. Submenus recurse to any depth.
void AddMenuItems(QMenu* menu, std::span<const MenuItem> items, QtWindow* w) {
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            QMenu* sub = menu->addMenu(ToQString(item.text));
            sub->setFont(MakeUiFont(12));
            AddMenuItems(sub, item.submenu, w);
        } else if (item.text.empty()) {
            menu->addSeparator();
        } else {
            const int command = item.command;
            // Captures the command by value, so the items may go away after the call, but w must
            // stay valid as long as the menu.
            menu->addAction(ToQString(item.text), [w, command] { w->Deliver(CommandMessage(command)); });
        }
    }
}

bool QtBackend::CreateMenuBar(WindowHandle window, const MenuBarShape& shape) {
    return RunOnGui([&] {
        if (!frame_) return false;
        auto* w = static_cast<QtWindow*>(window);
        auto* bar = new QWidget(frame_);
        bar->setObjectName(QStringLiteral("softkeys"));
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor(40, 80, 150));
        bar->setPalette(pal);
        auto* left = new QPushButton(ToQString(shape.leftText), bar);
        left->setObjectName(QStringLiteral("softkey-left"));
        auto* right = new QPushButton(ToQString(shape.rightText), bar);
        right->setObjectName(QStringLiteral("softkey-right"));
        for (QPushButton* b : {left, right}) {
            b->setFont(MakeUiFont(12));
            b->setFlat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;padding:0 6px;}"
                                            "QPushButton:pressed{background:#1c3a6e;}"));
        }
        // Parented to the left key, so it is deleted along with the bar.
        auto* menu = new QMenu(left);
        menu->setFont(MakeUiFont(12));
        AddMenuItems(menu, shape.leftMenu, w);
        QObject::connect(left, &QPushButton::clicked, [left, menu] {
            // Opens upwards, the menu's bottom meeting the key's top: a key at y = 300 and a menu
            // 80 high give y = 220. popup returns at once, without a nested event loop.
            menu->popup(left->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
        });
        const int command = shape.rightCommand;
        QObject::connect(right, &QPushButton::clicked, [w, command] { w->Deliver(CommandMessage(command)); });
        auto* layout = new QHBoxLayout(bar);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(left);
        // The stretch takes the spare width and pushes the keys to opposite edges.
        layout->addStretch(1);
        layout->addWidget(right);
        frame_->softKeys = bar;
        frame_->LayOut();
        bar->show();
        return true;
    });
}

}  // namespace qtbackend
