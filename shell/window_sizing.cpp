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
