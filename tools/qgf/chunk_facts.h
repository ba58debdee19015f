// What a QGF file says of its colours and of itself besides its pixels, for qgf info: the
// chunks a photographer asks about first, read as the file states them, without decoding
// and without reading the image data (its chunks are stepped over).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChunkFacts {
    int srgbIntent = -1;  // sRGB: 0 perceptual .. 3 absolute colorimetric; -1: none
    int64_t gamma = -1;   // gAMA: the gamma times 100000; -1: none
    bool hasChromaticities = false;
    uint32_t chromaticities[8] = {};  // cHRM, times 100000: white x, y, red, green, blue
    bool hasIccProfile = false;
    std::string iccProfileName;  // iCCP's name, in UTF-8 (PNG names are Latin-1)
    bool hasPixelsPerUnit = false;
    uint32_t pixelsPerUnitX = 0;  // pHYs
    uint32_t pixelsPerUnitY = 0;
    uint8_t unit = 0;  // 0: none stated (an aspect ratio only), 1: the metre
    bool hasTime = false;
    uint16_t year = 0;  // tIME, in UTC as PNG keeps it
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::vector<std::string> textKeys;  // of tEXt, zTXt, iTXt, in UTF-8, each once in order
};

// Reads the chunks of the QGF file open as `fd`, from the one after IHDR to IEND or the
// end of the file. A chunk of a wrong length is left out, as a decoder leaves it; the colour
// chunks count only before the image data, where PNG has them; the first of each kind
// counts. false when the file cannot be read.
bool ReadChunkFacts(int fd, ChunkFacts& facts);

// The figures as info shows them.
std::string ScaledText(int64_t timesHundredThousand);  // 45455 -> "0.45455", 100000 -> "1"
const char* IntentName(int intent);                    // "perceptual", ..., or nullptr
std::string TimeText(const ChunkFacts& facts);         // "2024-05-06T07:08:09Z"
