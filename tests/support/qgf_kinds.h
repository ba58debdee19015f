// Small valid images of every kind the loader meets: each colour type at each bit depth
// PNG allows for it, interlaced or not, with bKGD and tRNS where they make a difference.
// The fuzz seeds and the corruption sweep start from them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/png_fixture.h"

struct NamedImage {
    std::string name;  // letters, digits and underscores only
    PngImage image;
};

// For test names and messages: the kind's name rather than the record's bytes.
inline void PrintTo(const NamedImage& kind, std::ostream* os) {
    *os << kind.name;
}

// Every colour type and depth, plain and interlaced, with and without bKGD and tRNS.
std::vector<NamedImage> EveryKind();

// One image of each colour type, and the variants that take other paths through the
// loader (interlace, 16 bits, composition, sub-byte depths, direct rows).
std::vector<NamedImage> KindsToCorrupt();
