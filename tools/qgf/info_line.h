// The line qgf info writes for a file: tab-separated text, the fields in their order (the
// first seven as they always were, the chunks' facts after them), or one JSON object with
// the same fields (--json), documented in the manual page.
#pragma once

#include <cstdint>
#include <string>

#include "tools/qgf/chunk_facts.h"

struct HeaderFields {
    bool known = false;  // false: the file's header could not be read
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colourType = 0;
    uint8_t interlace = 0;
};

enum class InfoFormat { Text, Json };

// The line, with its line break. `path` is the name as given; `error` the message as shown
// (empty: "failed" when not ok). `facts` is nullptr where the chunks were not read.
std::string InfoLine(InfoFormat format, const std::string& path, const HeaderFields& header,
                     const ChunkFacts* facts, bool ok, const std::string& error);
