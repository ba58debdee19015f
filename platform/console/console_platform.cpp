// The platform of programs without a window: a message box is one line on standard error,
// and bitmaps live in plain memory.
#include <string>
#include <string_view>

#include "platform/console/visible_text.h"
#include "platform/memory/memory_dib.h"
#include "port/console_messages.h"
#include "port/file_system.h"
#include "port/platform.h"

namespace {

constexpr int kStandardError = 2;

PlatformContext screenContext = {nullptr, nullptr};
std::string messageSubject;
std::string lastMessage;

// The text on one line of a terminal. The line breaks that end it are layout and go; any
// other control character, such as one in a file's name, is shown escaped, so that nothing
// in a message can move the cursor or begin a line of its own.
std::string OneLine(const char* text) {
    std::string_view line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return VisibleText(line);
}

}  // namespace

void SetMessageSubject(const char* subject) {
    messageSubject = subject != nullptr ? OneLine(subject) : std::string();
}

const char* LastMessageText() {
    return lastMessage.c_str();
}

void ForgetLastMessage() {
    lastMessage.clear();
}

void ShowMessageBox(WindowHandle /*owner*/, const char* text, const char* caption,
                    unsigned /*style*/) {
    lastMessage = OneLine(text);
    std::string line = messageSubject.empty() ? std::string() : messageSubject + ": ";
    line += OneLine(caption);
    line += ": ";
    line += lastMessage;
    line += '\n';
    // One write for the whole line, so that the lines of several processes sharing the
    // stream never interleave; an interruption (a stop request) does not cut it short.
    WriteAll(kStandardError, line.data(), line.size());
}

DrawingContext GetWindowContext(WindowHandle /*window*/) {
    return &screenContext;
}

void ReleaseWindowContext(WindowHandle /*window*/, DrawingContext /*context*/) {}

DrawingContext CreateMemoryContext(DrawingContext /*model*/) {
    return MemoryContextCreate(nullptr);
}

void DeleteMemoryContext(DrawingContext context) {
    MemoryContextDelete(context);
}

BitmapHandle CreateDibSection(DrawingContext /*context*/, const BitmapInfoHeader* header,
                              const RgbQuad* colors, uint8_t** pixels) {
    return MemoryBitmapCreate(header, colors, pixels, kMaxBitmapBytes);
}

BitmapHandle SelectBitmapInto(DrawingContext context, BitmapHandle bitmap) {
    return MemoryBitmapSelect(context, bitmap);
}

void DeleteDibSection(BitmapHandle bitmap) {
    MemoryBitmapDelete(bitmap);
}

uint32_t SetDibColorTable(DrawingContext context, uint32_t first, uint32_t count,
                          const RgbQuad* colors) {
    return MemoryBitmapSetColors(context, first, count, colors);
}

PaletteHandle CreateLogicalPalette(const LogPalette* palette) {
    return MemoryPaletteCreate(palette);
}

void DeleteLogicalPalette(PaletteHandle palette) {
    MemoryPaletteDelete(palette);
}
