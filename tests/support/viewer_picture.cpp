/*
 * Turns QGF bytes into a picture that tests can compare. Surface, Recorder and ViewSettings are
 * globals, so they are prepared before the load, and the size, pixels and box texts are copied out
 * before ZBfree releases the surface.
 */
#include "tests/support/viewer_picture.h"

#include <cstring>

#include "files/load_graphic.h"
#include "shell/view_settings.h"
#include "surface/surface.h"
#include "tests/support/recording_platform.h"
#include "tests/support/temp_dir.h"

ViewerPicture LoadWithViewer(const Bytes& qgf) {
    TempDir dir;
    const std::string path = dir.File("shown.qgf");
    WriteBytes(path, qgf);
    std::memset(&Surface, 0, sizeof Surface);
    ResetRecorder();
    ViewSettings.mainWindow = TestWindow();

    ViewerPicture picture;
    picture.shown = LoadGraphic(TestWindow(), &Surface, path.c_str(), 1) == 1;
    if (picture.shown) {
        picture.width = static_cast<uint32_t>(Surface.width);
        picture.height = static_cast<uint32_t>(Surface.height);
        const uint64_t stride = SurfaceStride(&Surface);
        for (uint32_t y = 0; y < picture.height; ++y) {
            // The stride can exceed the pixel bytes: at 24 bits a row 3 pixels wide fills 9 of 12
            // bytes, and only those 9 are copied.
            const uint8_t* row = Surface.pixels + y * stride;
            picture.bgr.insert(picture.bgr.end(), row, row + size_t{picture.width} * 3);
        }
    }
    for (const RecordedBox& box : Recorder.boxes) {
        picture.boxes += (picture.boxes.empty() ? "" : "|") + box.text;
    }
    ZBfree(TestWindow(), &Surface);
    std::memset(&Surface, 0, sizeof Surface);
    ViewSettings.mainWindow = nullptr;
    return picture;
}

Bytes BgrToRgb(const Bytes& bgr, bool withAlpha) {
    Bytes out;
    out.reserve(bgr.size() / 3 * (withAlpha ? 4 : 3));
    // A last group of fewer than three bytes is dropped: 7 bytes give two pixels.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
        out.push_back(bgr[i + 2]);
        out.push_back(bgr[i + 1]);
        out.push_back(bgr[i]);
        if (withAlpha) {
            out.push_back(255);
        }
    }
    return out;
}
