/*
 * Copies the surface from its memory context into the window's client area. DrawSurface borrows
 * the window's context, selects the surface's palette if it has one, asks PlanDrawing what to do,
 * lets Execute do it, then puts the old palettes back and releases the context. LastDrawnSize
 * carries the size from one drawing to the next, which lets the plan decide whether black must
 * cover the edges of a larger one.
 */
#include "surface/draw_surface.h"

DrawnSize LastDrawnSize = kNothingDrawnYet;

namespace {

struct SelectedPalettes {
    PaletteHandle window;
    PaletteHandle memory;
};

// The window's context first, then the memory context, so that the copy maps the bitmap's
// colours through the palette the display realized.
SelectedPalettes SelectSurfacePalette(DrawingContext windowContext, const ZBsurface* surface) {
    SelectedPalettes previous{};
    previous.window = SelectPaletteInto(windowContext, surface->palette);
    RealizePaletteIn(windowContext);
    previous.memory = SelectPaletteInto(surface->memoryDC, surface->palette);
    RealizePaletteIn(surface->memoryDC);
    return previous;
}

// Both contexts must let go of the surface's palette here, because ZBfree or ZBpalette may delete
// it later.
void RestorePalettes(DrawingContext windowContext, const ZBsurface* surface,
                     const SelectedPalettes& previous) {
    SelectPaletteInto(windowContext, previous.window);
    SelectPaletteInto(surface->memoryDC, previous.memory);
}

void Execute(const DrawPlan& plan, DrawingContext windowContext, const Rect& client,
             const ZBsurface* surface) {
    if (plan.kind == DrawKind::Nothing) {
        return;
    }
    if (plan.clear) {
        FillBlack(windowContext, &client);
    }
    const auto width = static_cast<int32_t>(plan.width);
    const auto height = static_cast<int32_t>(plan.height);
    // A 1280 x 960 image scaled into a 640 x 480 client area gets the factor 0.5 and is stretched
    // to 640 x 480.
    if (plan.kind == DrawKind::Stretched) {
        StretchImage(windowContext, 0, 0, width, height, surface->memoryDC, 0, 0, surface->width,
                     surface->height);
    } else {
        CopyImage(windowContext, 0, 0, width, height, surface->memoryDC, 0, 0);
    }
}

}  // namespace

void DrawSurface(WindowHandle window, ZBsurface* surface, int32_t scaleMode) {
    DrawingContext windowContext = GetWindowContext(window);
    if (surface->bitsPerPixel == 0) {
        ReleaseWindowContext(window, windowContext);
        return;
    }
    const bool hasPalette = surface->palette != nullptr;
    SelectedPalettes previous{};
    if (hasPalette) {
        previous = SelectSurfacePalette(windowContext, surface);
    }

    Rect client{};
    ReadClientRect(window, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    const DrawPlan plan =
        PlanDrawing(static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom),
                    static_cast<uint32_t>(surface->width), static_cast<uint32_t>(surface->height),
                    scaleMode, LastDrawnSize);
    Execute(plan, windowContext, client, surface);
    // A plan that draws nothing returns the old size, so the store then changes nothing.
    LastDrawnSize = plan.drawn;

    if (hasPalette) {
        RestorePalettes(windowContext, surface, previous);
    }
    ReleaseWindowContext(window, windowContext);
}

void PaintSurface(WindowHandle window, ZBsurface* surface, int32_t scaleMode) {
    BeginWindowPaint(window);
    DrawSurface(window, surface, scaleMode);
    EndWindowPaint(window);
}
