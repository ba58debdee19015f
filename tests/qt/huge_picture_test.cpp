// The surface drawn through the Qt backend at the size limit of a bitmap: a picture the
// surface can hold is shown in both scaling modes, however much larger than the window.
// The backend's limit is lowered for the test (SetBitmapByteLimit), so that a picture of a
// few MiB stands for one of 2 GiB: its 24 bits fit the limit, 32 bits a pixel would not.
#include <QImage>

#include <cstring>
#include <string>

#include "platform/qt/qt_drawing.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "surface/draw_surface.h"
#include "surface/surface.h"
#include "tests/qt/support/backend_fixture.h"

namespace {

constexpr uint32_t kClass = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                            ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;

struct HugeCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t scaleMode;
};

void PrintTo(const HugeCase& c, std::ostream* os) {
    *os << c.name;
}

class HugePictures : public BackendTest, public ::testing::WithParamInterface<HugeCase> {
  protected:
    void TearDown() override {
        ZBfree(window, &surface);
        BackendTest::TearDown();
    }
    ZBsurface surface{};
};

TEST_P(HugePictures, AreShrunkToTheWindow) {
    const HugeCase& c = GetParam();
    const uint64_t bytes = (uint64_t{3} * static_cast<uint64_t>(c.width) + 3) / 4 * 4 *
                           static_cast<uint64_t>(c.height);
    SetBitmapByteLimit(bytes);
    ASSERT_GT(uint64_t{4} * static_cast<uint64_t>(c.width) * static_cast<uint64_t>(c.height),
              bytes);
    MakeWindow(kClass);
    ASSERT_EQ(ZBmake(window, &surface, c.width, c.height, 24, 1), 1);
    std::memset(surface.pixels, 0xFF, bytes);  // white
    LastDrawnSize = kNothingDrawnYet;
    DrawSurface(window, &surface, c.scaleMode);

    Rect client;
    ReadClientRect(window, &client);
    // Fitted by its longer side, at the top-left corner: white there, black beside it.
    const double scale = std::min(static_cast<double>(client.right) / c.width,
                                  static_cast<double>(client.bottom) / c.height);
    const auto shownWidth = static_cast<int>(c.width * scale);
    const auto shownHeight = static_cast<int>(c.height * scale);
    const QImage& backing = BackingImage(window);
    EXPECT_EQ(backing.pixel(shownWidth / 2, shownHeight / 2), 0xFFFFFFFFu);
    EXPECT_EQ(backing.pixel(shownWidth - 2, shownHeight - 2), 0xFFFFFFFFu);
    if (shownWidth < client.right) {
        EXPECT_EQ(backing.pixel(client.right - 1, 0), 0xFF000000u);
    }
    if (shownHeight < client.bottom) {
        EXPECT_EQ(backing.pixel(0, client.bottom - 1), 0xFF000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, HugePictures,
    ::testing::Values(HugeCase{"TallShrinkIfLarger", 1024, 2064, ShrinkIfLarger},
                      HugeCase{"TallAlwaysScale", 1024, 2064, AlwaysScale},
                      HugeCase{"WideShrinkIfLarger", 3300, 700, ShrinkIfLarger},
                      HugeCase{"WideAlwaysScale", 3300, 700, AlwaysScale}),
    [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

}  // namespace
