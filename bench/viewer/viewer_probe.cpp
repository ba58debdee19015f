// The eye and the hand of the viewer benchmark: it acts on an X display as a person would
// (a key through XTest, a window resized, a corner dragged with the mouse) and watches
// what the screen shows by reading single pixels every millisecond, so that every viewer
// is timed by the same outside observer, whatever toolkit draws it.
//
// Usage: viewer_probe COMMAND ARGUMENT...   (the display is $DISPLAY)
//   where WINDOW                    X Y WIDTH HEIGHT LEFT RIGHT TOP BOTTOM: the window's
//                                   screen position and size, and its frame's extents
//   key KEYSYM TIMEOUT TOLERANCE POINT...
//                                   presses and releases the key, then prints the
//                                   milliseconds until every POINT shows its colour
//   resize WINDOW WIDTH HEIGHT TIMEOUT TOLERANCE POINT...
//                                   the same after asking for the window's new size
//   wait TIMEOUT TOLERANCE POINT... the milliseconds until every POINT shows its colour
//   drag X Y DX DY MILLISECONDS SX SY
//                                   drags with the left button from (X, Y) to (X+DX,
//                                   Y+DY), moving every 8 ms; samples (SX, SY) every
//                                   millisecond meanwhile; prints SAMPLES BLACK
//   shot X Y WIDTH HEIGHT FILE      writes that rectangle of the screen as a PPM file
//   drop WINDOW X Y PATH...         drops the files on the window at (X, Y), as a file
//                                   manager does
// POINT is X,Y,R,G,B: a screen position and the colour expected there (0-255 each); a
// colour matches when no channel differs by more than TOLERANCE. TIMEOUT is in
// milliseconds. Exit status 0 on success, 1 on a timeout or an X error, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_drop.h"
#include "millisecond_clock.h"
#include "screen_pixels.h"

namespace {

constexpr long kMoveIntervalMs = 8;  // a mouse that reports 125 times a second

struct Point {
    int x;
    int y;
    Colour expected;
};

bool xErrorSeen = false;

int NoteXError(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "viewer_probe: X error: %s (request %d)\n", text, error->request_code);
    xErrorSeen = true;
    return 0;
}

// Parses a whole decimal or 0x-prefixed number; false on anything else.
bool ParseLong(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

bool ParseInts(char** arguments, int count, long* values) {
    for (int i = 0; i < count; ++i) {
        if (!ParseLong(arguments[i], &values[i])) {
            std::fprintf(stderr, "viewer_probe: not a number: %s\n", arguments[i]);
            return false;
        }
    }
    return true;
}

bool ParsePoint(const char* text, Point* point) {
    int x = 0;
    int y = 0;
    int r = 0;
    int g = 0;
    int b = 0;
    int used = 0;
    if (std::sscanf(text, "%d,%d,%d,%d,%d%n", &x, &y, &r, &g, &b, &used) != 5 ||
        text[used] != '\0' || x < 0 || y < 0) {
        std::fprintf(stderr, "viewer_probe: not a point X,Y,R,G,B: %s\n", text);
        return false;
    }
    *point = {x, y, {r, g, b}};
    return true;
}

bool ParsePoints(char** arguments, int count, std::vector<Point>* points) {
    for (int i = 0; i < count; ++i) {
        Point point{};
        if (!ParsePoint(arguments[i], &point)) {
            return false;
        }
        points->push_back(point);
    }
    return !points->empty();
}

// 1 when every point shows its colour, 0 when one does not, -1 when the screen cannot
// be read.
int AllShown(ScreenPixels& screen, const std::vector<Point>& points, int tolerance) {
    for (const Point& point : points) {
        Colour seen{};
        if (!screen.Read(point.x, point.y, &seen)) {
            return -1;
        }
        if (!Matches(seen, point.expected, tolerance)) {
            return 0;
        }
    }
    return 1;
}

void DescribeMismatch(ScreenPixels& screen, const std::vector<Point>& points) {
    for (const Point& point : points) {
        Colour seen{};
        if (screen.Read(point.x, point.y, &seen)) {
            std::fprintf(stderr, "  (%d, %d) shows %d %d %d, expected %d %d %d\n", point.x, point.y,
                         seen.red, seen.green, seen.blue, point.expected.red, point.expected.green,
                         point.expected.blue);
        }
    }
}

// Samples from `start` on until every point matches; prints the milliseconds since start.
int WaitForPoints(Display* display, const timespec& start, long timeoutMs, int tolerance,
                  const std::vector<Point>& points) {
    ScreenPixels screen(display);
    Ticker ticker(start);
    for (;;) {
        const int shown = AllShown(screen, points, tolerance);
        const timespec now = Now();
        if (shown < 0 || xErrorSeen) {
            std::fprintf(stderr, "viewer_probe: the screen cannot be read\n");
            return 1;
        }
        if (shown == 1) {
            std::printf("%.1f\n", MillisecondsBetween(start, now));
            return 0;
        }
        if (MillisecondsBetween(start, now) > timeoutMs) {
            std::fprintf(stderr, "viewer_probe: not shown within %ld ms:\n", timeoutMs);
            DescribeMismatch(screen, points);
            return 1;
        }
        ticker.Wait();
    }
}

int Where(Display* display, char** arguments, int count) {
    long window = 0;
    if (count != 1 || !ParseLong(arguments[0], &window)) {
        return 2;
    }
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        std::fprintf(stderr, "viewer_probe: no window %ld\n", window);
        return 1;
    }
    long extents[4] = {0, 0, 0, 0};  // left, right, top, bottom; none when unmanaged
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && items == 4) {
            const auto* values = reinterpret_cast<const long*>(data);  // Xlib's 32-bit format
            for (int i = 0; i < 4; ++i) {
                extents[i] = values[i];
            }
        }
        XFree(data);
    }
    if (xErrorSeen) {
        return 1;
    }
    std::printf("%d %d %d %d %ld %ld %ld %ld\n", x, y, attributes.width, attributes.height,
                extents[0], extents[1], extents[2], extents[3]);
    return 0;
}

int Key(Display* display, char** arguments, int count) {
    long numbers[2];
    std::vector<Point> points;
    if (count < 4 || !ParseInts(arguments + 1, 2, numbers) ||
        !ParsePoints(arguments + 3, count - 3, &points)) {
        return 2;
    }
    const KeySym keysym = XStringToKeysym(arguments[0]);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (code == 0) {
        std::fprintf(stderr, "viewer_probe: no key %s on this keyboard\n", arguments[0]);
        return 2;
    }
    // A picture already there before the key would be timed at 0 ms: refuse to measure.
    ScreenPixels screen(display);
    const int shownBefore = AllShown(screen, points, static_cast<int>(numbers[1]));
    if (shownBefore != 0) {
        std::fprintf(stderr, "viewer_probe: %s\n",
                     shownBefore < 0 ? "the screen cannot be read"
                                     : "the points show the picture before the key");
        return 1;
    }
    const timespec start = Now();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    return WaitForPoints(display, start, numbers[0], static_cast<int>(numbers[1]), points);
}

int Resize(Display* display, char** arguments, int count) {
    long numbers[5];
    std::vector<Point> points;
    if (count < 6 || !ParseInts(arguments, 5, numbers) ||
        !ParsePoints(arguments + 5, count - 5, &points) || numbers[1] <= 0 || numbers[2] <= 0) {
        return 2;
    }
    const timespec start = Now();
    XResizeWindow(display, numbers[0], numbers[1], numbers[2]);
    XFlush(display);
    return WaitForPoints(display, start, numbers[3], static_cast<int>(numbers[4]), points);
}

int Wait(Display* display, char** arguments, int count) {
    long numbers[2];
    std::vector<Point> points;
    if (count < 3 || !ParseInts(arguments, 2, numbers) ||
        !ParsePoints(arguments + 2, count - 2, &points)) {
        return 2;
    }
    return WaitForPoints(display, Now(), numbers[0], static_cast<int>(numbers[1]), points);
}

int Drag(Display* display, char** arguments, int count) {
    long n[7];
    if (count != 7 || !ParseInts(arguments, 7, n) || n[4] < kMoveIntervalMs) {
        return 2;
    }
    const long x = n[0];
    const long y = n[1];
    const long dx = n[2];
    const long dy = n[3];
    const long duration = n[4];
    ScreenPixels screen(display);
    // The pointer rests on the corner first, as a hand does, so that the window manager
    // has seen it arrive before the button goes down.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    SleepUntil(After(Now(), 100));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    const timespec start = Now();
    Ticker ticker(start);
    long samples = 0;
    long black = 0;
    long movesDone = 0;
    bool unreadable = false;
    const long moves = duration / kMoveIntervalMs;
    for (;;) {
        const double elapsed = MillisecondsBetween(start, Now());
        if (elapsed >= duration) {
            break;
        }
        const long due = static_cast<long>(elapsed) / kMoveIntervalMs;
        if (due > movesDone) {
            movesDone = due > moves ? moves : due;
            // Positions rounded from the straight line, so that the window keeps the
            // picture's aspect within a pixel all along.
            XTestFakeMotionEvent(display, -1, x + dx * movesDone / moves,
                                 y + dy * movesDone / moves, CurrentTime);
            XFlush(display);
        }
        Colour seen{};
        if (!screen.Read(n[5], n[6], &seen)) {
            unreadable = true;
            break;
        }
        ++samples;
        black += IsBlack(seen) ? 1 : 0;
        ticker.Wait();
    }
    XTestFakeMotionEvent(display, -1, x + dx, y + dy, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    if (unreadable || xErrorSeen) {
        std::fprintf(stderr, "viewer_probe: the screen cannot be read\n");
        return 1;
    }
    std::printf("%ld %ld\n", samples, black);
    return 0;
}

int Drop(Display* display, char** arguments, int count) {
    long n[3];
    if (count < 4 || !ParseInts(arguments, 3, n)) {
        return 2;
    }
    const std::vector<std::string> paths(arguments + 3, arguments + count);
    const bool taken =
        DropFiles(display, n[0], static_cast<int>(n[1]), static_cast<int>(n[2]), paths);
    return taken && !xErrorSeen ? 0 : 1;
}

int Shot(Display* display, char** arguments, int count) {
    long n[4];
    if (count != 5 || !ParseInts(arguments, 4, n) || n[2] <= 0 || n[3] <= 0) {
        return 2;
    }
    ScreenPixels screen(display);
    const bool written = screen.WritePpm(n[0], n[1], n[2], n[3], arguments[4]);
    return written && !xErrorSeen ? 0 : 1;
}

constexpr const char* kUsage =
    "Usage: viewer_probe where WINDOW\n"
    "       viewer_probe key KEYSYM TIMEOUT_MS TOLERANCE X,Y,R,G,B...\n"
    "       viewer_probe resize WINDOW WIDTH HEIGHT TIMEOUT_MS TOLERANCE X,Y,R,G,B...\n"
    "       viewer_probe wait TIMEOUT_MS TOLERANCE X,Y,R,G,B...\n"
    "       viewer_probe drag X Y DX DY MILLISECONDS SAMPLE_X SAMPLE_Y\n"
    "       viewer_probe shot X Y WIDTH HEIGHT FILE.ppm\n"
    "       viewer_probe drop WINDOW X Y PATH...\n"
    "Acts on the X display $DISPLAY and watches its screen pixel by pixel, every\n"
    "millisecond: the viewer benchmark's observer. See the comment atop the source.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "viewer_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(NoteXError);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    const std::string command = argv[1];
    char** arguments = argv + 2;
    const int count = argc - 2;
    int status = 2;
    if ((command == "key" || command == "drag") &&
        !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "viewer_probe: the display has no XTest extension\n");
        status = 1;
    } else if (command == "where") {
        status = Where(display, arguments, count);
    } else if (command == "key") {
        status = Key(display, arguments, count);
    } else if (command == "resize") {
        status = Resize(display, arguments, count);
    } else if (command == "wait") {
        status = Wait(display, arguments, count);
    } else if (command == "drag") {
        status = Drag(display, arguments, count);
    } else if (command == "shot") {
        status = Shot(display, arguments, count);
    } else if (command == "drop") {
        status = Drop(display, arguments, count);
    }
    if (status == 2) {
        std::fputs(kUsage, stderr);
    }
    XCloseDisplay(display);
    return status;
}
