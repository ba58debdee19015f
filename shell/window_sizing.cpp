#include "shell/window_sizing.h"

#include "shell/view_settings.h"

int SetClientSize(WindowHandle window, int32_t width, int32_t height) {
    // The rectangle's right and bottom are inclusive here, and the +1 below undoes the -1:
    // this is the outer size for a client area of exactly width x height.
    Rect estimate = {0, 0, width - 1, height - 1};
    EstimateWindowRect(&estimate, kEstimateStyle, true);
    ResizeWindowKeepingPosition(window, estimate.right - estimate.left + 1,
                                estimate.bottom - estimate.top + 1);

    // The frame as the platform drew it: the sizing border the estimate lacks, and a menu
    // bar that may have wrapped onto more lines at this width.
    Rect client{};
    Rect outer{};
    ReadClientRect(window, &client);
    ReadWindowRect(window, &outer);
    // A client area of no height tells nothing of the frame: at a window's minimum width
    // the menu bar may wrap onto so many lines that it takes all the height the estimate
    // gave, and more, and the correction would then leave the client area as high as
    // nothing (a picture of 8 x 8 gave 104 x 0 and stayed invisible). The window is made
    // taller until the client area shows, and measured again.
    for (int round = 0; round < 8 && height > 0 && client.bottom - client.top <= 0; ++round) {
        ResizeWindowKeepingPosition(window, outer.right - outer.left,
                                    2 * (outer.bottom - outer.top) + height);
        ReadClientRect(window, &client);
        ReadWindowRect(window, &outer);
    }
    const int32_t frameWidth = (outer.right - outer.left) - (client.right - client.left);
    const int32_t frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    return ResizeWindowKeepingPosition(window, frameWidth + width, frameHeight + height);
}

void FitWindowToImage(WindowHandle window, ZBsurface* surface) {
    if (ViewSettings.sizeSync != 1 || surface->bitsPerPixel == 0) {
        return;
    }
    SetClientSize(window, surface->width, surface->height);
}
