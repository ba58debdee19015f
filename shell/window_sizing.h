// Giving the main window a client area of a wanted size, and sizing it to the image when
// the size-sync option is on. The window never moves; only its size changes.
#pragma once

#include <cstdint>

#include "port/messages.h"
#include "port/platform_window.h"
#include "surface/surface.h"

// The style the estimate is made for. It has no sizing border, unlike the window's own;
// the measured correction makes up for that.
inline constexpr uint32_t kEstimateStyle =
    WindowStyle::Popup | WindowStyle::Caption | WindowStyle::SystemMenu | WindowStyle::MinimizeBox;

// Resizes to the estimated outer size, measures what the platform made of it, and corrects
// by the measured frame. Returns the result of the last resize.
int SetClientSize(WindowHandle window, int32_t width, int32_t height);

// SetClientSize to the image's size, only with size-sync on and an image in the surface.
void FitWindowToImage(WindowHandle window, ZBsurface* surface);
