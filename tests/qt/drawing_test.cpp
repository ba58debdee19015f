// Drawing keeps the native meaning: every call writes the window's backing image, whose
// pixels stay until something overwrites them, and the paint event only presents it, one
// image pixel to one device pixel.
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/qt/qt_drawing.h"
#include "platform/qt/qt_paint.h"
#include "platform/qt/qt_window_record.h"
#include "port/messages.h"
#include "port/platform_window.h"
#include "tests/qt/support/backend_fixture.h"

namespace {

// The two redraw flags set this style apart from the plain class in the resize tests: with them a
// new size repaints the whole client area, not just the uncovered strip.
constexpr uint32_t kRedrawClass = ClassStyle::VerticalRedraw | ClassStyle::HorizontalRedraw |
                                  ClassStyle::DoubleClicks | ClassStyle::ByteAlignWindow;
// Alpha is set to 0xFF because pixel() reports opaque alpha for the 32-bit RGB images compared
// here; 0x00000000 would never match.
constexpr QRgb kBlack = 0xFF000000u;

// A bitmap in a memory context, as the surface holds its image.
struct TestBitmap {
    // Builds the bitmap and leaves it selected into its own memory context, so a test can pass
    // context straight to a copy. At most 256 colors fit the table they are copied into.
    TestBitmap(int32_t width, int32_t height, uint16_t depth, bool topDown,
               const std::vector<RgbQuad>& colors = {}) {
        // 40 is the byte size of the header itself. A negative height marks rows stored from the
        // top down, a positive one from the bottom up.
        header = {40, width, topDown ? -height : height, 1, depth, 0, 0, 0, 0, 0, 0};
        header.biClrUsed = static_cast<uint32_t>(colors.size());
        // The table is padded to 256 entries, the most that 8 bits can index, however few colors
        // were given.
        std::vector<RgbQuad> table(256);
        std::copy(colors.begin(), colors.end(), table.begin());
        context = CreateMemoryContext(nullptr);
        bitmap = CreateDibSection(context, &header, table.data(), &pixels);
        // The bitmap selected before is kept, because the destructor has to put it back before
        // this one can be deleted.
        previous = SelectBitmapInto(context, bitmap);
        // Rows are padded to whole 32-bit units. Three pixels of 24 bits are 72 bits, so (72 + 31)
        // / 32 = 3 units, or 12 bytes for 9 bytes of colour.
        stride = ((static_cast<uint64_t>(width) * depth + 31) / 32) * 4;
        rows = height;
        this->topDown = topDown;
    }
    ~TestBitmap() {
        // Selecting the previous bitmap returns the one it displaces, which is ours. It is deleted
        // only once it is out of the context, and the context goes last.
        DeleteDibSection(SelectBitmapInto(context, previous));
        DeleteMemoryContext(context);
    }
    // The bytes of row y counted from the top.
    uint8_t* Row(int32_t y) { return pixels + stride * (topDown ? y : rows - 1 - y); }
    void SetRgb(int32_t x, int32_t y, QRgb c) {  // 24 bits
        uint8_t* p = Row(y) + 3 * x;
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
    }

    BitmapInfoHeader header;
    DrawingContext context;
    BitmapHandle bitmap;
    BitmapHandle previous;
    uint8_t* pixels = nullptr;
    uint64_t stride;
    int32_t rows;
    bool topDown;
};

// Fixture with one window and its drawing context, held from SetUp to TearDown. Tests draw through
// screen, then read the result either from the backing image or from what the widget presents.
class Drawing : public BackendTest {
  protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The style comes from a virtual call, so a parameterized fixture can choose its window
        // class before the window exists.
        MakeWindow(WindowClassStyle());
        screen = GetWindowContext(window);
    }
    // The style of the window class the test draws in.
    virtual uint32_t WindowClassStyle() const { return kRedrawClass; }
    void TearDown() override {
        // The context is given back while the base fixture has not yet torn down.
        ReleaseWindowContext(window, screen);
        BackendTest::TearDown();
    }
    const QImage& Backing() const { return BackingImage(window); }
    // What the client widget shows, in device pixels.
    QImage Shown() const {
        // grab() renders the widget into a pixmap; converting to RGB32 makes pixel() comparable
        // with the opaque constants.
        return ClientWidgetOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Fills whole rows, padding included. All bits set means white only where pixels hold colours
    // directly, as in the 24-bit bitmaps used here, not palette indices.
    void FillWhite(TestBitmap& white) {
        for (int y = 0; y < white.rows; ++y) {
            std::memset(white.Row(y), 0xFF, white.stride);
        }
    }

    DrawingContext screen = nullptr;
};

struct DepthCase {
    const char* name;
    uint16_t depth;
    bool topDown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class Depths : public Drawing, public ::testing::WithParamInterface<DepthCase> {};

// Pixel (x, y) of a 4 x 2 test picture, written in the bitmap's own format.
QRgb Expected(int x, int y) {
    // Pure red, green and blue reveal swapped channels, and eight different colours reveal swapped
    // rows or columns. The position y * 4 + x also serves as palette index: (1, 1) is entry 5,
    // 0xFF808080.
    static const QRgb kColors[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                    0xFF102030, 0xFF808080, 0xFFC0A080, kBlack};
    return kColors[y * 4 + x];
}

// Writes the picture byte by byte in each format, copies it to the window, and expects the same
// colours in the backing image and on the widget.
TEST_P(Depths, CopyShowsTheBitmapsColoursInItsRowOrder) {
    const DepthCase& c = GetParam();
    std::vector<RgbQuad> colors;
    // Palette entry i holds the colour of pixel i, so an indexed pixel simply stores its own
    // position.
    if (c.depth <= 8) {
        for (int i = 0; i < 8; ++i) {
            const QRgb v = Expected(i % 4, i / 4);
            colors.push_back({static_cast<uint8_t>(qBlue(v)), static_cast<uint8_t>(qGreen(v)),
                              static_cast<uint8_t>(qRed(v)), 0});
        }
        // One bit can only choose entry 0 or 1, red or green.
        if (c.depth == 1) {
            colors.resize(2);
        }
    }
    TestBitmap b(4, 2, c.depth, c.topDown, colors);
    ASSERT_NE(b.bitmap, nullptr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QRgb v = Expected(x, y);
            const int index = y * 4 + x;
            uint8_t* row = b.Row(y);
            switch (c.depth) {
                case 32:
                    row[4 * x] = static_cast<uint8_t>(qBlue(v));
                    row[4 * x + 1] = static_cast<uint8_t>(qGreen(v));
                    row[4 * x + 2] = static_cast<uint8_t>(qRed(v));
                    break;
                case 24:
                    b.SetRgb(x, y, v);
                    break;
                case 16: {
                    // Each channel keeps its top 5 bits. For 0x102030 that is 2, 4 and 6, packed
                    // as 2048 + 128 + 6 = 0x0886 and stored low byte first: 0x86, 0x08.
                    const uint16_t packed = static_cast<uint16_t>(
                        ((qRed(v) >> 3) << 10) | ((qGreen(v) >> 3) << 5) | (qBlue(v) >> 3));
                    row[2 * x] = static_cast<uint8_t>(packed);
                    row[2 * x + 1] = static_cast<uint8_t>(packed >> 8);
                    break;
                }
                case 8:
                    row[x] = static_cast<uint8_t>(index);
                    break;
                case 4:
                    // The left pixel of a pair takes the high half of the byte, so the second row
                    // becomes 0x45, 0x67. OR-ing in halves relies on the bytes starting at zero.
                    row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? index << 4 : index);
                    break;
                case 1:
                    // The leftmost pixel is the highest bit. Indices alternate between even and
                    // odd, so both rows become 0x50, and four pixels never leave the first byte.
                    row[0] |= static_cast<uint8_t>((index & 1) << (7 - x));
                    break;
            }
        }
    }
    CopyImage(screen, 5, 6, 4, 2, b.context, 0, 0);
    QTest::qWait(1);
    const QImage shown = Shown();
    const double ratio = ExpectedDevicePixelRatio();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            QRgb want = Expected(x, y);
            if (c.depth == 1) {
                // Even positions show entry 0 and odd ones entry 1, matching the lowest bit stored
                // above.
                want = Expected((y * 4 + x) & 1, 0);
            } else if (c.depth == 16) {
                // Widens 5 bits back to 8 by repeating the top bits at the bottom, so full
                // intensity stays full: 255 gives 31, then 248 | 7 = 255, while 128 gives 16, then
                // 128 | 4 = 132.
                auto five = [](int v) { return ((v >> 3) << 3) | ((v >> 3) >> 2); };
                want = qRgb(five(qRed(want)), five(qGreen(want)), five(qBlue(want)));
            }
            EXPECT_EQ(Backing().pixel(5 + x, 6 + y), want) << x << "," << y;
            EXPECT_EQ(shown.pixel(5 + x, 6 + y), want) << x << "," << y << " ratio " << ratio;
        }
    }
    // The copy covers columns 5 to 8 and rows 6 to 7, so these two are its direct neighbours on
    // the left and right.
    EXPECT_EQ(shown.pixel(4, 6), kBlack);  // nothing around it changed
    EXPECT_EQ(shown.pixel(9, 7), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, Depths,
    ::testing::Values(DepthCase{"Rgb24TopDown", 24, true}, DepthCase{"Rgb24BottomUp", 24, false},
                      DepthCase{"Rgb32", 32, true}, DepthCase{"Rgb555", 16, false},
                      DepthCase{"Indexed8", 8, true}, DepthCase{"Indexed4", 4, false},
                      DepthCase{"Mono", 1, true}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST_F(Drawing, DrawnPixelsStayAcrossRepaintsWithoutAPaintMessage) {
    TestBitmap white(50, 40, 24, true);
    FillWhite(white);
    CopyImage(screen, 0, 0, 50, 40, white.context, 0, 0);
    // Counted after the copy, so only a paint message caused by the repaint or by hiding and
    // showing would raise it.
    const int paints = CountOf(Message::Paint);
    ClientWidgetOf(window)->repaint();
    MainWidgetOf(window)->hide();
    MainWidgetOf(window)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainWidgetOf(window)));
    PumpMessages();
    EXPECT_EQ(CountOf(Message::Paint), paints);
    // The last white pixel and the first one diagonally outside the 50 x 40 copy.
    EXPECT_EQ(Shown().pixel(49, 39), 0xFFFFFFFFu);
    EXPECT_EQ(Shown().pixel(50, 40), kBlack);
}

// A resize keeps the picture until the paint message: the paint erases what it repaints, the
// whole client area for a redraw class, only the uncovered strip for a plain class.
struct ResizeCase {
    const char* name;
    uint32_t classStyle;
    bool keepsPixels;
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.name;
}

class Resizes : public Drawing, public ::testing::WithParamInterface<ResizeCase> {
  protected:
    uint32_t WindowClassStyle() const override { return GetParam().classStyle; }
};

TEST_P(Resizes, EraseWhatTheClassRepaintsBeforeThePaint) {
    TestBitmap white(50, 40, 24, true);
    FillWhite(white);
    CopyImage(screen, 0, 0, 50, 40, white.context, 0, 0);
    Rect before;
    ReadClientRect(window, &before);
    // -1 tells a paint message that never came from one that erased nothing.
    int erasesBeforePaint = -1;
    std::vector<QRgb> atPaint;
    QRgb beforePaint = 0;
    // Returning a value answers the message here; nullopt declines it. The locals captured by
    // reference are filled in while PumpMessages runs below.
    Log.handler = [&](WindowHandle w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        if (m == Message::Paint) {
            beforePaint = BackingImage(w).pixel(10, 10);
            // The difference around BeginWindowPaint alone is taken, so erases sent at any other
            // time do not count.
            const int erases = CountOf(Message::EraseBackground);
            BeginWindowPaint(w);
            erasesBeforePaint = CountOf(Message::EraseBackground) - erases;
            // One pixel from the old picture and one from the strip to the right of the old client
            // area, read after the erase but before anything is drawn.
            atPaint = {BackingImage(w).pixel(10, 10), BackingImage(w).pixel(before.right + 1, 10)};
            EndWindowPaint(w);
            return 0;
        }
        return std::nullopt;
    };
    // Only the width grows, so the uncovered part is a single strip on the right.
    MainWidgetOf(window)->resize(MainWidgetOf(window)->width() + 10,
                                 MainWidgetOf(window)->height());
    PumpMessages();
    EXPECT_EQ(erasesBeforePaint, 1);
    EXPECT_EQ(beforePaint, 0xFFFFFFFFu);  // the new size starts as the old picture
    ASSERT_EQ(atPaint.size(), 2u);
    EXPECT_EQ(atPaint[0], GetParam().keepsPixels ? 0xFFFFFFFFu : kBlack);
    EXPECT_EQ(atPaint[1], kBlack);  // uncovered, erased
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, Resizes,
    ::testing::Values(ResizeCase{"RedrawClassRepaintsEverythingOnBlack", kRedrawClass, false},
                      ResizeCase{"PlainClassKeepsThePixelsAndRepaintsTheUncoveredStrip",
                                 ClassStyle::DoubleClicks, true}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST_F(Drawing, CopiesAreClippedToTheClientAreaAndTheSource) {
    TestBitmap b(8, 8, 24, false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Each colour encodes its source position, so a wrong offset shows up as a wrong
            // value. The largest, 7 * 30 = 210, still fits a byte.
            b.SetRgb(x, y, qRgb(x * 30, y * 30, 7));
        }
    }
    Rect client;
    ReadClientRect(window, &client);
    // Half off the left edge, from an offset in the source, asking beyond the source too.
    CopyImage(screen, -2, 3, 20, 20, b.context, 1, 2);
    // Destination -2 meets source column 1, so column 0 shows source column 3; row 3 shows source
    // row 2. The source ends at 7, hence at destination (4, 8).
    EXPECT_EQ(Backing().pixel(0, 3), qRgb(3 * 30, 2 * 30, 7));
    EXPECT_EQ(Backing().pixel(4, 8), qRgb(7 * 30, 7 * 30, 7));
    EXPECT_EQ(Backing().pixel(5, 8), kBlack);  // beyond the source: left alone
    EXPECT_EQ(Backing().pixel(4, 9), kBlack);
    // Past the bottom-right corner, and with sizes that would overflow 32 bits.
    CopyImage(screen, client.right - 3, client.bottom - 2, 8, 8, b.context, 0, 0);
    EXPECT_EQ(Backing().pixel(client.right - 1, client.bottom - 1), qRgb(2 * 30, 1 * 30, 7));
    // No pixel is checked after these calls: they only have to return. The position plus the size
    // exceeds a signed 32-bit value, and the negative width asks for nothing.
    CopyImage(screen, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, b.context, 0, 0);
    CopyImage(screen, 0, 0, -5, 5, b.context, 0, 0);
    StretchImage(screen, -0x7FFFFFFF, 0, 0x7FFFFFFF, 0x7FFFFFFF, b.context, 0, 0, 8, 8);
}

TEST_F(Drawing, FillBlackCoversOnlyItsRectangle) {
    TestBitmap white(50, 40, 24, true);
    FillWhite(white);
    CopyImage(screen, 0, 0, 50, 40, white.context, 0, 0);
    const Rect r = {10, 5, 20, 15};
    FillBlack(screen, &r);
    // The right and bottom edges are exclusive: 10 to 19 and 5 to 14 turn black, while column 20
    // and row 15 stay white.
    EXPECT_EQ(Backing().pixel(10, 5), kBlack);
    EXPECT_EQ(Backing().pixel(19, 14), kBlack);
    EXPECT_EQ(Backing().pixel(20, 14), 0xFFFFFFFFu);
    EXPECT_EQ(Backing().pixel(19, 15), 0xFFFFFFFFu);
    const Rect everything = {-100, -100, 100000, 100000};
    FillBlack(screen, &everything);
    EXPECT_EQ(Backing().pixel(0, 0), kBlack);
}

// A 1-pixel checkerboard of black and white.
void Checker(TestBitmap& b, int size) {
    // Needs a 24-bit bitmap at least size pixels wide and high. The top-left pixel is white.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            b.SetRgb(x, y, (x + y) % 2 == 0 ? 0xFFFFFFFFu : kBlack);
        }
    }
}

TEST_F(Drawing, ShrinkingAveragesInsteadOfPickingPixels) {
    TestBitmap b(300, 300, 24, true);
    Checker(b, 300);
    StretchImage(screen, 0, 0, 100, 100, b.context, 0, 0, 300, 300);
    // Picking pixels would give pure black or white; averaging a 3 x 3 block gives grey.
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 51), QPoint(99, 99)}) {
        // A 3 x 3 block holds 4 or 5 white pixels, so its mean is about 113 or 142. The bounds
        // leave room for differences in filtering.
        const int grey = qGreen(Backing().pixel(p));
        EXPECT_GT(grey, 90) << p.x() << "," << p.y();
        EXPECT_LT(grey, 170) << p.x() << "," << p.y();
    }
    EXPECT_EQ(Backing().pixel(100, 50), kBlack);  // nothing beyond the destination
}

TEST_F(Drawing, ARepaintOfTheSameStretchDoesNotScaleAgain) {
    TestBitmap b(300, 200, 24, true);
    // Only the left 200 of the 300 columns are chequered, which is enough for the pixel checked
    // below.
    Checker(b, 200);
    // Later checks count from this value, since other tests may already have scaled something.
    const uint64_t before = StretchScaleCount();
    StretchImage(screen, 0, 0, 150, 100, b.context, 0, 0, 300, 200);
    StretchImage(screen, 0, 0, 150, 100, b.context, 0, 0, 300, 200);
    EXPECT_EQ(StretchScaleCount(), before + 1);
    StretchImage(screen, 0, 0, 120, 80, b.context, 0, 0, 300, 200);  // another size
    EXPECT_EQ(StretchScaleCount(), before + 2);
    {
        // This bitmap dies at the end of the block, so the next one may get its memory. A kept
        // scaling must therefore not be recognised by address alone.
        TestBitmap other(300, 200, 24, true);  // another picture, perhaps at the same address
        StretchImage(screen, 0, 0, 120, 80, other.context, 0, 0, 300, 200);
        EXPECT_EQ(StretchScaleCount(), before + 3);
        // The earlier stretch put the chequered area here, so black proves that the unfilled
        // bitmap was drawn and not the old result.
        EXPECT_EQ(Backing().pixel(60, 40), kBlack);
    }
    TestBitmap third(300, 200, 24, true);
    StretchImage(screen, 0, 0, 120, 80, third.context, 0, 0, 300, 200);
    EXPECT_EQ(StretchScaleCount(), before + 4);
}

TEST_F(Drawing, AStretchToTheSourcesOwnSizeIsACopy) {
    TestBitmap b(3, 3, 24, true);
    Checker(b, 3);
    const uint64_t before = StretchScaleCount();
    StretchImage(screen, 1, 1, 3, 3, b.context, 0, 0, 3, 3);
    EXPECT_EQ(StretchScaleCount(), before);
    EXPECT_EQ(Backing().pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Backing().pixel(2, 1), kBlack);
}

TEST_F(Drawing, AMemoryBitmapCanBeDrawnOnToo) {
    TestBitmap source(2, 1, 24, true);
    source.SetRgb(0, 0, qRgb(1, 2, 3));
    source.SetRgb(1, 0, qRgb(4, 5, 6));
    TestBitmap target(4, 2, 24, false);  // bottom-up
    // A filler value that neither the copy nor the fill writes, so untouched bytes can be told
    // apart.
    std::memset(target.pixels, 0xAA, target.stride * 2);
    CopyImage(target.context, 1, 0, 2, 1, source.context, 0, 0);
    const uint8_t* top = target.Row(0);
    // Bytes 3 to 8 are pixels 1 and 2 of the top row, stored blue first: (1, 2, 3) reads back as
    // 3, 2, 1.
    EXPECT_EQ(std::vector<uint8_t>(top + 3, top + 9), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    // Row 1 counts from the top even though a bottom-up bitmap stores it first in memory.
    const Rect r = {0, 1, 4, 2};
    FillBlack(target.context, &r);
    EXPECT_EQ(target.Row(1)[0], 0);
    EXPECT_EQ(target.Row(0)[0], 0xAA);
}

TEST_F(Drawing, PalettesAreSelectedAndRestoredInPairs) {
    LogPalette logical{};
    logical.palVersion = 0x300;
    logical.palNumEntries = 2;
    PaletteHandle palette = CreateLogicalPalette(&logical);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(SelectPaletteInto(screen, palette), nullptr);
    RealizePaletteIn(screen);
    // Each selection returns the palette it replaces. Selecting nullptr takes ours out of the
    // context, so it can be deleted afterwards.
    EXPECT_EQ(SelectPaletteInto(screen, nullptr), palette);
    DeleteLogicalPalette(palette);
}

TEST_F(Drawing, ADestroyedWindowIsDrawnOnByNobody) {
    TestBitmap b(2, 2, 24, true);
    MainWidgetOf(window)->close();
    PumpMessages();
    // The calls below mean something only once the window is gone, while the test still holds its
    // context.
    ASSERT_FALSE(IsLiveWindow(window));
    CopyImage(screen, 0, 0, 2, 2, b.context, 0, 0);
    StretchImage(screen, 0, 0, 4, 4, b.context, 0, 0, 2, 2);
    const Rect r = {0, 0, 2, 2};
    FillBlack(screen, &r);
    Rect client;
    ReadClientRect(window, &client);
    EXPECT_EQ(client.right, 0);
}

// What the screen shows of a window whose procedure paints its whole client area white, as
// the viewer paints a picture fitted to it, while it is resized step by step: the frames
// between the steps show the picture, never the black of a new size still unpainted.
struct ResizeSteps {
    const char* name;
    uint32_t classStyle;
    int dx;  // logical pixels a step
    int dy;
};

void PrintTo(const ResizeSteps& c, std::ostream* os) {
    *os << c.name;
}

class ResizeFrames : public Drawing, public ::testing::WithParamInterface<ResizeSteps> {
  protected:
    uint32_t WindowClassStyle() const override { return GetParam().classStyle; }
};

TEST_P(ResizeFrames, ShowThePictureBetweenTwoSizes) {
    // Four white pixels are enough: the handler stretches them over whatever size the client area
    // has at that moment.
    TestBitmap white(2, 2, 24, true);
    FillWhite(white);
    Log.handler = [&](WindowHandle w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        if (m != Message::Paint) {
            return std::nullopt;
        }
        BeginWindowPaint(w);
        Rect client;
        ReadClientRect(w, &client);
        StretchImage(GetWindowContext(w), 0, 0, client.right, client.bottom, white.context, 0, 0, 2,
                     2);
        EndWindowPaint(w);
        return 0;
    };
    UpdateMainWindow(window);
    PumpMessages();
    QWidget* main = MainWidgetOf(window);
    QWidget* client = ClientWidgetOf(window);
    const int startWidth = client->width();
    auto expectPicture = [&](int step, int round) {
        // Grabs from the screen and not from the widget, since rendering the widget anew could
        // hide a black frame that was really shown.
        const QImage screen = main->screen()->grabWindow(main->winId()).toImage();
        // Image pixels per logical pixel, needed because widget positions are logical while the
        // grabbed image may be denser.
        const double scale = static_cast<double>(screen.width()) / main->width();
        // The centre lies in the old picture; the bottom-right corner lies in the newly uncovered
        // area when the window grows.
        for (const QPoint p : {QPoint(client->width() / 2, client->height() / 2),
                               QPoint(client->width() - 1, client->height() - 1)}) {
            const QPoint at = client->mapTo(main, p) * scale;
            EXPECT_EQ(screen.pixel(at), 0xFFFFFFFFu)
                << "step " << step << ", round " << round << ", at " << p.x() << "," << p.y();
        }
    };
    for (int step = 0; step < 6; ++step) {
        main->resize(main->width() + GetParam().dx, main->height() + GetParam().dy);
        // Delivers only the layout requests, so the client widget takes its new size while other
        // posted events are still waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A window system shows a new size as soon as it has it (an expose, painted at once),
        // ahead of whatever the application has waiting.
        main->repaint();
        expectPicture(step, 0);
        // Checks after each of three turns of the event loop, to catch a black frame that appears
        // only midway through the repaint.
        for (int round = 1; round < 4; ++round) {
            QCoreApplication::processEvents();
            expectPicture(step, round);
        }
        // The expectations inside the lambda do not stop the test, so this ends it at the first
        // bad step.
        ASSERT_FALSE(HasFailure());
    }
    // Without this the test could pass on a window that never changed size. Shrinking by 11 a step
    // must end 66 narrower.
    EXPECT_EQ(client->width(), startWidth + 6 * GetParam().dx);  // the steps took place
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, ResizeFrames,
    ::testing::Values(ResizeSteps{"RedrawClassGrowing", kRedrawClass, 13, 9},
                      ResizeSteps{"RedrawClassShrinking", kRedrawClass, -11, -7},
                      ResizeSteps{"RedrawClassWiderOnly", kRedrawClass, 17, 0},
                      ResizeSteps{"PlainClassGrowing", ClassStyle::DoubleClicks, 13, 9}),
    [](const ::testing::TestParamInfo<ResizeSteps>& info) { return std::string(info.param.name); });

// Every test here runs at each device pixel ratio of the runs (tests/CMakeLists.txt); these
// two say what the ratio changes.
TEST_F(Drawing, TheClientAreaIsMeasuredInDevicePixels) {
    const double ratio = ExpectedDevicePixelRatio();
    ASSERT_EQ(ClientWidgetOf(window)->devicePixelRatioF(), ratio);
    Rect client;
    ReadClientRect(window, &client);
    // Fractional ratios are rounded to the nearest pixel: 101 logical pixels at 1.5 are 151.5, so
    // 152.
    EXPECT_EQ(client.right, std::lround(ClientWidgetOf(window)->width() * ratio));
    EXPECT_EQ(client.bottom, std::lround(ClientWidgetOf(window)->height() * ratio));
    EXPECT_EQ(Backing().size(), QSize(client.right, client.bottom));
}

TEST_F(Drawing, OneImagePixelIsOneDevicePixel) {
    TestBitmap b(3, 3, 24, true);
    Checker(b, 3);
    CopyImage(screen, 1, 1, 3, 3, b.context, 0, 0);
    TestBitmap big(8, 8, 24, true);
    Checker(big, 8);
    StretchImage(screen, 20, 20, 4, 4, big.context, 0, 0, 8, 8);
    QTest::qWait(1);
    const QImage shown = Shown();
    // Equal sizes rule out any scaling between the backing image and the widget, so the
    // coordinates below apply to both.
    ASSERT_EQ(shown.size(), Backing().size());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(shown.pixel(1 + x, 1 + y), (x + y) % 2 == 0 ? 0xFFFFFFFFu : kBlack)
                << x << "," << y;
        }
    }
    EXPECT_EQ(shown.pixel(0, 1), kBlack);
    EXPECT_EQ(shown.pixel(4, 1), kBlack);
    // The stretch ends at column and row 23. Its averaged colour depends on the filter, so it is
    // compared with the backing image and not with a constant.
    EXPECT_EQ(shown.pixel(23, 23), Backing().pixel(23, 23));
    EXPECT_EQ(shown.pixel(24, 24), kBlack);
}

}  // namespace
