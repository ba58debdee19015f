/*
 * Walks the chunks of an open file and collects facts on colour, resolution, time and text keys,
 * then offers helpers that turn those figures into text. ReadChunkFacts reads each chunk's length
 * and type through a BlockReader, takes the few data bytes it wants and jumps to the next chunk by
 * arithmetic. Pointers from the reader lead into its one block, so they hold only until the next
 * At call. The end of the file and a read error both give nullptr there; failed() tells them
 * apart.
 */
#include "tools/qgf/chunk_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/qgf_format.h"
#include "tools/qgf/collection_system.h"

namespace {

// Where the chunk after IHDR begins: the header, IHDR's 13 data bytes and its CRC.
constexpr uint64_t kFirstChunk = kQgfHeaderSize + 13 + 4;
// A chunk's length is below 2^31 (PNG's own limit on a chunk).
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Of a name's chunk (iCCP, tEXt...) only the keyword is read: at most 79 bytes and its end.
constexpr size_t kMaxKeyword = 80;

// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does
// not land in the sign bit of an int.
uint32_t BigEndian32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// Reads the file front to back in blocks, so that a file of many small chunks costs few
// reads, and steps over what is not wanted without reading it.
class BlockReader {
  public:
    // The descriptor is borrowed: the reader does not close it.
    explicit BlockReader(int fd) : fd_(fd) {}

    // The `size` bytes at `offset` (size <= the block), or nullptr at the end of the file or
    // on an error (failed() tells).
    const uint8_t* At(uint64_t offset, size_t size) {
        // A range not wholly inside the block reloads the block from exactly `offset`, so any size
        // up to the block's 65536 bytes fits. A jump over a large chunk therefore costs one reload
        // at its far side, and the bytes between are not read.
        if (offset < start_ || offset + size > start_ + length_) {
            length_ = 0;
            start_ = offset;
            // A read may give fewer bytes than asked, so reading goes on until the block is full
            // or a read gives 0, the end of the file.
            while (length_ < sizeof block_) {
                const int64_t got =
                    ReadAtOffset(fd_, offset + length_, block_ + length_, sizeof block_ - length_);
                if (got < 0) {
                    // This is not reset, so one read error makes the whole walk report failure
                    // even if later reads succeed.
                    failed_ = true;
                    return nullptr;
                }
                if (got == 0) {
                    break;
                }
                length_ += static_cast<size_t>(got);
            }
        }
        return offset + size <= start_ + length_ ? block_ + (offset - start_) : nullptr;
    }
    bool failed() const { return failed_; }

  private:
    int fd_;
    uint8_t block_[1 << 16];
    uint64_t start_ = 0;
    size_t length_ = 0;
    bool failed_ = false;
};

// Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9 becomes
// 0xC3 0xA9.
std::string Latin1ToUtf8(const uint8_t* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < 0x80) {
            out += static_cast<char>(text[i]);
        } else {
            out += static_cast<char>(0xC0 | (text[i] >> 6));
            out += static_cast<char>(0x80 | (text[i] & 0x3F));
        }
    }
    return out;
}

// The keyword at the start of a chunk's data: up to its NUL, at most 79 bytes; false when
// there is none.
bool Keyword(BlockReader& reader, uint64_t data, uint32_t length, std::string& keyword) {
    // Bounded by the chunk's own length, so that the search for the NUL cannot run on into the
    // CRC. An empty chunk searches 0 bytes and has no keyword.
    const size_t wanted = std::min<size_t>(length, kMaxKeyword);
    const uint8_t* at = reader.At(data, wanted);
    if (at == nullptr) {
        return false;
    }
    const void* end = std::memchr(at, 0, wanted);
    if (end == nullptr) {
        return false;
    }
    const auto size = static_cast<size_t>(static_cast<const uint8_t*>(end) - at);
    if (size == 0) {
        return false;
    }
    keyword = Latin1ToUtf8(at, size);
    return true;
}

bool Is(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

}  // namespace

// Expects `facts` with its initial values: the tests for the first chunk of a kind look at them,
// so a struct already filled would keep its old figures.
bool ReadChunkFacts(int fd, ChunkFacts& facts) {
    BlockReader reader(fd);
    bool imageDataSeen = false;
    for (uint64_t offset = kFirstChunk;;) {
        const uint8_t* head = reader.At(offset, 8);
        // A file that ends without IEND is no error here; what was found up to then stays.
        if (head == nullptr) {
            break;
        }
        const uint32_t length = BigEndian32(head);
        // Copied out because later At calls may overwrite the block that `head` points into.
        uint8_t type[4];
        std::memcpy(type, head + 4, 4);
        if (length > kMaxChunkLength || Is(type, "IEND")) {
            break;
        }
        const uint64_t data = offset + 8;
        // True until the first IDAT. The time and text chunks do not ask for it, so they also
        // count after the image data.
        const bool colourChunk = !imageDataSeen;
        if (Is(type, "IDAT")) {
            imageDataSeen = true;
        } else if (Is(type, "sRGB") && colourChunk && length == 1 && facts.srgbIntent < 0) {
            if (const uint8_t* at = reader.At(data, 1)) {
                // Any byte is kept as the file states it; IntentName answers nullptr for those
                // above 3.
                facts.srgbIntent = at[0];
            }
        } else if (Is(type, "gAMA") && colourChunk && length == 4 && facts.gamma < 0) {
            if (const uint8_t* at = reader.At(data, 4)) {
                facts.gamma = BigEndian32(at);
            }
        } else if (Is(type, "cHRM") && colourChunk && length == 32 && !facts.hasChromaticities) {
            if (const uint8_t* at = reader.At(data, 32)) {
                for (int i = 0; i < 8; ++i) {
                    facts.chromaticities[i] = BigEndian32(at + 4 * i);
                }
                facts.hasChromaticities = true;
            }
        } else if (Is(type, "iCCP") && colourChunk && !facts.hasIccProfile) {
            // Without a usable name the flag stays false, so a later iCCP chunk can still fill it.
            facts.hasIccProfile = Keyword(reader, data, length, facts.iccProfileName);
        } else if (Is(type, "pHYs") && colourChunk && length == 9 && !facts.hasPixelsPerUnit) {
            if (const uint8_t* at = reader.At(data, 9)) {
                facts.pixelsPerUnitX = BigEndian32(at);
                facts.pixelsPerUnitY = BigEndian32(at + 4);
                facts.unit = at[8];
                facts.hasPixelsPerUnit = true;
            }
        } else if (Is(type, "tIME") && length == 7 && !facts.hasTime) {
            if (const uint8_t* at = reader.At(data, 7)) {
                // The year is two bytes, high one first: 7 and 232 give 7 * 256 + 232 = 2024.
                facts.year = static_cast<uint16_t>((at[0] << 8) | at[1]);
                facts.month = at[2];
                facts.day = at[3];
                facts.hour = at[4];
                facts.minute = at[5];
                facts.second = at[6];
                facts.hasTime = true;
            }
        } else if (Is(type, "tEXt") || Is(type, "zTXt") || Is(type, "iTXt")) {
            std::string key;
            // The three text kinds share one list, so a key found in both tEXt and iTXt appears
            // once, at its first place.
            if (Keyword(reader, data, length, key) &&
                std::find(facts.textKeys.begin(), facts.textKeys.end(), key) ==
                    facts.textKeys.end()) {
                facts.textKeys.push_back(key);
            }
        }
        // Steps over the data and the 4 CRC bytes, which are not checked: a chunk at 1000 with 13
        // data bytes has its data at 1008 and its successor at 1025. The sum is made in 64 bits,
        // so a large length does not wrap.
        offset = data + length + 4;
    }
    return !reader.failed();
}

// Expects zero or more; a caller must first rule out the -1 that means no gamma.
std::string ScaledText(int64_t timesHundredThousand) {
    const int64_t whole = timesHundredThousand / 100000;
    int64_t fraction = timesHundredThousand % 100000;
    std::string text = std::to_string(whole);
    if (fraction == 0) {
        return text;
    }
    char digits[8];
    // Padding to five digits keeps the zeros after the point: 100500 leaves 500, printed as
    // "00500" and trimmed to "005", which gives "1.005".
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(fraction));
    std::string decimals = digits;
    decimals.erase(decimals.find_last_not_of('0') + 1);
    return text + "." + decimals;
}

const char* IntentName(int intent) {
    switch (intent) {
        case 0:
            return "perceptual";
        case 1:
            return "relative colorimetric";
        case 2:
            return "saturation";
        case 3:
            return "absolute colorimetric";
        default:
            return nullptr;
    }
}

// Does not look at hasTime; without a time it gives all zeros. The fields are not checked for
// range, but even the largest values need 26 characters and fit the buffer.
std::string TimeText(const ChunkFacts& facts) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned{facts.year},
                  unsigned{facts.month}, unsigned{facts.day}, unsigned{facts.hour},
                  unsigned{facts.minute}, unsigned{facts.second});
    return text;
}
