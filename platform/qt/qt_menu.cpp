#include "platform/qt/qt_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QVariant>

#include <vector>

#include "platform/qt/qt_message_loop.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"

namespace {

constexpr char kCommandProperty[] = "aqCommand";
// The check mark the program set. A checkable action toggles itself before it reports
// the choice, where the native menus leave the mark alone; the mark is put back from here.
constexpr char kCheckedProperty[] = "aqChecked";

// The action is also the connection's context object, so the handler goes when the action does and
// never runs with a dangling pointer.
void AddCommand(PlatformWindow* window, QAction* action, uint32_t id) {
    action->setProperty(kCommandProperty, id);
    QObject::connect(action, &QAction::triggered, action, [window, action, id] {
        if (action->isCheckable()) {
            // Setting the check emits toggled, not triggered, so this does not re-enter the
            // handler. An action made checkable before its property is set would read false here.
            action->setChecked(action->property(kCheckedProperty).toBool());
        }
        PostToQueue(window, Message::Command, id, 0);
    });
}

QAction* FindIn(QMenu* menu, uint32_t command) {
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            if (QAction* found = FindIn(action->menu(), command)) {
                return found;
            }
        } else {
            const QVariant id = action->property(kCommandProperty);
            // An action without the property, such as a separator, gives an invalid variant that
            // converts to 0; without the validity test it would match command 0.
            if (id.isValid() && id.toUInt() == command) {
                return action;
            }
        }
    }
    return nullptr;
}

// The application's style, but with the native platform's menu keys: Alt pressed and
// released alone marks the bar's first menu for the keyboard (Qt's own styles for Linux
// leave Alt alone, and the next Enter would step the queue instead of opening the menu).
class MenuKeysStyle : public QProxyStyle {
  public:
    MenuKeysStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

void BuildMenuBar(PlatformWindow* window, const MenuResource& menu, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    window->menu.bar = bar;
    // Native menu bars (a global one on some desktops) would take the menu out of the
    // window.
    bar->setNativeMenuBar(false);
    auto* style = new MenuKeysStyle;
    style->setParent(bar);  // a widget's style is not its own: it goes with the bar
    bar->setStyle(style);
    std::vector<QMenu*> open;  // the pop-ups being filled, innermost last
    for (int i = 0; i < menu.count; ++i) {
        const MenuEntry& entry = menu.entries[i];
        const QString text = QString::fromUtf8(entry.text);
        switch (entry.kind) {
            case MenuEntryKind::Popup: {
                QMenu* popup = open.empty() ? bar->addMenu(text) : open.back()->addMenu(text);
                if (open.empty()) {
                    window->menu.positions.push_back(popup->menuAction());
                }
                open.push_back(popup);
                break;
            }
            case MenuEntryKind::PopupEnd:
                if (!open.empty()) {
                    open.pop_back();
                }
                break;
            case MenuEntryKind::Command: {
                QAction* action =
                    open.empty() ? bar->addAction(text) : open.back()->addAction(text);
                AddCommand(window, action, entry.id);
                if (open.empty()) {
                    window->menu.positions.push_back(action);
                }
                break;
            }
            case MenuEntryKind::Separator:
                if (open.empty()) {
                    window->menu.positions.push_back(bar->addSeparator());
                } else {
                    open.back()->addSeparator();
                }
                break;
        }
    }
}

QMenuBar* MenuBarOf(const PlatformWindow* window) {
    return window->menu.bar;
}

bool MenuBarHasKeyboard(const PlatformWindow* window) {
    return window->menu.bar != nullptr && window->menu.bar->hasFocus();
}

void ToggleMenuBarKeyboard(PlatformWindow* window) {
    QMenuBar* bar = window->menu.bar;
    if (bar == nullptr || !bar->isVisible() || bar->parentWidget() == nullptr) {
        return;
    }
    // The bar knows the keyboard's mode only from Alt: it is told so, as Alt pressed alone
    // and released would, through the events it watches on its window.
    // A key event of Alt reports Alt held when the state it carries lacks it, as the
    // system's press of the key does.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->parentWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->parentWidget(), &release);
}

QAction* FindMenuCommand(const PlatformWindow* window, int popupPosition, uint32_t command) {
    const std::vector<QAction*>& positions = window->menu.positions;
    if (popupPosition < 0 || popupPosition >= static_cast<int>(positions.size())) {
        return nullptr;
    }
    // A command or separator placed directly in the bar has no menu, so nothing is found at its
    // position.
    QMenu* popup = positions[popupPosition]->menu();
    return popup == nullptr ? nullptr : FindIn(popup, command);
}

void SetMenuCheck(WindowHandle window, int popupPosition, uint32_t command, bool checked) {
    if (!IsLiveWindow(window)) {
        return;
    }
    QAction* action = FindMenuCommand(window, popupPosition, command);
    if (action == nullptr) {
        return;
    }
    // Only items that ever carry a mark become checkable, so the others show no box.
    action->setCheckable(true);
    action->setProperty(kCheckedProperty, checked);
    action->setChecked(checked);
}

void ForgetMenu(PlatformWindow* window) {
    window->menu = MenuState{};
}
