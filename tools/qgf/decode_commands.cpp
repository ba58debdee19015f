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
#include "tools/qgf/chunk_facts.h"
#include "tools/qgf/output_folder.h"
#include "tools/qgf/refusal.h"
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

uint32_t BigEndian32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

// The IHDR fields from the file's header, and the facts of its chunks, which stay unknown
// when the file has no header. false, after the box of a failed open, when the file cannot
// be opened or is no regular file: then there is nothing to decode either.
bool ReadHeaderFields(const std::string& path, HeaderFields& header, ChunkFacts& facts,
                      bool& factsRead) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
        OpenReadFailedBox(nullptr, path.c_str());
        return false;
    }
    constexpr size_t kHeaderEnd = kQgfHeaderSize + 13;
    uint8_t head[kHeaderEnd] = {};
    // A read error leaves the fields unknown, as a file too short to hold them does.
    const int64_t got = ReadUnlessStopped(fd, head, kHeaderEnd);
    if (got >= static_cast<int64_t>(kHeaderEnd) &&
        std::memcmp(head, kQgfMagic, sizeof kQgfMagic) == 0) {
        const uint8_t* data = head + kQgfHeaderSize;
        header.known = true;
        header.width = BigEndian32(data);
        header.height = BigEndian32(data + 4);
        header.bitDepth = data[8];
        header.colourType = data[9];
        header.interlace = data[12];
        factsRead = ReadChunkFacts(fd, facts);
    }
    CloseFile(fd);
    return true;
}

}  // namespace

bool ConvertToBmp(const Job& job) {
    if (ShowRefusal(job) || (job.output == kStandardStream && !StandardOutputTakesData())) {
        return false;
    }
    InputPath input;
    bool ok = Prepare(job, input);
    if (ok) {
        SetMessageSubject(DisplayName(job).c_str(), input.path.c_str());
    }
    ok = ok && Load(input);
    Release(input);
    if (!ok) {
        return false;
    }
    if (job.output == kStandardStream) {
        return SaveSurfaceToStandardOutput();
    }
    return MakeFolderOfOutput(job.output) && SaveBmp(nullptr, job.output.c_str(), &Surface) == 1;
}

namespace {

// The file's line of info, in the format asked for.
bool DescribeFile(const Job& job, InfoFormat format) {
    ForgetLastMessage();
    InputPath input;
    HeaderFields header;
    ChunkFacts facts;
    bool factsRead = false;
    bool ok = !ShowRefusal(job) && Prepare(job, input);
    if (ok) {
        SetMessageSubject(DisplayName(job).c_str(), input.path.c_str());
    }
    ok = ok && ReadHeaderFields(input.path, header, facts, factsRead) && Load(input);
    Release(input);
    const std::string line =
        InfoLine(format, job.input, header, factsRead ? &facts : nullptr, ok, LastMessageText());
    if (!WriteToStandardOutput(line.data(), line.size())) {
        WriteFailedBox(nullptr, kStandardOutputName);
        return false;
    }
    return ok;
}

}  // namespace

bool ShowInfo(const Job& job) {
    return DescribeFile(job, InfoFormat::Text);
}

bool ShowInfoAsJson(const Job& job) {
    return DescribeFile(job, InfoFormat::Json);
}
