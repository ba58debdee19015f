/*
 * Works out which X display Qt would connect to and tries a connection of its own there, so that
 * the caller can report a failure before Qt starts. Arguments take precedence over the
 * environment.
 */
#include "platform/qt/qt_display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The value after `option` among the arguments, or none.
const char* OptionValue(int argc, char** argv, const char* option) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

std::string XDisplayToCheck(int argc, char** argv) {
    const char* platform = OptionValue(argc, argv, "-platform");
    if (platform == nullptr) {
        platform = Environment("QT_QPA_PLATFORM");
    }
    // Only the first three characters count, so "xcb" with parameters after it still means X. With
    // no platform named, a set WAYLAND_DISPLAY rules X out.
    if (platform != nullptr ? std::strncmp(platform, "xcb", 3) != 0
                            : Environment("WAYLAND_DISPLAY") != nullptr) {
        return {};
    }
    const char* display = OptionValue(argc, argv, "-display");
    if (display == nullptr) {
        display = Environment("DISPLAY");
    }
    return display != nullptr ? display : "";
}

bool XServerAnswers(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect reports failure through the connection's error state, not by a null pointer.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);  // also an erred connection, which xcb_connect allocated
    return answers;
}
