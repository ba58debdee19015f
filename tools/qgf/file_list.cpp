#include "tools/qgf/file_list.h"

#include <limits.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "port/file_system.h"
#include "tools/qgf/collection_system.h"
#include "tools/qgf/json_text.h"
#include "tools/qgf/shown_names.h"

namespace {

constexpr size_t kReadSize = 1 << 16;

// The folder of a recorded output: all before its last slash ("/" for one at the root);
// "" for an output without a folder, beside its input.
std::string FolderOf(const std::string& output) {
    size_t slash = std::string::npos;
    for (size_t at = 0; at < output.size(); ++at) {
        if (IsPathSeparatorAt(output, at)) {
            slash = at;
        }
    }
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? output.substr(0, 1) : output.substr(0, slash);
}

bool ReadRecord(const std::string& line, ListedName& listed) {
    std::map<std::string, JsonScalar> members;
    if (!ReadFlatJsonObject(line, members)) {
        return false;
    }
    const auto input = members.find("input");
    if (input == members.end() || !input->second.isString ||
        !OriginalName(input->second.text, listed.name)) {
        return false;
    }
    listed.fromRecord = true;
    const auto output = members.find("output");
    std::string outputName;
    if (output != members.end() && output->second.isString &&
        OriginalName(output->second.text, outputName) && outputName != "-") {
        listed.recordFolder = FolderOf(outputName);
    } else {
        listed.fromRecord = false;  // no output recorded: placed as any listed name
    }
    return true;
}

}  // namespace

bool ReadFileList(int fd, bool nulSeparated, std::vector<ListedName>& names, std::string& error) {
    const char separator = nulSeparated ? '\0' : '\n';
    std::string pending;  // the name so far, up to PATH_MAX bytes
    bool tooLong = false;
    size_t number = 1;  // of the name or line being read, for messages
    char buffer[kReadSize];

    // Ends the name being read; false when the list cannot be read on.
    auto finish = [&]() -> bool {
        if (tooLong) {
            ListedName listed;
            listed.name = pending;
            listed.problem =
                "name too long in the list (" + std::to_string(PATH_MAX) + " bytes or more)";
            names.push_back(listed);
        } else if (!pending.empty()) {
            ListedName listed;
            if (!nulSeparated && pending.compare(0, sizeof kRecordStart - 1, kRecordStart) == 0) {
                if (!ReadRecord(pending, listed)) {
                    error = "line " + std::to_string(number) +
                            " begins as a record of a qgf log but is not a whole one";
                    return false;
                }
            } else {
                listed.name = pending;
            }
            names.push_back(listed);
        }
        pending.clear();
        tooLong = false;
        ++number;
        return true;
    };

    for (;;) {
        const int64_t got = ReadFully(fd, buffer, sizeof buffer);
        if (got < 0) {
            error = std::string("cannot read it: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return finish();
        }
        for (int64_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == separator) {
                if (!finish()) {
                    return false;
                }
                continue;
            }
            if (c == '\0') {
                error = "line " + std::to_string(number) +
                        " holds a NUL byte: names separated by NUL need -0 (--null)";
                return false;
            }
            // A record's line may be longer than a path: its name is escaped, and the
            // output and the figures come with it.
            const size_t limit = pending.compare(0, 1, "{") == 0 && !nulSeparated
                                     ? size_t{8} * PATH_MAX
                                     : size_t{PATH_MAX} - 1;
            if (pending.size() >= limit) {
                tooLong = true;
                continue;
            }
            pending += c;
        }
    }
}

bool ReadNamedList(const std::string& listFile, bool nulSeparated, std::vector<ListedName>& names,
                   std::string& error) {
    const int fd = OpenListOfNames(listFile, error);
    if (fd < 0) {
        return false;
    }
    const bool ok = ReadFileList(fd, nulSeparated, names, error);
    CloseListOfNames(fd);
    return ok;
}
