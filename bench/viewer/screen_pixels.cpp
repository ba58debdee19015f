/*
 * Reads pixels from the root window and turns them into 8-bit red, green and blue, either singly
 * or as a rectangle saved to a PPM file. The constructor takes the channel masks of the default
 * visual once, and Decode applies them to each pixel, so callers compare colours without knowing
 * the screen's depth.
 */
#include "screen_pixels.h"

#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kBlackLimit = 16;

// Counts the zero bits below the mask. The test for a zero mask keeps the loop from running
// forever.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of any width to 0-255. With a 6-bit green mask of 0x07E0, top is 63 and a raw
// value of 32 gives 32 * 255 / 63 = 129; an empty mask gives 0 instead of a division by zero.
int Channel(unsigned long pixel, unsigned long mask) {
    const unsigned long top = mask >> ShiftOf(mask);
    return top == 0 ? 0 : static_cast<int>(((pixel & mask) >> ShiftOf(mask)) * 255 / top);
}

}  // namespace

ScreenPixels::ScreenPixels(Display* display)
    : display_(display), root_(DefaultRootWindow(display)) {
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    masks_[0] = visual->red_mask;
    masks_[1] = visual->green_mask;
    masks_[2] = visual->blue_mask;
}

Colour ScreenPixels::Decode(unsigned long pixel) const {
    return {Channel(pixel, masks_[0]), Channel(pixel, masks_[1]), Channel(pixel, masks_[2])};
}

bool ScreenPixels::Read(int x, int y, Colour* colour) {
    XImage* image = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    *colour = Decode(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return true;
}

bool ScreenPixels::WritePpm(int x, int y, int width, int height, const char* path) {
    XImage* image = XGetImage(display_, root_, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    std::vector<unsigned char> rgb;
    // The cast comes first so that the product is computed in size_t and not in int.
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Colour c = Decode(XGetPixel(image, column, row));
            rgb.push_back(static_cast<unsigned char>(c.red));
            rgb.push_back(static_cast<unsigned char>(c.green));
            rgb.push_back(static_cast<unsigned char>(c.blue));
        }
    }
    XDestroyImage(image);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "viewer_probe: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    // fclose runs first, so the file is closed even after a short write, and an error in flushing
    // the buffered bytes also counts as failure.
    return std::fclose(out) == 0 && written;
}

bool Matches(const Colour& seen, const Colour& expected, int tolerance) {
    return std::abs(seen.red - expected.red) <= tolerance &&
           std::abs(seen.green - expected.green) <= tolerance &&
           std::abs(seen.blue - expected.blue) <= tolerance;
}

// The limit is inclusive and holds for each channel: (16, 16, 16) is black, (17, 0, 0) is not.
bool IsBlack(const Colour& colour) {
    return colour.red <= kBlackLimit && colour.green <= kBlackLimit && colour.blue <= kBlackLimit;
}
