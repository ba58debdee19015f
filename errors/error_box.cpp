#include "errors/error_box.h"

#include "text/bounded_text.h"

char MessageText[kMessageTextSize];

namespace {

struct CodeText {
    const char* text;
    const char* joiner;
};

constexpr CodeText kCodeTexts[] = {
    {"Memory allocation Error Not Enough Memory", " : at "},  // -1
    {"File Not Found", " : at "},                             // -2
    {"File Read Error", " : at "},                            // -3
    {"File Write Error", " : at "},                           // -4
    {"Error", " : "},                                         // -5
};

// Room for the longest code text and joiner with a whole MessageText behind them, so
// that a long path in a detail is shown to its end.
constexpr int kBoxTextSize = 48 + kMessageTextSize;

// The box of what failed on a path: "what [path]", formatted into MessageText as every
// detail is.
void PathBox(WindowHandle owner, int code, const char* what, const char* path) {
    FormatText(MessageText, sizeof MessageText, "%s [%s]", what, path);
    ErrorBox(owner, code, MessageText);
}

}  // namespace

void ErrorBox(WindowHandle owner, int code, const char* detail) {
    if (code > ErrMemory || code < ErrGeneral) {
        ShowMessageBox(owner, "Unknown Type Error", kBoxCaption, kBoxIconError);
        return;
    }
    const CodeText& entry = kCodeTexts[-code - 1];
    char message[kBoxTextSize];
    CopyText(message, sizeof message, entry.text);
    if (detail != nullptr && detail[0] != '\0') {
        AppendText(message, sizeof message, entry.joiner);
        AppendText(message, sizeof message, detail);
    }
    ShowMessageBox(owner, message, kBoxCaption, kBoxIconError);
}

void PathTooLongBox(WindowHandle owner, const char* path) {
    PathBox(owner, ErrGeneral, "path too long", path);
}

void OpenReadFailedBox(WindowHandle owner, const char* path) {
    PathBox(owner, ErrNotFound, "open read file", path);
}

void OpenWriteFailedBox(WindowHandle owner, const char* path) {
    PathBox(owner, ErrNotFound, "open write file", path);
}

void WriteFailedBox(WindowHandle owner, const char* path) {
    PathBox(owner, ErrWrite, "write file", path);
}
