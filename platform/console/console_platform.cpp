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
std::string messageSubject;  // as given
std::string shownSubject;    // escaped, as lines show it
std::string openedPath;      // the path the texts may name the subject by, when not itself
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

// Whether `text` at `at` begins with `name` and ": "; the length of both, or 0.
size_t NamePrefixAt(std::string_view text, size_t at, const std::string& name) {
    if (name.empty() || text.compare(at, name.size(), name) != 0 ||
        text.compare(at + name.size(), 2, ": ") != 0) {
        return 0;
    }
    return name.size() + 2;
}

size_t SubjectPrefixAt(std::string_view text, size_t at) {
    const size_t asGiven = NamePrefixAt(text, at, messageSubject);
    return asGiven != 0 ? asGiven : NamePrefixAt(text, at, openedPath);
}

// The box's text about the subject with the subject's name said once: the decoder's lines
// each begin with the name of the file, which the line already begins with; they follow
// one another after "; ". Other line breaks stay, to be shown escaped.
std::string WithoutSubjectNames(std::string_view text) {
    std::string out;
    size_t at = SubjectPrefixAt(text, 0);
    for (size_t end; (end = text.find('\n', at)) != std::string_view::npos;) {
        const size_t next = end + 1;
        const size_t prefix = next < text.size() ? SubjectPrefixAt(text, next) : 0;
        out.append(text.substr(at, end - at));
        if (prefix == 0) {
            out += '\n';
            at = next;
            continue;
        }
        out += "; ";
        at = next + prefix;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace

void SetMessageSubject(const char* subject, const char* openedAs) {
    messageSubject = subject != nullptr ? subject : "";
    shownSubject = VisibleText(messageSubject);
    openedPath = openedAs != nullptr && messageSubject != openedAs ? openedAs : "";
}

const char* LastMessageText() {
    return lastMessage.c_str();
}

void ForgetLastMessage() {
    lastMessage.clear();
}

void ShowMessageBox(WindowHandle /*owner*/, const char* text, const char* caption,
                    unsigned /*style*/) {
    std::string line;
    if (messageSubject.empty()) {
        lastMessage = OneLine(text);
        line = OneLine(caption) + ": ";
    } else {
        lastMessage = OneLine(WithoutSubjectNames(text).c_str());
        line = shownSubject + ": ";
    }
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
