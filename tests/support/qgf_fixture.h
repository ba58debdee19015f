// What the suites of the qgf program share: a fresh folder for each test, small QGF files
// made in it, and the bytes the viewer's own loader and writer make of a file, which qgf's
// output must match.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/qgf_runner.h"
#include "tests/support/temp_dir.h"

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A QGF file whose image data ends early: the loader fails with a decoder box.
inline Bytes CutShortQgf() {
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 20, 20));
    qgf.resize(qgf.size() / 2);
    return qgf;
}

class QgfFixture : public CoreTest {
  protected:
    // Writes a QGF file of a small RGB image under `name` and gives its path.
    std::string Qgf(const std::string& name, uint32_t width = 7, uint32_t height = 5) {
        const std::string path = dir.File(name);
        WriteBytes(path, EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, width, height)));
        return path;
    }
    // The bytes the viewer's own writer makes of the QGF file.
    Bytes ViewerBmp(const std::string& qgfPath) {
        const std::string bmp = reference.File("reference.bmp");
        EXPECT_EQ(LoadGraphic(TestWindow(), &Surface, qgfPath.c_str(), 1), 1) << BoxTexts();
        EXPECT_EQ(SaveBmp(TestWindow(), bmp.c_str(), &Surface), 1) << BoxTexts();
        return ReadBytes(bmp);
    }

    TempDir dir;
    TempDir reference;
};
