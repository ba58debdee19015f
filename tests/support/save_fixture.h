// A test of where a save goes and what it leaves: a small picture on the surface, the
// bytes any save of it writes, the two boxes a failed save shows, and what a folder holds.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/save_bmp.h"
#include "tests/support/core_fixture.h"
#include "tests/support/temp_dir.h"

class SaveFixture : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        MakePicture(24);
    }

    // A 5 x 3 picture whose bytes tell their offset, at this depth.
    void MakePicture(int bits) {
        ASSERT_EQ(ZBmake(TestWindow(), &Surface, 5, 3, bits, 1), 1);
        for (uint32_t i = 0; i < Surface.header.biSizeImage; ++i) {
            Surface.pixels[i] = static_cast<uint8_t>(i * 5 + 3);
        }
    }

    int Save(const std::string& path) { return SaveBmp(TestWindow(), path.c_str(), &Surface); }

    // What a save of the picture writes, taken from a new file in a folder of its own.
    Bytes SavedBytes() {
        TempDir clean;
        const std::string path = clean.File("reference.bmp");
        const bool saved = Save(path) == 1;
        const Bytes bytes = ReadBytes(path);
        EXPECT_TRUE(saved && bytes.size() > 54) << "the reference save failed";
        return bytes;
    }

    static std::string OpenBox(const std::string& path) {
        return "File Not Found : at open write file [" + path + "]";
    }
    static std::string WriteBox(const std::string& path) {
        return "File Write Error : at write file [" + path + "]";
    }

    TempDir dir;
};

// The names in a folder, sorted.
std::vector<std::string> EntriesOf(const std::string& folder);

// lstat of a path; a zeroed record when there is nothing.
struct stat StatusOf(const std::string& path);

// Joins names with ", " for a verdict.
std::string Listed(const std::vector<std::string>& names);
