// A test of the loader on its own: a folder for the test's files, and a QGF file in it
// that the test writes and loads. No main window is recorded in the settings: the window
// the loader is given owns its boxes, the decoder's too.
#pragma once

#include <string>

#include "files/load_graphic.h"
#include "tests/support/core_fixture.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

class LoaderTest : public CoreTest {
  protected:
    // Writes the bytes as the test's file and loads that into the surface.
    int Load(const Bytes& bytes) {
        WriteBytes(path, bytes);
        return LoadFile(path);
    }
    static int LoadFile(const std::string& file) {
        return LoadGraphic(TestWindow(), &Surface, file.c_str(), 1);
    }

    // The texts of the decoder's boxes with these messages, separated by '|', each in a box
    // of its own about the test's file, as BoxTexts joins them.
    std::string DecoderBoxes(const std::string& messages) const {
        std::string text;
        for (size_t at = 0; at < messages.size();) {
            const size_t end = messages.find('|', at);
            text += (text.empty() ? "" : "|") + path +
                    ": libpng warning: " + messages.substr(at, end - at) + "\n";
            at = end == std::string::npos ? messages.size() : end + 1;
        }
        return text;
    }

    TempDir dir;
    const std::string path = dir.File("case.qgf");
};
