#include "tools/qgf/folder_sync.h"

#include <cerrno>
#include <cstring>

#include "port/file_system.h"
#include "tools/qgf/collection_system.h"
#include "tools/qgf/output_identity.h"
#include "tools/qgf/output_landing.h"

namespace {

// The folder a path's folder part names: "." for a bare name.
std::string FolderAbove(const std::string& path) {
    const std::string folder = FolderOfPath(path);
    return folder.empty() ? "." : folder;
}

class FolderFlush {
  public:
    explicit FolderFlush(std::string& error) : error_(error) {}

    void Sync(const std::string& folder) {
        if (!seen_.insert(folder).second) {
            return;  // the same path again: the same folder
        }
        FileIdentity identity;
        if (IdentifyFile(folder, identity) && !synced_.insert(identity).second) {
            return;
        }
        if (!SyncFolder(folder.c_str())) {
            if (ok_) {
                error_ =
                    "cannot flush the folder [" + folder + "] to disk: " + std::strerror(errno);
            }
            ok_ = false;
        }
    }

    bool ok() const { return ok_; }

  private:
    std::string& error_;
    std::set<std::string> seen_;
    std::set<FileIdentity> synced_;
    bool ok_ = true;
};

}  // namespace

void NoteMissingFolders(const std::string& folder, MissingFolders& folders) {
    for (std::string at = folder; !at.empty() && folders.checked.insert(at).second;
         at = FolderOfPath(at)) {
        if (IsFolder(at)) {
            break;
        }
        folders.missing.insert(at);
    }
}

void NoteMissingFoldersOf(const std::vector<Job>& jobs, MissingFolders& folders) {
    for (const Job& job : jobs) {
        if (!job.output.empty() && job.output != kStandardStream) {
            NoteMissingFolders(FolderOfPath(job.output), folders);
        }
    }
}

bool SyncOutputFolders(const std::vector<Job>& jobs, const std::vector<bool>& written,
                       const MissingFolders& made, const std::vector<std::string>& others,
                       std::string& error) {
    FolderFlush flush(error);
    for (size_t i = 0; i < jobs.size() && i < written.size(); ++i) {
        const Job& job = jobs[i];
        if (!written[i] || job.output.empty() || job.output == kStandardStream) {
            continue;
        }
        // Where the writer put the file: the folder of what links at the end of the path
        // name, as its temporary file went there.
        flush.Sync(LandingOf(job.output).folder);
        // The folders made on the way to it, each a new name in the folder above.
        std::string folder = FolderOfPath(job.output);
        while (made.missing.count(folder) != 0) {
            const std::string above = FolderAbove(folder);
            flush.Sync(above);
            if (above == folder) {
                break;  // a root
            }
            folder = above;
        }
    }
    for (const std::string& folder : others) {
        flush.Sync(folder);
    }
    return flush.ok();
}
