// What the screen shows, read through the root window: without a compositor that is
// exactly what is on the screen, whichever window drew it.
#pragma once

#include <X11/Xlib.h>

struct Colour {
    int red;
    int green;
    int blue;
};

class ScreenPixels {
  public:
    explicit ScreenPixels(Display* display);

    // False when the pixel cannot be read (outside the screen, or the display is gone).
    bool Read(int x, int y, Colour* colour);
    // The rectangle as a binary PPM file.
    bool WritePpm(int x, int y, int width, int height, const char* path);

  private:
    Colour Decode(unsigned long pixel) const;

    Display* display_;
    Window root_;
    unsigned long masks_[3];
};

// No channel differs by more than the tolerance.
bool Matches(const Colour& seen, const Colour& expected, int tolerance);

// A cleared or unpainted area, not a dark part of a picture: the benchmark samples only
// where the picture is bright.
bool IsBlack(const Colour& colour);
