/*
 * Tries a list of platform names in turn and stops at the first whose server accepts a connection.
 * The names come from the command line, else the environment, else the signs of a Wayland session.
 * A probe that fails adds a reason, and if the loop runs out, the reasons shape the failure line.
 * Probe connections are closed at once and nothing is kept between calls, so the answer holds for
 * the servers as they were at that moment.
 */
#include "platform/qt/qt_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The value after `option` among the arguments, or none.
const char* OptionValue(int argc, char** argv, const char* option) {
    // Stops one short of the end, so an option that comes last, with no value behind it, counts as
    // absent. The first occurrence wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

// A variable set to an empty text counts as unset, so callers need to test for null alone.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Empty entries are dropped: "wayland;;xcb" gives "wayland" and "xcb". When no ';' is left, find
// returns npos, which the minimum turns into the list's size; start then passes the size and the
// loop ends.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(';', start), list.size());
        if (end > start) {
            names.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

bool XServerAnswers(const char* display) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);  // also an erred connection, which xcb_connect allocated
    return answers;
}

// Whether a compositor listens on the socket, as libwayland finds it: WAYLAND_DISPLAY as a
// path, or as a name in XDG_RUNTIME_DIR. Connecting and closing at once is all it sees.
bool WaylandCompositorAnswers(const std::string& name) {
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime == nullptr) {
            return false;
        }
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    // The path and its closing zero must both fit in sun_path, since the copy below takes size() +
    // 1 bytes. A longer path is refused, because a cut one would name another socket.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Whether Qt can load the platform plug-in of that name (qt6-wayland's, for Wayland): it
// lies in a platforms folder of Qt's own plug-in folder or of QT_PLUGIN_PATH.
bool PlatformPluginInstalled(const char* file) {
    QStringList folders = {QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    if (const char* extra = Environment("QT_PLUGIN_PATH")) {
        folders += QString::fromLocal8Bit(extra).split(':', Qt::SkipEmptyParts);
    }
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + "/platforms/" + file)) {
            return true;
        }
    }
    return false;
}

bool IsWayland(const std::string& platform) {
    return platform == "wayland" || platform == "wayland-egl";
}

}  // namespace

DisplayChoice ChooseDisplay(int argc, char** argv) {
    const char* named = OptionValue(argc, argv, "-platform");
    if (named == nullptr) {
        named = Environment("QT_QPA_PLATFORM");
    }
    std::vector<std::string> platforms;
    if (named != nullptr) {
        for (std::string& name : Split(named)) {
            // Qt's platform arguments follow a colon ("xcb:foo=1"); the name is before it.
            platforms.push_back(name.substr(0, name.find(':')));
        }
    } else {
        const char* session = Environment("XDG_SESSION_TYPE");
        if (Environment("WAYLAND_DISPLAY") != nullptr ||
            (session != nullptr && std::strcmp(session, "wayland") == 0)) {
            platforms.push_back("wayland");
        }
        // Follows "wayland" in the list too, as the fallback when the compositor or the plug-in is
        // missing.
        platforms.push_back("xcb");
    }

    const char* xDisplay = OptionValue(argc, argv, "-display");
    if (xDisplay == nullptr) {
        xDisplay = Environment("DISPLAY");
    }
    const char* waylandDisplay = Environment("WAYLAND_DISPLAY");
    const std::string socket = waylandDisplay != nullptr ? waylandDisplay : "wayland-0";
    // The default name wayland-0 is tried but does not count as set, so that the failure line can
    // still say that no variable is set.
    const bool waylandSet = waylandDisplay != nullptr || Environment("WAYLAND_SOCKET") != nullptr;

    std::vector<std::string> reasons;
    bool anyDisplaySet = false;
    for (const std::string& platform : platforms) {
        if (platform == "xcb") {
            if (xDisplay == nullptr) {
                reasons.push_back("DISPLAY is not set");
                continue;
            }
            anyDisplaySet = true;
            if (XServerAnswers(xDisplay)) {
                return {platform, ""};
            }
            reasons.push_back("no X server answers on " + std::string(xDisplay));
        } else if (IsWayland(platform)) {
            const char* plugin =
                platform == "wayland" ? "libqwayland-generic.so" : "libqwayland-egl.so";
            anyDisplaySet = anyDisplaySet || waylandSet;
            // The plug-in is tested first, because a compositor that answers is no use without it.
            // WAYLAND_SOCKET holds a descriptor already connected, so there is no path to probe
            // and it is taken as an answer.
            if (!PlatformPluginInstalled(plugin)) {
                reasons.push_back("Qt's Wayland platform is not installed (qt6-wayland)");
            } else if (Environment("WAYLAND_SOCKET") != nullptr ||
                       WaylandCompositorAnswers(socket)) {
                return {platform, ""};
            } else {
                reasons.push_back("no Wayland compositor answers on " + socket);
            }
        } else {
            // Returns even when earlier names failed: for "xcb;offscreen" without DISPLAY, the
            // reason noted for xcb is dropped and both texts stay empty.
            return {"", ""};  // a platform without a display server of its own: Qt's to check
        }
    }

    std::string failure;
    // With no platform named, a list of one means that X alone was tried; a list of two means
    // Wayland was tried as well, so both variables are mentioned.
    if (!anyDisplaySet && named == nullptr) {
        failure = platforms.size() == 1
                      ? "aqview: no display to open the window on (DISPLAY is not set)"
                      : "aqview: no display to open the window on (neither WAYLAND_DISPLAY nor "
                        "DISPLAY is set)";
    } else if (platforms.size() == 1 && platforms[0] == "xcb" && xDisplay != nullptr) {
        failure = "aqview: cannot open the display " + std::string(xDisplay) +
                  " (no X server answers there)";
    } else {
        failure = "aqview: no display to open the window on:";
        for (size_t i = 0; i < reasons.size(); ++i) {
            failure += (i == 0 ? " " : "; ") + reasons[i];
        }
    }
    return {"", failure};
}
