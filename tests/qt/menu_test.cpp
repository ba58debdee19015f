// The menu bar built from the one menu description: structure, texts, mnemonics, commands
// and check marks that only the program sets.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "resources/commands.h"
#include "tests/qt/support/backend_fixture.h"

namespace {

// SetUp hands these styles to MakeWindow, which registers the window class with them before it
// creates the window.
constexpr uint32_t kClass = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                            ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;

// Each test gets its own shown window, and MakeWindow has pumped the queue before the test body
// starts. What creation and showing logged stays in Log, so the tests pick out Command messages
// and don't compare the whole log.
class Menu : public BackendTest {
  protected:
    // The base SetUp comes first because it empties Log; run after MakeWindow, it would wipe what
    // the window had logged. A failed assertion here makes gtest skip the test body, so the tests
    // can use bar without checking it.
    void SetUp() override {
        BackendTest::SetUp();
        MakeWindow(kClass);
        bar = MenuBarOf(window);
        ASSERT_NE(bar, nullptr);
    }
    // The texts of a menu's entries, "-" for a separator.
    static std::vector<std::string> Texts(const QList<QAction*>& actions) {
        std::vector<std::string> texts;
        for (const QAction* action : actions) {
            texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        return texts;
    }
    // The position must be that of an existing entry, as at() does not accept one out of range. An
    // entry that is a command itself, such as 2 or 3, has no menu and gives null.
    QMenu* Popup(int position) const { return bar->actions().at(position)->menu(); }
    // Only the pop-ups at positions 0 and 1 are searched, so the two save commands, which stand on
    // the bar, give null here. Tests reach those through bar->actions().
    QAction* Command(uint32_t id) const {
        for (int position : {0, 1}) {
            if (QAction* action = FindMenuCommand(window, position, id)) {
                return action;
            }
        }
        return nullptr;
    }
    // Lists the ids in the order the window procedure received them. A chosen item only posts its
    // command, so a test must call PumpMessages first or the list is still empty.
    std::vector<uintptr_t> Commands() const {
        std::vector<uintptr_t> ids;
        for (const LoggedMessage& m : Log.messages) {
            if (m.message == Message::Command) {
                ids.push_back(m.wParam);
            }
        }
        return ids;
    }

    QMenuBar* bar = nullptr;
};

TEST_F(Menu, HasTheDescribedEntriesWithTheirTextsAsTheyStand) {
    // The comparison is exact: the leading spaces and the & before each mnemonic letter are part
    // of the text.
    EXPECT_EQ(Texts(bar->actions()), (std::vector<std::string>{" File(&F)", " Option(&O)",
                                                               "セーブ(&S)", "簡易セーブ(&E)"}));
    ASSERT_NE(Popup(0), nullptr);
    ASSERT_NE(Popup(1), nullptr);
    EXPECT_EQ(bar->actions().at(2)->menu(), nullptr);  // commands on the bar itself
    EXPECT_EQ(bar->actions().at(3)->menu(), nullptr);
    EXPECT_EQ(Texts(Popup(0)->actions()),
              (std::vector<std::string>{"Load File(&L)", "-", "Quit(&Q)"}));
    EXPECT_EQ(Texts(Popup(1)->actions()),
              (std::vector<std::string>{"画像と窓サイズを同期(&1)", "-", "大きければ縮小(&2)",
                                        "常に拡縮(&3)", "無拡縮(&4)"}));
    EXPECT_EQ(Popup(0)->title().toStdString(), " File(&F)");
}

TEST_F(Menu, NoItemIsCheckedOrDisabledBeforeTheProgramSaysSo) {
    // These are the commands of the two pop-ups, the ones Command can find. The ASSERT stops the
    // test before a null action would be dereferenced.
    for (uint32_t id : {kCommandLoadFile, kCommandQuit, kCommandSizeSync, kCommandShrinkIfLarger,
                        kCommandAlwaysScale, kCommandNoScale}) {
        ASSERT_NE(Command(id), nullptr) << id;
        EXPECT_FALSE(Command(id)->isChecked()) << id;
        EXPECT_FALSE(Command(id)->isCheckable()) << id;  // so no empty box is drawn
        EXPECT_TRUE(Command(id)->isEnabled()) << id;
    }
}

TEST_F(Menu, CheckMarksFollowSetMenuCheckByPopupAndCommand) {
    // The second argument is the pop-up's position on the bar, here 1 for Option, and the id is
    // looked up inside it.
    SetMenuCheck(window, 1, kCommandShrinkIfLarger, true);
    SetMenuCheck(window, 1, kCommandSizeSync, true);
    EXPECT_TRUE(Command(kCommandShrinkIfLarger)->isChecked());
    EXPECT_TRUE(Command(kCommandSizeSync)->isChecked());
    // Marks are independent, as on the native menus: a second mark clears no other.
    SetMenuCheck(window, 1, kCommandAlwaysScale, true);
    EXPECT_TRUE(Command(kCommandShrinkIfLarger)->isChecked());
    SetMenuCheck(window, 1, kCommandShrinkIfLarger, false);
    EXPECT_FALSE(Command(kCommandShrinkIfLarger)->isChecked());
    // The command is looked for in the pop-up at that position only.
    SetMenuCheck(window, 0, kCommandNoScale, true);
    // The bar has four entries, so position 7 names none and the call must change nothing. The
    // no-scale command sits in pop-up 1, so neither this call nor the one for pop-up 0 may mark
    // it.
    SetMenuCheck(window, 7, kCommandNoScale, true);
    EXPECT_FALSE(Command(kCommandNoScale)->isChecked());
}

TEST_F(Menu, ChoosingAnItemPostsItsCommandAndLeavesItsMarkAlone) {
    // Triggering a checkable QAction flips its mark in Qt. One item starts marked and the other
    // unmarked, so a flip in either direction would show.
    SetMenuCheck(window, 1, kCommandShrinkIfLarger, true);
    SetMenuCheck(window, 1, kCommandSizeSync, false);
    Command(kCommandShrinkIfLarger)->trigger();
    Command(kCommandSizeSync)->trigger();
    EXPECT_TRUE(Commands().empty());  // posted, not sent
    EXPECT_TRUE(Command(kCommandShrinkIfLarger)->isChecked());
    EXPECT_FALSE(Command(kCommandSizeSync)->isChecked());
    PumpMessages();
    EXPECT_EQ(Commands(), (std::vector<uintptr_t>{kCommandShrinkIfLarger, kCommandSizeSync}));
    // Checked again after delivery, since handling the command must not touch the marks either:
    // only SetMenuCheck does.
    EXPECT_TRUE(Command(kCommandShrinkIfLarger)->isChecked());
    EXPECT_FALSE(Command(kCommandSizeSync)->isChecked());
}

TEST_F(Menu, ClickingACheckedItemWithTheMouseKeepsItsMark) {
    SetMenuCheck(window, 1, kCommandShrinkIfLarger, true);
    // A real click goes through Qt's own menu handling, which trigger() bypasses. The geometry is
    // in the bar's coordinates, as mouseClick expects.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[1]).center());
    // QTRY_VERIFY keeps the event loop running until the condition holds or its timeout passes, so
    // the pop-up need not be open as soon as the click returns.
    QTRY_VERIFY(QApplication::activePopupWidget() == Popup(1));
    QMenu* option = Popup(1);
    QTest::mouseClick(option, Qt::LeftButton, {},
                      option->actionGeometry(Command(kCommandShrinkIfLarger)).center());
    // The pop-up has to be closed before the queue is pumped and the mark read, so that the whole
    // click has been dealt with.
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    PumpMessages();
    EXPECT_EQ(Commands(), std::vector<uintptr_t>{kCommandShrinkIfLarger});
    EXPECT_TRUE(Command(kCommandShrinkIfLarger)->isChecked());
}

TEST_F(Menu, ClickingACommandOnTheBarItselfPostsIt) {
    // Position 3 is clicked before 2, so the expected list shows both that each entry posts its
    // own command and that the queue keeps the order of the clicks.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[3]).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[2]).center());
    PumpMessages();
    EXPECT_EQ(Commands(), (std::vector<uintptr_t>{kCommandQuickSave, kCommandSave}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

struct MnemonicCase {
    const char* name;
    // Pressed one after the other: a pop-up's item needs two, Alt with the menu's letter and then
    // the item's key alone, while a command on the bar needs one.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    uint32_t command;
};

void PrintTo(const MnemonicCase& c, std::ostream* os) {
    *os << c.name;
}

class Mnemonics : public Menu, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(Mnemonics, ReachTheirCommands) {
    for (const auto& [key, modifiers] : GetParam().keys) {
        // The target is chosen anew for each key. For FileLoad, Alt+F goes to the client widget
        // because no pop-up is open; it opens File, and the plain L then goes to that pop-up.
        QWidget* target = QApplication::activePopupWidget() != nullptr
                              ? QApplication::activePopupWidget()
                              : ClientWidgetOf(window);
        QTest::keyClick(target, key, modifiers);
    }
    // Holds at once for Save and QuickSave, which open no pop-up.
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    PumpMessages();
    // Comparing the whole list also catches a command posted twice, or a second one beside it.
    EXPECT_EQ(Commands(), std::vector<uintptr_t>{GetParam().command});
}

INSTANTIATE_TEST_SUITE_P(
    Menu, Mnemonics,
    ::testing::Values(
        MnemonicCase{"FileLoad", {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_L, {}}}, kCommandLoadFile},
        MnemonicCase{"FileQuit", {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_Q, {}}}, kCommandQuit},
        MnemonicCase{
            "OptionSync", {{Qt::Key_O, Qt::AltModifier}, {Qt::Key_1, {}}}, kCommandSizeSync},
        MnemonicCase{
            "OptionNoScale", {{Qt::Key_O, Qt::AltModifier}, {Qt::Key_4, {}}}, kCommandNoScale},
        MnemonicCase{"Save", {{Qt::Key_S, Qt::AltModifier}}, kCommandSave},
        MnemonicCase{"QuickSave", {{Qt::Key_E, Qt::AltModifier}}, kCommandQuickSave}),
    [](const ::testing::TestParamInfo<MnemonicCase>& info) {
        // gtest builds the test's name from this, so each case name must be unique and made of
        // letters, digits or underscores.
        return std::string(info.param.name);
    });

// The native menu keys: Alt pressed and released alone, or F10, puts the menu bar in its
// keyboard mode, the first menu marked and none open; Enter then opens that menu, and the
// arrows go on along the bar, as on Windows; neither reaches the program as a key of its
// own (Enter would step the queue). Escape, or Alt again, leaves the mode, and Enter is the
// program's again.
struct MenuKeyCase {
    const char* name;
    std::vector<Qt::Key> keys;  // Alt is pressed and released alone
    int openPopup;              // the position of the pop-up open at the end, or -1
};

void PrintTo(const MenuKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuKeys : public Menu, public ::testing::WithParamInterface<MenuKeyCase> {
  protected:
    // Keys go where a person's would: to the open pop-up, or to the widget with the focus.
    static QWidget* Target(WindowHandle window) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return popup;
        }
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : ClientWidgetOf(window);
    }
    bool ReturnReachedTheProgram(size_t from) const {
        for (size_t i = from; i < Log.messages.size(); ++i) {
            const LoggedMessage& m = Log.messages[i];
            if ((m.message == Message::KeyDown || m.message == Message::SystemKeyDown) &&
                m.wParam == VirtualKey::Return) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(MenuKeys, FollowTheNativeMenuKeys) {
    const MenuKeyCase& c = GetParam();
    ClientWidgetOf(window)->setFocus();
    const size_t from = Log.messages.size();
    for (const Qt::Key key : c.keys) {
        if (key == Qt::Key_Alt) {
            QTest::keyPress(Target(window), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(Target(window), Qt::Key_Alt, Qt::NoModifier);
        } else {
            QTest::keyClick(Target(window), key);
        }
        PumpMessages();
    }
    QWidget* open = QApplication::activePopupWidget();
    if (c.openPopup >= 0) {
        EXPECT_EQ(open, Popup(c.openPopup));
    } else {
        EXPECT_EQ(open, nullptr);
    }
    EXPECT_FALSE(ReturnReachedTheProgram(from)) << "Enter reached the program in menu mode";
    // Escape closes an open menu and leaves its title marked; Escape again leaves the bar.
    // Then Enter is the program's again.
    while (QApplication::activePopupWidget() != nullptr) {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    }
    if (MenuBarHasKeyboard(window)) {
        QTest::keyClick(Target(window), Qt::Key_Escape);
    }
    EXPECT_FALSE(MenuBarHasKeyboard(window));
    const size_t before = Log.messages.size();
    QTest::keyClick(Target(window), Qt::Key_Return);
    PumpMessages();
    EXPECT_TRUE(ReturnReachedTheProgram(before));
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuKeys,
    ::testing::Values(
        MenuKeyCase{"AltThenEnterOpensFile", {Qt::Key_Alt, Qt::Key_Return}, 0},
        MenuKeyCase{"F10ThenEnterOpensFile", {Qt::Key_F10, Qt::Key_Return}, 0},
        MenuKeyCase{
            "AltThenRightThenEnterOpensOption", {Qt::Key_Alt, Qt::Key_Right, Qt::Key_Return}, 1},
        MenuKeyCase{"AltTwiceLeavesTheMenuBar", {Qt::Key_Alt, Qt::Key_Alt}, -1},
        MenuKeyCase{"AltThenEscapeLeavesTheMenuBar", {Qt::Key_Alt, Qt::Key_Escape}, -1}),
    [](const ::testing::TestParamInfo<MenuKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
