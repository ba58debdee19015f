// Which of the desktop's display servers the viewer opens its window on, decided before Qt
// starts: Qt's X and Wayland platforms end the process (abort) when they cannot connect,
// before the program could say why, and a platform Qt tries in vain first leaves a stray
// line on standard error.
#pragma once

#include <string>

struct DisplayChoice {
    // The Qt platform that answers ("wayland", "xcb"), for QT_QPA_PLATFORM; empty when
    // another platform (offscreen, vnc...) was named, which Qt checks itself.
    std::string platform;
    // When no platform can open the window: the one line that says why.
    std::string failure;
};

// The platforms Qt would try, in its order: those named by -platform or QT_QPA_PLATFORM
// (a list separated by ';'), else Wayland first on a Wayland session (WAYLAND_DISPLAY, or
// XDG_SESSION_TYPE=wayland) and then X, else X. The first whose server answers is chosen:
// for X the display of -display or DISPLAY, for Wayland the compositor's socket of
// WAYLAND_DISPLAY (wayland-0 unless set), with Qt's Wayland plug-in installed.
DisplayChoice ChooseDisplay(int argc, char** argv);
