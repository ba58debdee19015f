#include "tools/qgf/decode_commands.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "errors/error_box.h"
#include "files/load_graphic.h"
#include "files/save_bmp.h"
#include "platform/console/visible_text.h"
#include "port/console_messages.h"
#include "port/file_system.h"
#include "surface/surface.h"
#include "tools/qgf/standard_streams.h"

namespace {

// The input as a path the loader can open: standard input through a temporary file.
struct InputPath {
    std::string path;
    int fd = -1;  // the temporary file's, when there is one
};

bool Prepare(const Job& job, InputPath& input) {
    if (job.input != kStandardStream) {
        // The loader itself refuses what is not a regular file, with the open box.
        input.path = job.input;
        return true;
    }
    return CopyStandardInput(input.fd, input.path);
}

void Release(InputPath& input) {
    if (input.fd >= 0) {
        close(input.fd);
        input.fd = -1;
    }
}

bool Load(const InputPath& input) {
    return LoadGraphic(nullptr, &Surface, input.path.c_str(), 1) == 1;
}

std::string Field(uint32_t value) {
    return std::to_string(value);
}

std::string ColourTypeName(uint8_t type) {
    switch (type) {
        case 0:
            return "grey";
        case 2:
            return "RGB";
        case 3:
            return "palette";
        case 4:
            return "grey+alpha";
        case 6:
            return "RGB+alpha";
        default:
            return Field(type);
    }
}

std::string InterlaceName(uint8_t method) {
    switch (method) {
        case 0:
            return "none";
        case 1:
            return "Adam7";
        default:
            return Field(method);
    }
}

uint32_t BigEndian32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// The IHDR fields from the file's header into `fields`, which keeps its dashes when the
// file has none. false, after the box of a failed open, when the file cannot be opened or
// is no regular file: then there is nothing to decode either.
bool ReadHeaderFields(const std::string& path, std::string& fields) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
        OpenReadFailedBox(nullptr, path.c_str());
        return false;
    }
    constexpr size_t kHeaderEnd = kQgfHeaderSize + 13;
    uint8_t head[kHeaderEnd] = {};
    // A read error leaves the fields unknown, as a file too short to hold them does.
    const int64_t got = ReadUnlessStopped(fd, head, kHeaderEnd);
    CloseFile(fd);
    if (got < static_cast<int64_t>(kHeaderEnd) ||
        std::memcmp(head, kQgfMagic, sizeof kQgfMagic) != 0) {
        return true;
    }
    const uint8_t* data = head + kQgfHeaderSize;
    fields = Field(BigEndian32(data)) + "\t" + Field(BigEndian32(data + 4)) + "\t" +
             Field(data[8]) + "\t" + ColourTypeName(data[9]) + "\t" + InterlaceName(data[12]);
    return true;
}

}  // namespace

bool ConvertToBmp(const Job& job) {
    if (job.output == kStandardStream && !StandardOutputTakesData()) {
        return false;
    }
    InputPath input;
    bool ok = Prepare(job, input) && Load(input);
    Release(input);
    if (!ok) {
        return false;
    }
    if (job.output == kStandardStream) {
        return SaveSurfaceToStandardOutput();
    }
    return SaveBmp(nullptr, job.output.c_str(), &Surface) == 1;
}

bool ShowInfo(const Job& job) {
    ForgetLastMessage();
    InputPath input;
    std::string fields = "-\t-\t-\t-\t-";
    bool ok = Prepare(job, input) && ReadHeaderFields(input.path, fields) && Load(input);
    Release(input);
    // The path as every message shows it: tabs and line breaks in it, like any other control
    // character, escaped, so that the line keeps its fields.
    std::string line = VisibleText(job.input) + "\t" + fields + "\t";
    const char* error = LastMessageText();
    line += ok ? "ok" : error[0] != '\0' ? error : "failed";
    line += "\n";
    if (!WriteToStandardOutput(line.data(), line.size())) {
        WriteFailedBox(nullptr, kStandardOutputName);
        return false;
    }
    return ok;
}
