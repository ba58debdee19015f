// Puts the surface on the screen: at the client area's top-left corner, at its own size or
// scaled by the mode in the settings, clearing to black only where an earlier, larger
// drawing would otherwise stay visible. The settings live with the window above the
// drawing, so their mode comes in as a parameter, a ScaleMode.
#pragma once

#include "port/platform_window.h"
#include "surface/draw_plan.h"
#include "surface/surface.h"

// The size of the most recent drawing; changed only by DrawSurface (tests set it back).
extern DrawnSize LastDrawnSize;

// Draws the surface into the window's client area; nothing for an empty surface.
void DrawSurface(WindowHandle window, ZBsurface* surface, int32_t scaleMode);

// The paint handler: begins painting (which fills the area to paint black), draws, ends.
void PaintSurface(WindowHandle window, ZBsurface* surface, int32_t scaleMode);
