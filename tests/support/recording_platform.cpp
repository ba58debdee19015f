/*
 * Answers the program's platform calls from the one global Recorder, which holds both what a test
 * sets beforehand and what it checks afterwards. Contexts, bitmaps and palettes are real objects
 * from the memory platform, counted as they come and go, so that a test can find leaks in the live
 * counts. ResetRecorder gives a test a fresh record and a client area to draw into.
 */
#include "tests/support/recording_platform.h"

#include "platform/memory/memory_dib.h"

struct PlatformWindow {
    int id;
};

// The drawing and window calls live beside this file: recording_window.cpp,
// recording_drawing.cpp and recording_dialogs.cpp.

RecordingPlatform Recorder;

namespace {

PlatformWindow testWindow = {1};
// The one window context: GetWindowContext hands out this same object each time. Its window
// pointer is what tells it from a memory context.
PlatformContext windowContext = {&testWindow, nullptr};

}  // namespace

WindowHandle TestWindow() {
    return &testWindow;
}

// The assignment drops everything, including answers not yet used and the drops Recorder owns. The
// client area must be set after it, or it would be wiped again.
void ResetRecorder() {
    Recorder = RecordingPlatform{};
    SetTestClientArea(640, 480);
}

int ActiveCodePage() {
    return Recorder.codePage;
}

PathSyntax ActivePathSyntax() {
    return Recorder.pathSyntax;
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
    Recorder.calls.push_back("ShowMessageBox");
    // Recorded before the callback runs, so that the callback can find this box in the list, and a
    // box it opens itself comes after.
    Recorder.boxes.push_back({owner, caption, text, style});
    if (Recorder.whileBoxIsOpen != nullptr) {
        Recorder.whileBoxIsOpen();
    }
}

DrawingContext GetWindowContext(WindowHandle /*window*/) {
    Recorder.calls.push_back("GetWindowContext");
    // Back at 0 when every context taken has been released.
    ++Recorder.windowContextsHeld;
    return &windowContext;
}

void ReleaseWindowContext(WindowHandle /*window*/, DrawingContext /*context*/) {
    Recorder.calls.push_back("ReleaseWindowContext");
    --Recorder.windowContextsHeld;
}

DrawingContext CreateMemoryContext(DrawingContext /*model*/) {
    Recorder.calls.push_back("CreateMemoryContext");
    // The failure is used up by one call: the next creation goes through. The call is recorded,
    // but the live count does not change.
    if (Recorder.failNext == FailStep::MemoryContext) {
        Recorder.failNext = FailStep::None;
        return nullptr;
    }
    DrawingContext context = MemoryContextCreate(nullptr);
    // The comparison adds 1 or 0, so a failed creation is not counted.
    Recorder.liveContexts += context != nullptr;
    return context;
}

void DeleteMemoryContext(DrawingContext context) {
    Recorder.calls.push_back("DeleteMemoryContext");
    Recorder.liveContexts -= context != nullptr;
    MemoryContextDelete(context);
}

BitmapHandle CreateDibSection(DrawingContext /*context*/, const BitmapInfoHeader* header,
                              const RgbQuad* colors, uint8_t** pixels) {
    Recorder.calls.push_back("CreateDibSection");
    const int64_t rows = header->biHeight < 0 ? -int64_t{header->biHeight} : header->biHeight;
    // Noted before either way of failing, so that a test can read the requested size even for a
    // refused bitmap. A negative height is widened before its sign is changed, because the lowest
    // 32-bit value has no positive counterpart.
    Recorder.lastBitmapRequest = DibStride(header->biWidth, header->biBitCount) * rows;
    if (Recorder.failNext == FailStep::Bitmap) {
        Recorder.failNext = FailStep::None;
        *pixels = nullptr;
        return nullptr;
    }
    // maxBitmapBytes is handed on to the memory platform with the request; a null result leaves
    // the live count alone.
    BitmapHandle bitmap = MemoryBitmapCreate(header, colors, pixels, Recorder.maxBitmapBytes);
    Recorder.liveBitmaps += bitmap != nullptr;
    return bitmap;
}

BitmapHandle SelectBitmapInto(DrawingContext context, BitmapHandle bitmap) {
    Recorder.calls.push_back(bitmap != nullptr && bitmap->stock ? "SelectBitmapInto(stock)"
                                                                : "SelectBitmapInto");
    return MemoryBitmapSelect(context, bitmap);
}

void DeleteDibSection(BitmapHandle bitmap) {
    Recorder.calls.push_back("DeleteDibSection");
    // Stock bitmaps and those still selected into a context are not counted as deleted, so
    // deleting too early leaves liveBitmaps above 0. The fields must be read before the bitmap is
    // handed over for deletion.
    if (bitmap != nullptr && !bitmap->stock && bitmap->selectedInto == nullptr) {
        --Recorder.liveBitmaps;
    }
    MemoryBitmapDelete(bitmap);
}

uint32_t SetDibColorTable(DrawingContext context, uint32_t first, uint32_t count,
                          const RgbQuad* colors) {
    Recorder.calls.push_back("SetDibColorTable(" + std::to_string(first) + "," +
                             std::to_string(count) + ")");
    return MemoryBitmapSetColors(context, first, count, colors);
}

PaletteHandle CreateLogicalPalette(const LogPalette* palette) {
    Recorder.calls.push_back("CreateLogicalPalette(" + std::to_string(palette->palNumEntries) +
                             ")");
    // Copied by value, so a test can inspect it after the caller's palette is gone.
    Recorder.lastPalette = *palette;
    PaletteHandle result = MemoryPaletteCreate(palette);
    Recorder.livePalettes += result != nullptr;
    return result;
}

void DeleteLogicalPalette(PaletteHandle palette) {
    Recorder.calls.push_back("DeleteLogicalPalette");
    Recorder.livePalettes -= palette != nullptr;
    MemoryPaletteDelete(palette);
}
