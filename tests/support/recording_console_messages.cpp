// The console platform's account of its message lines, kept over the recording platform's
// boxes, for qgf's commands run inside a test's own process.
#include <string>

#include "port/console_messages.h"
#include "tests/support/recording_platform.h"

namespace {

std::string subject;
size_t forgottenBoxes = 0;

}  // namespace

void SetMessageSubject(const char* name, const char* /*openedAs*/) {
    subject = name != nullptr ? name : "";
}

const char* LastMessageText() {
    if (Recorder.boxes.size() <= forgottenBoxes) {
        return "";
    }
    return Recorder.boxes.back().text.c_str();
}

void ForgetLastMessage() {
    forgottenBoxes = Recorder.boxes.size();
}
