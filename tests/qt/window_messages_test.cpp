// Native events become the window procedure's messages, and the loop ends as on Win32.
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstring>

#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "resources/commands.h"
#include "tests/qt/support/backend_fixture.h"

namespace {

// With DoubleClicks the second press of a pair arrives as a double-click message, without it as
// another plain press.
constexpr uint32_t kRedrawClass = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                                  ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;

using WindowMessages = BackendTest;

// Messages logged from the given index on, without the paint cycle's.
std::vector<uint32_t> InputSince(size_t from) {
    // Callers take `from` after MakeWindow, so the messages of creation stay out. Paints depend on
    // when the loop repaints and are dropped; anything else logged stays in the list, so an
    // unexpected message fails the exact comparisons.
    std::vector<uint32_t> codes;
    for (size_t i = from; i < Log.messages.size(); ++i) {
        const uint32_t m = Log.messages[i].message;
        if (m != Message::Paint && m != Message::EraseBackground) {
            codes.push_back(m);
        }
    }
    return codes;
}

TEST_F(WindowMessages, CreateArrivesBeforeCreationReturnsAndTheMenuWorksThen) {
    bool checkedDuringCreate = false;
    // The handler has to be set before MakeWindow, because Create is handled inside that call. It
    // uses the handle it is passed, since creation has not yet returned one for `window`.
    Log.handler = [&](WindowHandle w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        if (m == Message::Create) {
            SetMenuCheck(w, 1, kCommandShrinkIfLarger, true);
            checkedDuringCreate = true;
        }
        return std::nullopt;
    };
    MakeWindow(kRedrawClass, false);
    ASSERT_FALSE(Log.messages.empty());
    EXPECT_EQ(Log.messages.front().message, Message::Create);
    EXPECT_TRUE(checkedDuringCreate);
}

// Registers and creates directly, because the result to check is the null handle from
// CreateMainWindow. The whole log is compared: Destroy follows Create with no Close and no paint
// in between.
TEST_F(WindowMessages, CreateAnsweredWithMinusOneFailsTheCreationAndDestroysTheWindow) {
    Log.handler = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        if (m == Message::Create) {
            return -1;
        }
        return std::nullopt;
    };
    const WindowClassRecord record = {kRedrawClass, RecordingProcedure, nullptr, nullptr,
                                      kTestClass};
    ASSERT_NE(RegisterWindowClass(&record), 0);
    const WindowCreation creation = {kTestClass, "t", WindowStyle::OverlappedWindow, 0, 0,
                                     640,        480};
    EXPECT_EQ(CreateMainWindow(&creation), nullptr);
    EXPECT_EQ(MessageCodes(), (std::vector<uint32_t>{Message::Create, Message::Destroy}));
}

// Each step reports failure by its return value: 0 for a class without a name, null for a window
// of an unregistered class. The empty log shows that the procedure was not called, not even with
// Create.
TEST_F(WindowMessages, RegistrationAndCreationFailWithoutAClass) {
    const WindowClassRecord noName = {0, RecordingProcedure, nullptr, nullptr, nullptr};
    EXPECT_EQ(RegisterWindowClass(&noName), 0);
    const WindowCreation creation = {
        "no such class", "t", WindowStyle::OverlappedWindow, 0, 0, 640, 480};
    EXPECT_EQ(CreateMainWindow(&creation), nullptr);
    EXPECT_TRUE(Log.messages.empty());
}

TEST_F(WindowMessages, ShowingPaintsOnceWithTheBackgroundErasedFirst) {
    MakeWindow(kRedrawClass);
    // Nothing is pumped here before the first counts, so the first paint must be done by the time
    // MakeWindow returns.
    EXPECT_EQ(CountOf(Message::Paint), 1);
    EXPECT_EQ(CountOf(Message::EraseBackground), 1);
    PumpMessages();
    EXPECT_EQ(CountOf(Message::Paint), 1);  // a painted window asks for no more
}

// `expected` lists the messages other than paints, in order; an empty list means that the click
// must not reach the procedure. No case lists a release, because a button coming up gives no
// message.
struct ClickCase {
    const char* name;
    Qt::MouseButton button;
    uint32_t classStyle;
    bool doubleClick;
    std::vector<uint32_t> expected;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class Clicks : public BackendTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, BecomeButtonMessages) {
    const ClickCase& c = GetParam();
    MakeWindow(c.classStyle);
    const size_t from = Log.messages.size();
    QWidget* client = ClientWidgetOf(window);
    if (c.doubleClick) {
        // The two calls make one double click: the plain click gives the first press, mouseDClick
        // the event Qt sends for the second. The double cases therefore expect two messages.
        QTest::mouseClick(client, c.button, {}, QPoint(10, 20));
        QTest::mouseDClick(client, c.button, {}, QPoint(10, 20));
    } else {
        QTest::mouseClick(client, c.button, {}, QPoint(10, 20));
    }
    PumpMessages();
    EXPECT_EQ(InputSince(from), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    WindowMessages, Clicks,
    ::testing::Values(
        ClickCase{"Left", Qt::LeftButton, kRedrawClass, false, {Message::LeftButtonDown}},
        ClickCase{"Right", Qt::RightButton, kRedrawClass, false, {Message::RightButtonDown}},
        ClickCase{"MiddleIsNotOurs", Qt::MiddleButton, kRedrawClass, false, {}},
        // The second press of a double click is a double-click message, which does not step.
        ClickCase{"LeftDouble",
                  Qt::LeftButton,
                  kRedrawClass,
                  true,
                  {Message::LeftButtonDown, Message::LeftButtonDoubleClick}},
        ClickCase{"RightDouble",
                  Qt::RightButton,
                  kRedrawClass,
                  true,
                  {Message::RightButtonDown, Message::RightButtonDoubleClick}},
        // A class without double clicks gets two presses.
        ClickCase{"LeftDoubleWithoutDoubleClicks",
                  Qt::LeftButton,
                  ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw,
                  true,
                  {Message::LeftButtonDown, Message::LeftButtonDown}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(WindowMessages, APressCarriesItsPositionAndButtons) {
    MakeWindow(kRedrawClass);
    const size_t from = Log.messages.size();
    QTest::mousePress(ClientWidgetOf(window), Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 300));
    QTest::mouseRelease(ClientWidgetOf(window), Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 300));
    PumpMessages();
    ASSERT_EQ(InputSince(from), std::vector<uint32_t>{Message::LeftButtonDown});
    const LoggedMessage& press = Log.messages[from];
    // The low 16 bits of lParam hold x and the next 16 hold y, in device pixels, while QTest takes
    // logical ones. At a ratio of 2 the point (7, 300) arrives as (14, 600); at 1.5 as (10, 450),
    // since the cast cuts 10.5 down.
    const double ratio = ExpectedDevicePixelRatio();
    EXPECT_EQ(press.lParam & 0xFFFF, static_cast<intptr_t>(7 * ratio));
    EXPECT_EQ((press.lParam >> 16) & 0xFFFF, static_cast<intptr_t>(300 * ratio));
    EXPECT_EQ(press.wParam, MouseKey::LeftButton | MouseKey::Shift);
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint32_t message;
    uintptr_t code;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class Keys : public BackendTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, BecomeKeyMessagesWithTheirVirtualKey) {
    const KeyCase& c = GetParam();
    MakeWindow(kRedrawClass);
    const size_t from = Log.messages.size();
    QTest::keyClick(ClientWidgetOf(window), c.key, c.modifiers);
    PumpMessages();
    // Modifier keys come as messages of their own, before the key they modify.
    std::vector<std::pair<uint32_t, uintptr_t>> keys;
    // The characters that translation puts behind a key are passed over, so that the last entry is
    // the key clicked.
    for (size_t i = from; i < Log.messages.size(); ++i) {
        const uint32_t m = Log.messages[i].message;
        if (m == Message::KeyDown || m == Message::SystemKeyDown) {
            keys.emplace_back(m, Log.messages[i].wParam);
        }
    }
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), std::make_pair(c.message, c.code));
}

// The virtual key names the key, not the character: S and ShiftS expect the same code, as do the
// three plain forms of Enter. Shift and Control leave the message a KeyDown, Alt makes it a
// SystemKeyDown, and F10 is one without a modifier.
INSTANTIATE_TEST_SUITE_P(
    WindowMessages, Keys,
    ::testing::Values(
        KeyCase{"Enter", Qt::Key_Return, {}, Message::KeyDown, VirtualKey::Return},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, Message::KeyDown,
                VirtualKey::Return},
        // Some keyboards and remote sessions send the keypad's Enter without the keypad flag.
        KeyCase{"EnterWithoutKeypadFlag", Qt::Key_Enter, {}, Message::KeyDown, VirtualKey::Return},
        KeyCase{"Space", Qt::Key_Space, {}, Message::KeyDown, VirtualKey::Space},
        KeyCase{"S", Qt::Key_S, {}, Message::KeyDown, VirtualKey::S},
        KeyCase{"ShiftS", Qt::Key_S, Qt::ShiftModifier, Message::KeyDown, VirtualKey::S},
        KeyCase{"E", Qt::Key_E, {}, Message::KeyDown, VirtualKey::E},
        KeyCase{"ControlE", Qt::Key_E, Qt::ControlModifier, Message::KeyDown, VirtualKey::E},
        KeyCase{"Escape", Qt::Key_Escape, {}, Message::KeyDown, 0x1B},
        // With Alt held, a key is the system's; Alt+F4 is the close.
        KeyCase{"AltX", Qt::Key_X, Qt::AltModifier, Message::SystemKeyDown, 'X'},
        KeyCase{"AltEnter", Qt::Key_Return, Qt::AltModifier, Message::SystemKeyDown,
                VirtualKey::Return},
        KeyCase{"F10", Qt::Key_F10, {}, Message::SystemKeyDown, 0x79}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(WindowMessages, EveryAutoRepeatedPressIsAMessageOfItsOwn) {
    MakeWindow(kRedrawClass);
    const size_t from = Log.messages.size();
    QWidget* client = ClientWidgetOf(window);
    for (int i = 0; i < 4; ++i) {
        // Built by hand, because QTest::keyClick cannot mark a press as auto-repeated. The last
        // argument is that mark: false for the first press, true for the three after it, with no
        // release in between.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, {}, QStringLiteral(" "), i > 0);
        QCoreApplication::sendEvent(client, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, {}, QStringLiteral(" "));
    QCoreApplication::sendEvent(client, &release);
    PumpMessages();
    std::vector<intptr_t> repeatBits;
    for (size_t i = from; i < Log.messages.size(); ++i) {
        if (Log.messages[i].message == Message::KeyDown) {
            EXPECT_EQ(Log.messages[i].wParam, VirtualKey::Space);
            // Bit 30 of lParam says whether the key was already down before this message. Merged
            // repeats would give a list shorter than the four entries expected.
            repeatBits.push_back((Log.messages[i].lParam >> 30) & 1);
        }
    }
    EXPECT_EQ(repeatBits, (std::vector<intptr_t>{0, 1, 1, 1}));
}

TEST_F(WindowMessages, TranslationPutsTheCharacterRightBehindItsKey) {
    MakeWindow(kRedrawClass);
    const size_t from = Log.messages.size();
    // Both keys are clicked before the loop is pumped. The Char of S must still come ahead of
    // Shift's KeyDown, so a character added to the end of the queue, behind both keys, would fail.
    // Shift itself has no character.
    QTest::keyClick(ClientWidgetOf(window), Qt::Key_S);
    QTest::keyClick(ClientWidgetOf(window), Qt::Key_Shift);
    PumpMessages();
    EXPECT_EQ(InputSince(from),
              (std::vector<uint32_t>{Message::KeyDown, Message::Char, Message::KeyDown}));
    for (size_t i = from; i < Log.messages.size(); ++i) {
        if (Log.messages[i].message == Message::Char) {
            EXPECT_EQ(Log.messages[i].wParam, uintptr_t{'s'});
        }
    }
}

TEST_F(WindowMessages, AnAltKeysCharacterIsTheSystemsToo) {
    MakeWindow(kRedrawClass);
    const size_t from = Log.messages.size();
    // Sent by itself, without the Alt press that QTest::keyClick would send first, so that the log
    // holds just the key and its character.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(ClientWidgetOf(window), &press);
    PumpMessages();
    EXPECT_EQ(InputSince(from),
              (std::vector<uint32_t>{Message::SystemKeyDown, Message::SystemChar}));
}

// As natively: a menu opened with the mouse and closed with Escape leaves its title marked,
// and the bar keeps the keyboard, where Enter opens the menu again; Escape once more leaves
// the bar, and keys reach the procedure again.
TEST_F(WindowMessages, AfterEscapeTheMarkedMenuTakesEnterUntilEscapeAgain) {
    MakeWindow(kRedrawClass);
    QMenuBar* bar = MenuBarOf(window);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    // The offscreen platform leaves the closed pop-up active; a desktop gives the window back.
    MainWidgetOf(window)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainWidgetOf(window)));
    ASSERT_EQ(QApplication::focusWidget(), bar);
    size_t from = Log.messages.size();
    QTest::keyClick(bar, Qt::Key_Return);
    PumpMessages();
    EXPECT_EQ(QApplication::activePopupWidget(), bar->actions()[0]->menu());
    EXPECT_TRUE(InputSince(from).empty());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    MainWidgetOf(window)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainWidgetOf(window)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // With no menu open, Escape makes the bar give up the focus. The next key goes to whichever
    // widget has it now, and the KeyDown and Char logged show that this widget feeds the
    // procedure.
    EXPECT_NE(QApplication::focusWidget(), bar);
    from = Log.messages.size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    PumpMessages();
    EXPECT_EQ(InputSince(from), (std::vector<uint32_t>{Message::KeyDown, Message::Char}));
}

TEST_F(WindowMessages, KeysInAnOpenPopupBelongToTheMenu) {
    MakeWindow(kRedrawClass);
    QMenuBar* bar = MenuBarOf(window);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[1]).center());
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    // Taken once the menu is open, so that just the two keys pressed inside it are judged.
    const size_t from = Log.messages.size();
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    PumpMessages();
    EXPECT_TRUE(InputSince(from).empty());
}

TEST_F(WindowMessages, ClosingSendsCloseThenDestroyAndTheLoopEndsWithZero) {
    MakeWindow(kRedrawClass);
    const size_t from = Log.messages.size();
    // Both timers fire inside RunMessageLoop. The close waits for a second one, started after the
    // key was sent, so that KeyDown and its Char can be handled while the window still exists.
    QTimer::singleShot(0, [this] {
        QTest::keyClick(ClientWidgetOf(window), Qt::Key_Return);
        QTimer::singleShot(0, [this] { MainWidgetOf(window)->close(); });
    });
    // Zero comes from the quit posted on Destroy; a loop that did not end by itself would return
    // the watchdog's 99.
    EXPECT_EQ(RunMessageLoop(), 0);
    const std::vector<uint32_t> input = InputSince(from);
    EXPECT_EQ(input, (std::vector<uint32_t>{Message::KeyDown, Message::Char, Message::Close,
                                            Message::Destroy}));
    // Callers may still hold the handle of a window that is gone, so both calls must cope with it.
    // SendToWindow answers 0, and the unchanged length of the log shows that the procedure was not
    // called.
    EXPECT_FALSE(IsLiveWindow(window));
    EXPECT_EQ(SendToWindow(window, Message::KeyDown, VirtualKey::Return, 0),
              0);  // nobody is called
    EXPECT_EQ(InputSince(from).size(), input.size());
}

TEST_F(WindowMessages, AltF4LeftToDefaultProcessingCloses) {
    MakeWindow(kRedrawClass);
    QTimer::singleShot(
        0, [this] { QTest::keyClick(ClientWidgetOf(window), Qt::Key_F4, Qt::AltModifier); });
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(CountOf(Message::Close), 1);
    EXPECT_EQ(CountOf(Message::Destroy), 1);
}

TEST_F(WindowMessages, AProcedureThatKeepsCloseKeepsTheWindow) {
    Log.handler = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        // A value of 0 is still an answer, so Close does not get to the default processing that
        // would destroy the window.
        return m == Message::Close ? std::optional<intptr_t>(0) : std::nullopt;
    };
    MakeWindow(kRedrawClass);
    MainWidgetOf(window)->close();
    PumpMessages();
    EXPECT_EQ(CountOf(Message::Close), 1);
    EXPECT_EQ(CountOf(Message::Destroy), 0);
    EXPECT_TRUE(IsLiveWindow(window));
    // QWidget::close() hides a widget that accepts the close event, so the event must have been
    // refused for the window to stay visible.
    EXPECT_TRUE(MainWidgetOf(window)->isVisible());
}

TEST_F(WindowMessages, SentMessagesAreHandledAtOnceWithTheProcedureResult) {
    Log.handler = [](WindowHandle, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        return m == Message::Command ? std::optional<intptr_t>(42) : std::nullopt;
    };
    MakeWindow(kRedrawClass, false);
    // No pump lies between the call and the checks: the procedure runs inside SendToWindow, and
    // its answer is the return value.
    EXPECT_EQ(SendToWindow(window, Message::Command, kCommandSave, 0), 42);
    EXPECT_EQ(Log.messages.back().message, Message::Command);
    EXPECT_EQ(Log.messages.back().wParam, kCommandSave);
}

// A drop as the desktop delivers it: the URLs in the drop's order.
void DropUrls(QWidget* target, const QList<QUrl>& urls) {
    // Both events borrow `data`, which is gone when this function returns. The procedure receives
    // the drop later, when the caller pumps, so the paths must be copied out while the drop event
    // is handled.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
}

TEST_F(WindowMessages, DropsAreAcceptedOnlyOnceTheWindowAsks) {
    MakeWindow(kRedrawClass);
    EXPECT_FALSE(MainWidgetOf(window)->acceptDrops());
    AcceptDroppedFiles(window);
    EXPECT_TRUE(MainWidgetOf(window)->acceptDrops());
}

TEST_F(WindowMessages, ADropListsItsLocalFilesInOrderAndSkipsTheRest) {
    MakeWindow(kRedrawClass);
    AcceptDroppedFiles(window);
    DropUrls(MainWidgetOf(window),
             {QUrl::fromLocalFile("/pics/x.qgf"), QUrl("https://example.invalid/y.qgf"),
              QUrl::fromLocalFile("/pics/z z.qgf"), QUrl::fromLocalFile("/写真/y.qgf")});
    PumpMessages();
    // Four URLs make one message. The web address is left out, and the three local paths keep
    // their order, as UTF-8 with nothing percent-encoded.
    ASSERT_EQ(CountOf(Message::DropFiles), 1);
    ASSERT_EQ(Log.drops.size(), 1u);
    EXPECT_EQ(Log.drops[0],
              (std::vector<std::string>{"/pics/x.qgf", "/pics/z z.qgf", "/写真/y.qgf"}));
}

TEST_F(WindowMessages, ADropWithoutLocalFilesIsNoDrop) {
    MakeWindow(kRedrawClass);
    AcceptDroppedFiles(window);
    DropUrls(MainWidgetOf(window), {QUrl("https://example.invalid/y.qgf")});
    PumpMessages();
    // Once the remote URL is skipped nothing is left, and the procedure gets no message rather
    // than a drop with zero files.
    EXPECT_EQ(CountOf(Message::DropFiles), 0);
}

TEST_F(WindowMessages, ADropPathIsCutToItsBufferAtACharacterBoundary) {
    MakeWindow(kRedrawClass);
    AcceptDroppedFiles(window);
    Log.handler = [](WindowHandle, uint32_t m, uintptr_t wParam,
                     intptr_t) -> std::optional<intptr_t> {
        if (m != Message::DropFiles) {
            return std::nullopt;
        }
        auto* drop = reinterpret_cast<DropHandle>(wParam);
        // Room for 8 bytes and the terminator. The path takes 13: "/a/" 3, two characters of 3
        // each, ".qgf" 4. The eighth byte falls inside the second character, so the copy ends
        // after 6.
        char small[9];
        // The filling leaves no zero byte by chance, so the short text compares equal only if
        // DropFilePath writes the terminator itself.
        std::memset(small, 'x', sizeof small);
        // Cut or not, the whole path's length comes back, so that a caller knows.
        const uint32_t length = DropFilePath(drop, 0, small, sizeof small);
        Log.drops.push_back({small, std::to_string(length)});
        // The text set here shows that a file index past the end empties the buffer, rather than
        // leaving it as it was.
        char beyond[8] = "unset";
        const uint32_t none = DropFilePath(drop, 5, beyond, sizeof beyond);  // no such file
        Log.drops.push_back({beyond, std::to_string(none)});
        // Answering DropFiles keeps the default handling from running, so the handler must release
        // the drop itself, after its last read.
        ReleaseDrop(drop);
        return 0;
    };
    DropUrls(MainWidgetOf(window), {QUrl::fromLocalFile("/a/写真.qgf")});
    PumpMessages();
    ASSERT_EQ(Log.drops.size(), 2u);
    EXPECT_EQ(Log.drops[0][0], "/a/写");  // 3 + 3 bytes; the next character does not fit
    EXPECT_EQ(Log.drops[0][1], "13");
    EXPECT_EQ(Log.drops[1][0], "");
    EXPECT_EQ(Log.drops[1][1], "0");
}

TEST_F(WindowMessages, ADropQueuedForAWindowThatIsDestroyedIsReleased) {
    MakeWindow(kRedrawClass);
    AcceptDroppedFiles(window);
    DropUrls(MainWidgetOf(window), {QUrl::fromLocalFile("/pics/x.qgf")});
    // The window is destroyed while DropFiles is still queued. The procedure, which would have
    // released the drop, no longer receives it, so the backend has to free it when it discards the
    // message.
    MainWidgetOf(window)->close();  // before the loop took the drop
    PumpMessages();
    EXPECT_EQ(CountOf(Message::DropFiles), 0);  // and the sanitizer build sees no leak
}

struct TitleCase {
    const char* name;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class Titles : public BackendTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, AreShownAsTheyStand) {
    MakeWindow(kRedrawClass);
    SetWindowTitle(window, GetParam().title);
    // Read from the native window, which has the text after Qt dealt with its "[*]" placeholder;
    // QWidget::windowTitle() would return it as set. Passed on unescaped, "/tmp/[*]/a.qgf" would
    // be shown as "/tmp//a.qgf".
    EXPECT_EQ(MainWidgetOf(window)->windowHandle()->title().toStdString(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(WindowMessages, Titles,
                         ::testing::Values(TitleCase{"Initial", "Amber Quill View"},
                                           TitleCase{"NoData", "No Data"},
                                           TitleCase{"Step", "(1):[1/1]|/home/u/写真/photo.qgf"},
                                           // Qt's modified marker must not eat part of a path.
                                           TitleCase{"Marker", "(1):[1/1]|/tmp/[*]/a.qgf"},
                                           TitleCase{"Saved", "/tmp/a.qgf is saved."}),
                         [](const ::testing::TestParamInfo<TitleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WindowMessages, TheCreationTitleIsTheWindowsTitle) {
    MakeWindow(kRedrawClass);
    // No SetWindowTitle call is made here, so the title is the one given at creation. It is
    // spelled differently from kTestClass, so a window titled with its class name would fail.
    EXPECT_EQ(MainWidgetOf(window)->windowHandle()->title(), QStringLiteral("Amber Quill View"));
    EXPECT_FALSE(MainWidgetOf(window)->windowIcon().isNull());
}

}  // namespace
