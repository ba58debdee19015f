// What qgf info says of a file's colours and of the file itself, run as a user runs it: the
// sRGB intent, gamma, chromaticities, ICC profile's name, pixels per unit, time and text
// keys after the fields it always gave, as tab-separated text or as one JSON object a line
// that jq reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/qgf_fixture.h"

namespace {

class QgfInfo : public QgfFixture {
  protected:
    // The stream with a chunk put in before its image data, or after it, with its CRC.
    static Bytes WithChunk(Bytes stream, const char* type, const Bytes& data,
                           bool afterImageData = false) {
        size_t at = FindChunk(stream, afterImageData ? "IEND" : "IDAT");
        Bytes chunk = {static_cast<uint8_t>(data.size() >> 24),
                       static_cast<uint8_t>(data.size() >> 16),
                       static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
        chunk.insert(chunk.end(), type, type + 4);
        chunk.insert(chunk.end(), data.begin(), data.end());
        const uint32_t crc = ChunkCrc(chunk.data() + 4, chunk.size() - 4);
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk.push_back(static_cast<uint8_t>(crc >> shift));
        }
        stream.insert(stream.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
        return stream;
    }
    static Bytes Be32(std::initializer_list<uint32_t> values) {
        Bytes bytes;
        for (uint32_t value : values) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                bytes.push_back(static_cast<uint8_t>(value >> shift));
            }
        }
        return bytes;
    }
    static Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

    // A photograph's file: every chunk info reads, some twice or in the wrong place.
    static Bytes Described() {
        Bytes png = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 6, 4));
        png = WithChunk(png, "sRGB", {0});
        png = WithChunk(png, "gAMA", Be32({45455}));
        png = WithChunk(png, "cHRM", Be32({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}));
        png = WithChunk(png, "iCCP", Of(std::string("Display P3 \xe9", 12) + std::string(2, '\0')));
        png = WithChunk(png, "pHYs", Bytes{0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1});
        png = WithChunk(png, "tIME", Bytes{0x07, 0xE8, 5, 6, 7, 8, 9});
        png = WithChunk(png, "tEXt", Of(std::string("Title\0A day out", 15)));
        png = WithChunk(png, "zTXt", Of(std::string("Comment\0\0x", 10)));
        png = WithChunk(png, "iTXt", Of(std::string("Author\0\0\0\0\0Me", 13)));
        png = WithChunk(png, "tEXt", Of(std::string("Title\0Again", 11)));  // a key once
        // The colours count before the image data only; text and time anywhere.
        png = WithChunk(png, "gAMA", Be32({100000}), true);
        png = WithChunk(png, "tEXt", Of(std::string("Late\0after the pixels", 21)), true);
        return PngToQgf(png);
    }
};

TEST_F(QgfInfo, SaysTheColoursSizeTimeAndTextKeysAfterTheFieldsOfOld) {
    const std::string described = dir.File("described.QGF");
    WriteBytes(described, Described());
    Bytes odd = EncodePng(PatternImage(PNG_COLOR_TYPE_RGB, 8, 2, 2));
    odd = WithChunk(odd, "gAMA", Be32({45455, 1}));  // of a wrong length: no gamma
    odd = WithChunk(odd, "sRGB", {7});
    odd = WithChunk(odd, "pHYs", Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0});
    odd = WithChunk(odd, "tEXt", Of(std::string("tab\there \"\\\0x", 14)));
    odd = WithChunk(odd, "gAMA", Be32({45455}), true);  // after the pixels: none
    const std::string oddPath = dir.File("odd.QGF");
    WriteBytes(oddPath, PngToQgf(odd));
    const std::string plain = Qgf("plain.QGF", 3, 3);

    const QgfRun text = RunQgf({"info", described, oddPath, plain});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(
        Lines(text.out),
        (std::vector<std::string>{
            described + "\t6\t4\t8\tRGB\tnone\tok\tperceptual\t0.45455\t"
                        "0.3127,0.329,0.64,0.33,0.3,0.6,0.15,0.06\tDisplay P3 \xc3\xa9\t"
                        "2835x2835 per metre\t2024-05-06T07:08:09Z\tTitle, Comment, Author, Late",
            oddPath + "\t2\t2\t8\tRGB\tnone\tok\t7\t-\t-\t-\t1x2 per unknown\t-\t"
                      "tab\\x09here \"\\\\",
            plain + "\t3\t3\t8\tRGB\tnone\tok" + kNoChunkFacts}));

    const QgfRun json = RunQgf({"info", "--json", described, oddPath, dir.File("missing.QGF")});
    EXPECT_EQ(json.exitCode, 1);
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(lines[0],
              "{\"path\":\"" + described +
                  "\",\"width\":6,\"height\":4,\"bit_depth\":8,\"colour_type\":\"RGB\","
                  "\"interlace\":\"none\",\"ok\":true,\"error\":null,\"srgb_intent\":"
                  "\"perceptual\",\"gamma\":0.45455,\"chromaticities\":{\"white\":[0.3127,0.329],"
                  "\"red\":[0.64,0.33],\"green\":[0.3,0.6],\"blue\":[0.15,0.06]},\"icc_profile\":"
                  "\"Display P3 \xc3\xa9\",\"pixels_per_unit\":{\"x\":2835,\"y\":2835,\"unit\":"
                  "\"metre\"},\"time\":\"2024-05-06T07:08:09Z\",\"text_keys\":[\"Title\","
                  "\"Comment\",\"Author\",\"Late\"]}");
    EXPECT_EQ(lines[2], "{\"path\":\"" + dir.File("missing.QGF") +
                            "\",\"width\":null,\"height\":null,\"bit_depth\":null,"
                            "\"colour_type\":null,\"interlace\":null,\"ok\":false,\"error\":"
                            "\"File Not Found : at open read file [" +
                            dir.File("missing.QGF") +
                            "]\",\"srgb_intent\":null,\"gamma\":null,\"chromaticities\":null,"
                            "\"icc_profile\":null,\"pixels_per_unit\":null,\"time\":null,"
                            "\"text_keys\":[]}");
    // jq reads every object, and gives back the key as the text line shows it.
    WriteBytes(dir.File("info.json"), FromText(json.out));
    const std::string jq = "jq -e . '" + dir.File("info.json") +
                           "' > /dev/null && jq -r 'select(.path | endswith(\"odd.QGF\")) | "
                           ".text_keys[0]' '" +
                           dir.File("info.json") + "' > '" + dir.File("key.txt") + "'";
    ASSERT_EQ(std::system(jq.c_str()), 0) << json.out;
    EXPECT_EQ(Text(ReadBytes(dir.File("key.txt"))), "tab\\x09here \"\\\\\n");
}

// The facts come from the chunks as the file states them, without decoding: a file whose
// pixels fail still says them, and one whose chunks run past its end says what it holds.
TEST_F(QgfInfo, ReadsTheChunksWithoutDecodingAndStopsAtTheEndOfWhatIsThere) {
    Bytes broken = Described();
    const size_t data = FindChunk(broken, "IDAT") + 8;
    std::memset(&broken[data], 0xEE, 4);
    WriteBytes(dir.File("broken.QGF"), broken);
    Bytes cut = Described();
    cut.resize(FindChunk(cut, "tEXt") + 6);  // inside the first text chunk's head
    WriteBytes(dir.File("cut.QGF"), cut);
    const QgfRun run = RunQgf({"info", dir.File("broken.QGF"), dir.File("cut.QGF")});
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    const std::string facts =
        "\tperceptual\t0.45455\t0.3127,0.329,0.64,0.33,0.3,0.6,0.15,0.06\tDisplay P3 \xc3\xa9\t"
        "2835x2835 per metre\t2024-05-06T07:08:09Z\t";
    EXPECT_NE(lines[0].find(facts + "Title, Comment, Author, Late"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\tRGB\tnone\tlibpng warning: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(facts + "-"), std::string::npos) << lines[1];
}

}  // namespace
