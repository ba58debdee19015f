// Drawing through GDI32: DIB sections whose pixel memory the core addresses, copies and
// stretches between contexts, black fills, palettes of 4- and 8-bit bitmaps, and the
// paint cycle of the window. Pixels are read back from a 32-bit bitmap that each drawing
// lands on, since the null display driver keeps no picture of a window.
#include <windows.h>

#include <cstring>
#include <vector>

#include "port/messages.h"
#include "port/platform_window.h"
#include "tests/win32/support/win32_fixture.h"

namespace {

BitmapInfoHeader Header(int32_t width, int32_t height, uint16_t bits) {
    BitmapInfoHeader header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biSizeImage = static_cast<uint32_t>(
        DibStride(width, bits) * static_cast<uint64_t>(height < 0 ? -height : height));
    header.biClrUsed = bits <= 8 ? 1u << bits : 0;
    header.biClrImportant = header.biClrUsed;
    return header;
}

// A memory context holding a new bitmap; released at the end of the test.
struct Canvas {
    DrawingContext context = nullptr;
    BitmapHandle bitmap = nullptr;
    BitmapHandle previous = nullptr;
    uint8_t* pixels = nullptr;
    BitmapInfoHeader header{};

    Canvas(DrawingContext model, int32_t width, int32_t height, uint16_t bits,
           const RgbQuad* colors = nullptr) {
        static const RgbQuad none[256] = {};
        header = Header(width, height, bits);
        context = CreateMemoryContext(model);
        bitmap = CreateDibSection(context, &header, colors != nullptr ? colors : none, &pixels);
        if (bitmap != nullptr) {
            previous = SelectBitmapInto(context, bitmap);
        }
    }
    ~Canvas() {
        if (bitmap != nullptr) {
            DeleteDibSection(SelectBitmapInto(context, previous));
        }
        DeleteMemoryContext(context);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The colour at (x, y) of a 32-bit bitmap whose rows run top first, as 0xRRGGBB.
    uint32_t At(int32_t x, int32_t y) const {
        const uint8_t* p = pixels + (static_cast<size_t>(y) * header.biWidth + x) * 4;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
};

class Drawing : public Win32Test {
  protected:
    void SetUp() override {
        Win32Test::SetUp();
        MakeWindow(false);
        windowContext = GetWindowContext(window);
        ASSERT_NE(windowContext, nullptr);
    }
    void TearDown() override {
        ReleaseWindowContext(window, windowContext);
        Win32Test::TearDown();
    }
    DrawingContext windowContext = nullptr;
};

TEST_F(Drawing, ADibSectionsPixelsAreZeroedAndAddressedInItsRowOrder) {
    // A 24-bit top-down bitmap of 3 x 2, as the loader makes them: row 0 is the top row.
    Canvas source(windowContext, 3, -2, 24);
    ASSERT_NE(source.bitmap, nullptr);
    for (uint32_t i = 0; i < source.header.biSizeImage; ++i) {
        EXPECT_EQ(source.pixels[i], 0) << i;
    }
    const uint64_t stride = DibStride(3, 24);
    source.pixels[0] = 0x30;                   // blue of the top-left pixel
    source.pixels[stride + 2 * 3 + 2] = 0xC0;  // red of the bottom-right pixel
    Canvas target(windowContext, 3, -2, 32);
    CopyImage(target.context, 0, 0, 3, 2, source.context, 0, 0);
    EXPECT_EQ(target.At(0, 0), 0x000030u);
    EXPECT_EQ(target.At(2, 1), 0xC00000u);
    EXPECT_EQ(target.At(1, 0), 0u);

    // The same bytes in a bottom-up bitmap: row 0 of the memory is the bottom row.
    Canvas bottomUp(windowContext, 3, 2, 24);
    std::memcpy(bottomUp.pixels, source.pixels, source.header.biSizeImage);
    CopyImage(target.context, 0, 0, 3, 2, bottomUp.context, 0, 0);
    EXPECT_EQ(target.At(0, 1), 0x000030u);
    EXPECT_EQ(target.At(2, 0), 0xC00000u);
}

TEST_F(Drawing, ABitmapBeyond2GiBIsRefusedAndOneThatCannotBeMappedFails) {
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);
    DrawingContext memory = CreateMemoryContext(windowContext);
    // One byte beyond the limit is refused before the system is asked.
    const BitmapInfoHeader beyond = Header(32768, -21846, 24);
    static const RgbQuad none[256] = {};
    EXPECT_EQ(CreateDibSection(memory, &beyond, none, &pixels), nullptr);
    EXPECT_EQ(pixels, nullptr);
    // Exactly 2 GiB is allowed, but a 32-bit process has no room to map it.
    const BitmapInfoHeader edge = Header(349525, -2048, 24);
    EXPECT_EQ(DibStride(349525, 24) * 2048, uint64_t{1} << 31);
    pixels = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(CreateDibSection(memory, &edge, none, &pixels), nullptr);
    EXPECT_EQ(pixels, nullptr);
    DeleteMemoryContext(memory);
}

TEST_F(Drawing, StretchFillAndCopyLandWhereAsked) {
    Canvas source(windowContext, 2, -2, 32);
    const uint32_t colors[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::memcpy(source.pixels, colors, sizeof colors);
    Canvas target(windowContext, 8, -8, 32);
    std::memset(target.pixels, 0x80, target.header.biSizeImage);
    // A 2 x 2 stretched to 4 x 4 at the origin: each source pixel becomes a 2 x 2 block.
    StretchImage(target.context, 0, 0, 4, 4, source.context, 0, 0, 2, 2);
    EXPECT_EQ(target.At(0, 0), 0xFF0000u);
    EXPECT_EQ(target.At(3, 0), 0x00FF00u);
    EXPECT_EQ(target.At(0, 3), 0x0000FFu);
    EXPECT_EQ(target.At(3, 3), 0xFFFFFFu);
    EXPECT_EQ(target.At(4, 4), 0x808080u);  // nothing drawn beyond the destination
    // Black over a rectangle, right and bottom excluded.
    const Rect rect = {1, 1, 3, 3};
    FillBlack(target.context, &rect);
    EXPECT_EQ(target.At(1, 1), 0u);
    EXPECT_EQ(target.At(2, 2), 0u);
    EXPECT_EQ(target.At(3, 3), 0xFFFFFFu);
    EXPECT_EQ(target.At(0, 0), 0xFF0000u);
    // A copy with a source origin: the bottom-right pixel alone.
    CopyImage(target.context, 6, 6, 1, 1, source.context, 1, 1);
    EXPECT_EQ(target.At(6, 6), 0xFFFFFFu);
}

TEST_F(Drawing, APalettedBitmapTakesItsColoursFromItsTableAndAPaletteIsSelectedInPairs) {
    RgbQuad table[256] = {};
    table[1] = {0x10, 0x20, 0x30, 0};
    Canvas source(windowContext, 4, -1, 8, table);
    ASSERT_NE(source.bitmap, nullptr);
    source.pixels[0] = 1;
    source.pixels[1] = 2;
    // The table changed afterwards reaches the bitmap through its context.
    RgbQuad later[256] = {};
    later[1] = table[1];
    later[2] = {0xAA, 0xBB, 0xCC, 0};
    EXPECT_EQ(SetDibColorTable(source.context, 0, 256, later), 256u);
    Canvas target(windowContext, 4, -1, 32);
    CopyImage(target.context, 0, 0, 4, 1, source.context, 0, 0);
    EXPECT_EQ(target.At(0, 0), 0x302010u);
    EXPECT_EQ(target.At(1, 0), 0xCCBBAAu);

    LogPalette logical{};
    logical.palVersion = 0x300;
    logical.palNumEntries = 16;
    logical.palPalEntry[1] = {0x30, 0x20, 0x10, kPaletteReserved};
    PaletteHandle palette = CreateLogicalPalette(&logical);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entry = {};
    EXPECT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(palette), 1, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 0x30);
    EXPECT_EQ(entry.peFlags, kPaletteReserved);
    const PaletteHandle before = SelectPaletteInto(windowContext, palette);
    ASSERT_NE(before, nullptr);
    RealizePaletteIn(windowContext);
    EXPECT_EQ(SelectPaletteInto(windowContext, before), palette);
    DeleteLogicalPalette(palette);
}

TEST_F(Drawing, APaintBeginsWithTheBackgroundErasedAndValidatesTheWindow) {
    ShowMainWindow(window, ShowCommand::Default);
    PumpMessages();
    Log.messages.clear();
    bool erasedInsideBegin = false;
    Log.handler = [&](WindowHandle w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
        if (m == Message::Paint) {
            const size_t before = Log.messages.size();
            BeginWindowPaint(w);
            erasedInsideBegin =
                CountOf(Message::EraseBackground) == 1 && Log.messages.size() > before;
            EndWindowPaint(w);
            return 0;
        }
        return std::nullopt;
    };
    InvalidateRect(Native(), nullptr, TRUE);
    EXPECT_TRUE(GetUpdateRect(Native(), nullptr, FALSE));
    UpdateMainWindow(window);
    EXPECT_EQ(CountOf(Message::Paint), 1);
    EXPECT_TRUE(erasedInsideBegin);
    EXPECT_FALSE(GetUpdateRect(Native(), nullptr, FALSE));
}

TEST_F(Drawing, AResizeRepaintsTheWholeClientAreaOfTheProgramsClass) {
    ShowMainWindow(window, ShowCommand::Default);
    PumpMessages();
    EXPECT_FALSE(GetUpdateRect(Native(), nullptr, FALSE));
    ResizeWindowKeepingPosition(window, 500, 400);
    RECT update = {};
    ASSERT_TRUE(GetUpdateRect(Native(), &update, FALSE));
    Rect client{};
    ReadClientRect(window, &client);
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, client.right);
    EXPECT_EQ(update.bottom, client.bottom);
}

}  // namespace
