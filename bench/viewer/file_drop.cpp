/*
 * Runs the source side of one XDND drop, from start to end, inside a single blocking call.
 * DropFiles reads the version the target announces, takes the selection with a small window of its
 * own, then sends enter, position and drop messages, pausing after position and after drop until
 * the target answers. While it pauses, Await also serves requests for the URI list, because this
 * client owns the selection and nobody else can supply the data. The source window has to outlive
 * the whole exchange, since both the answers and the selection are tied to it.
 */
#include "file_drop.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "millisecond_clock.h"

namespace {

constexpr long kNewestVersion = 5;
// Applies to each wait separately, so a drop can wait up to 5 seconds for the status and another 5
// for the finish.
constexpr double kAnswerTimeoutMs = 5000;

struct Atoms {
    Atom aware;
    Atom enter;
    Atom position;
    Atom status;
    Atom leave;
    Atom drop;
    Atom finished;
    Atom selection;
    Atom copy;
    Atom uriList;
    Atom targets;
};

// Passing False creates an atom that does not exist yet, so a name no client has used still gets a
// valid atom. The initialiser is positional and must follow the field order of Atoms.
Atoms InternAtoms(Display* display) {
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),     atom("XdndEnter"),     atom("XdndPosition"),
            atom("XdndStatus"),    atom("XdndLeave"),     atom("XdndDrop"),
            atom("XdndFinished"),  atom("XdndSelection"), atom("XdndActionCopy"),
            atom("text/uri-list"), atom("TARGETS")};
}

// file: URIs, one a line, each line ended by CR LF; every byte but the unreserved ones and
// '/' percent-encoded, so that any path survives the receiver's URI parsing.
std::string UriList(const std::vector<std::string>& paths) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : paths) {
        list += "file://";
        for (const unsigned char c : path) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                               c == '.' || c == '~';
            if (plain) {
                list += static_cast<char>(c);
            } else {
                list += '%';
                list += kHex[c >> 4];
                list += kHex[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

// A timestamp of the server's own clock: the time of a change to a property of our window.
// The selection is owned, and the drop dated, with it, as the receiver expects.
Time ServerTime(Display* display, Window window) {
    // Appending zero bytes leaves the name as it is but still produces a PropertyNotify, which
    // carries the server's time. The window must already have PropertyChangeMask selected, or the
    // wait below would never end.
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the message to the client that created the
    // target window, whatever events that client selected.
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

void AnswerRequest(Display* display, const XSelectionRequestEvent& request, const Atoms& atoms,
                   const std::string& list) {
    // Older requestors may leave the property as None; by convention the target atom then names
    // the property to fill.
    Atom property = request.property == None ? request.target : request.property;
    if (request.target == atoms.uriList) {
        XChangeProperty(display, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
    } else if (request.target == atoms.targets) {
        // Xlib takes format 32 data as an array of longs, which Atom matches in size, so the array
        // can be passed as it is.
        const Atom offered[2] = {atoms.targets, atoms.uriList};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
    } else {
        property = None;  // a form we do not offer
    }
    // The reply goes out in every case, since the requestor waits for it; a property of None tells
    // it that the conversion was refused.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Waits for a message of that type to `source`, serving the selection meanwhile, since
// the receiver may read the list before it answers.
bool Await(Display* display, Window source, Atom type, const Atoms& atoms, const std::string& list,
           XClientMessageEvent* message) {
    const timespec start = Now();
    while (MillisecondsBetween(start, Now()) < kAnswerTimeoutMs) {
        // Empties Xlib's own queue before polling, because events already read from the socket
        // would not wake poll. Events that are neither a selection request nor the awaited message
        // are dropped here.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                AnswerRequest(display, event.xselectionrequest, atoms, list);
            } else if (event.type == ClientMessage && event.xclient.window == source &&
                       event.xclient.message_type == type) {
                *message = event.xclient;
                return true;
            }
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // Sleeps at most 1 ms, so the deadline is checked again even when the server sends
        // nothing.
        poll(&connection, 1, 1);
    }
    return false;
}

// Returns 0 when the property is missing or is not a single 32-bit item, which the caller treats
// as a window that takes no drops.
long AnnouncedVersion(Display* display, Window target, const Atoms& atoms) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(display, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format,
                           &items, &remaining, &data) == Success &&
        data != nullptr) {
        if (format == 32 && items == 1) {
            version = *reinterpret_cast<const long*>(data);  // Xlib's 32-bit format
        }
        XFree(data);
    }
    return version;
}

}  // namespace

bool DropFiles(Display* display, Window target, int x, int y,
               const std::vector<std::string>& paths) {
    const Atoms atoms = InternAtoms(display);
    const long announced = AnnouncedVersion(display, target, atoms);
    if (announced < 3) {
        std::fprintf(stderr, "viewer_probe: window 0x%lx takes no dropped files\n", target);
        return false;
    }
    // Both sides speak the lower of the two versions: a target announcing 4 gets 4, one announcing
    // 6 gets 5.
    const long version = std::min(announced, kNewestVersion);
    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    // Must come before ServerTime, which waits for a property event on this window.
    XSelectInput(display, source, PropertyChangeMask);
    const Time time = ServerTime(display, source);
    XSetSelectionOwner(display, atoms.selection, source, time);
    // XSetSelectionOwner reports no failure itself, so the owner is read back.
    bool taken = XGetSelectionOwner(display, atoms.selection) == source;
    const std::string list = UriList(paths);
    XClientMessageEvent answer{};
    if (taken) {
        // The version sits in the top byte of the 32-bit word, 5 giving 0x05000000. The clear
        // lowest bit says that the types all fit in the three slots that follow.
        Send(display, target, atoms.enter, static_cast<long>(source), version << 24,
             static_cast<long>(atoms.uriList), 0, 0);
        // The position packs x into the high 16 bits and y into the low ones: (100, 50) becomes
        // 6553650.
        Send(display, target, atoms.position, static_cast<long>(source), 0,
             (static_cast<long>(x) << 16) | y, static_cast<long>(time),
             static_cast<long>(atoms.copy));
        // Bit 0 of the status answer is set when the target would accept a drop at this position.
        taken = Await(display, source, atoms.status, atoms, list, &answer) &&
                (answer.data.l[1] & 1) != 0;
        // A refusal and a timeout both end with a leave message, so the target can forget the
        // drag.
        if (!taken) {
            Send(display, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
        }
    }
    if (taken) {
        Send(display, target, atoms.drop, static_cast<long>(source), 0, static_cast<long>(time), 0,
             0);
        // From version 5 on the receiver says whether it took the drop in the end.
        taken = Await(display, source, atoms.finished, atoms, list, &answer) &&
                (version < 5 || (answer.data.l[1] & 1) != 0);
    }
    if (!taken) {
        std::fprintf(stderr, "viewer_probe: window 0x%lx did not take the dropped files\n", target);
    }
    // Destroying the window also gives up the selection, so this waits until the target has
    // finished or the wait has run out.
    XDestroyWindow(display, source);
    XFlush(display);
    return taken;
}
