// The window's sizes in the core's pixels (device pixels): the client area below the menu
// bar, the outer rectangle, the estimate and the resize that keeps the position.
#include <QMenuBar>
#include <QScreen>
#include <QSize>
#include <QTest>

#include "platform/qt/qt_menu.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "tests/qt/support/backend_fixture.h"

namespace {

constexpr uint32_t kClass = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                            ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;
constexpr uint32_t kEstimateStyle =
    WindowStyle::Popup | WindowStyle::Caption | WindowStyle::SystemMenu | WindowStyle::MinimizeBox;

// The viewer's way of giving the window a client area: estimate, resize, measure, correct.
void SizeClient(WindowHandle window, int32_t width, int32_t height) {
    Rect r = {0, 0, width - 1, height - 1};
    EstimateWindowRect(&r, kEstimateStyle, true);
    ResizeWindowKeepingPosition(window, r.right - r.left + 1, r.bottom - r.top + 1);
    Rect client, outer;
    ReadClientRect(window, &client);
    ReadWindowRect(window, &outer);
    ResizeWindowKeepingPosition(window, (outer.right - outer.left) - client.right + width,
                                (outer.bottom - outer.top) - client.bottom + height);
}

Rect Client(WindowHandle window) {
    Rect r;
    ReadClientRect(window, &r);
    return r;
}

Rect Outer(WindowHandle window) {
    Rect r;
    ReadWindowRect(window, &r);
    return r;
}

using Sizing = BackendTest;

// The client area's sizes in device pixels, exact where a logical pixel is a whole number
// of device pixels. At a fractional ratio Qt sizes windows in whole logical pixels, within
// a device pixel of the size asked for, and these cases are not made (WhereSizesAreExact).
class ExactSizes : public BackendTest, public ::testing::WithParamInterface<double> {};

// The frame the platform draws around the window, in device pixels: width and height.
QSize Frame(WindowHandle window) {
    const QWidget* w = MainWidgetOf(window);
    const double ratio = ExpectedDevicePixelRatio();
    return QSize(static_cast<int>((w->frameGeometry().width() - w->width()) * ratio),
                 static_cast<int>((w->frameGeometry().height() - w->height()) * ratio));
}

int MenuHeight(WindowHandle window) {
    return static_cast<int>(MenuBarOf(window)->height() * ExpectedDevicePixelRatio());
}

TEST_P(ExactSizes, TheClientAreaIsTheWindowBelowTheMenuBar) {
    MakeWindow(kClass);
    const Rect client = Client(window);
    const Rect outer = Outer(window);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_GT(MenuHeight(window), 0);
    EXPECT_EQ(client.right, outer.right - outer.left - Frame(window).width());
    EXPECT_EQ(client.bottom,
              outer.bottom - outer.top - Frame(window).height() - MenuHeight(window));
    // Created at the top-left corner, 640 x 480 without the frame the platform added later.
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right - Frame(window).width(), 640);
    EXPECT_EQ(outer.bottom - Frame(window).height(), 480);
}

TEST_P(ExactSizes, TheEstimateAddsFrameAndMenuBar) {
    MakeWindow(kClass);
    Rect r = {0, 0, 639, 479};
    EstimateWindowRect(&r, kEstimateStyle, true);
    EXPECT_EQ(r.right - r.left + 1, 640 + Frame(window).width());
    EXPECT_EQ(r.bottom - r.top + 1, 480 + Frame(window).height() + MenuHeight(window));
    Rect noMenu = {0, 0, 639, 479};
    EstimateWindowRect(&noMenu, kEstimateStyle, false);
    EXPECT_EQ(noMenu.bottom - noMenu.top + 1, 480 + Frame(window).height());
}

struct SizeCase {
    const char* name;
    int32_t width;
    int32_t height;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ClientSizes : public BackendTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ClientSizes, AreExactAndKeepTheTopLeftCorner) {
    MakeWindow(kClass);
    MainWidgetOf(window)->move(40, 30);
    const Rect before = Outer(window);
    SizeClient(window, GetParam().width, GetParam().height);
    PumpMessages();
    const Rect client = Client(window);
    EXPECT_EQ(client.right, GetParam().width);
    EXPECT_EQ(client.bottom, GetParam().height);
    const Rect after = Outer(window);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

INSTANTIATE_TEST_SUITE_P(
    Sizing, ClientSizes,
    ::testing::ValuesIn(WhereSizesAreExact(std::vector<SizeCase>{
        SizeCase{"Start", 640, 480}, SizeCase{"Photo", 800, 600}, SizeCase{"Small", 320, 200},
        // So narrow that the menu bar takes two lines: the correction makes up.
        SizeCase{"MenuWraps", 150, 100}, SizeCase{"Tiny", 8, 8}})),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ClientSizes);

// A native window grows no larger than the screen's work area, frame and all: sizing it to a
// picture larger than the screen keeps its caption and its buttons on the screen, and
// gives the largest client area that fits.
TEST_F(Sizing, AWindowLargerThanTheScreenIsKeptOnIt) {
    MakeWindow(kClass);
    const double ratio = ExpectedDevicePixelRatio();
    const QRect available = MainWidgetOf(window)->screen()->availableGeometry();
    ASSERT_NEAR(available.width() * ratio, kTestScreen.width(), 1);
    ASSERT_NEAR(available.height() * ratio, kTestScreen.height(), 1);
    for (const QSize wanted : {QSize(4000, 3019), QSize(400, 3000), QSize(3000, 300)}) {
        SizeClient(window, wanted.width(), wanted.height());
        PumpMessages();
        const Rect outer = Outer(window);
        const Rect client = Client(window);
        EXPECT_EQ(outer.left, 0);
        EXPECT_EQ(outer.top, 0);
        EXPECT_LE(outer.right, kTestScreen.width() + 1) << wanted.width();
        EXPECT_LE(outer.bottom, kTestScreen.height() + 1) << wanted.height();
        // What fits is given: the full screen along a side that is too long, the size asked
        // for along the other.
        const int most = static_cast<int>(ratio) == ratio ? 0 : 2;  // whole logical pixels
        if (wanted.width() + Frame(window).width() > kTestScreen.width()) {
            EXPECT_GE(outer.right, kTestScreen.width() - most);
        } else {
            EXPECT_NEAR(client.right, wanted.width(), most);
        }
        if (wanted.height() > kTestScreen.height()) {
            EXPECT_GE(outer.bottom, kTestScreen.height() - most);
        } else {
            EXPECT_NEAR(client.bottom, wanted.height(), most);
        }
    }
}

TEST_F(Sizing, AResizeRepaintsTheRedrawClassOnce) {
    MakeWindow(kClass);
    const int paints = CountOf(Message::Paint);
    SizeClient(window, 300, 200);
    PumpMessages();
    EXPECT_GE(CountOf(Message::Paint), paints + 1);
    const int settled = CountOf(Message::Paint);
    PumpMessages();
    EXPECT_EQ(CountOf(Message::Paint), settled);
}

TEST_F(Sizing, ShowingHiddenAndUpdatingPaintAtOnce) {
    MakeWindow(kClass, false);
    EXPECT_EQ(CountOf(Message::Paint), 0);
    UpdateMainWindow(window);  // the new window is invalid: painted now, not later
    EXPECT_EQ(CountOf(Message::Paint), 1);
    ShowMainWindow(window, ShowCommand::Default);
    EXPECT_TRUE(MainWidgetOf(window)->isVisible());
    ShowMainWindow(window, ShowCommand::Hide);
    EXPECT_FALSE(MainWidgetOf(window)->isVisible());
}

TEST_P(ExactSizes, AZeroHighClientAreaIsMeasuredAsSuch) {
    MakeWindow(kClass);
    SizeClient(window, 300, 0);
    PumpMessages();
    const Rect client = Client(window);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 0);
    SizeClient(window, 300, 200);
    PumpMessages();
    EXPECT_EQ(Client(window).bottom, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Sizing, ExactSizes,
    ::testing::ValuesIn(WhereSizesAreExact(std::vector<double>{ExpectedDevicePixelRatio()})),
    [](const ::testing::TestParamInfo<double>&) { return std::string("AtTheRunsRatio"); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExactSizes);

}  // namespace
