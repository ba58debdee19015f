// What the suites of the qgf program share: a fresh folder for each test, small QGF files
// made in it, and the bytes the viewer's own loader and writer make of a file, which qgf's
// output must match.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// The names in a folder, sorted.
inline std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file under a folder (not the folders), by its path below it, sorted.
inline std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            names.push_back(entry.path().lexically_relative(folder).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The fields of an info line behind the outcome for a file whose chunks say nothing of its
// colours, size, time or text (as the fixtures' files).
inline constexpr char kNoChunkFacts[] = "\t-\t-\t-\t-\t-\t-\t-";

// A QGF file whose image data ends early: the loader fails with a decoder box.
inline Bytes CutShortQgf() {
    Bytes qgf = EncodeQgf(PatternImage(PNG_COLOR_TYPE_RGB, 8, 20, 20));
    qgf.resize(qgf.size() / 2);
    return qgf;
}

// The list of the files not converted that an interruption's message names
// ("qgf: interrupted: 2 of 5 files not converted; LIST lists them: ..."), or "".
inline std::string RestListNamedBy(const std::string& message) {
    const std::string before = " files not converted; ";
    const size_t start = message.find(before);
    const size_t end = message.find(" lists them: ");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        return std::string();
    }
    return message.substr(start + before.size(), end - start - before.size());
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
