#include "tools/qgf/folder_sync.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "port/file_system.h"
#include "tools/qgf/output_identity.h"
#include "tools/qgf/output_landing.h"

bool SyncOutputFolders(const std::vector<Job>& jobs, const std::vector<bool>& written,
                       std::string& error) {
    std::set<FileIdentity> synced;
    bool ok = true;
    for (size_t i = 0; i < jobs.size() && i < written.size(); ++i) {
        const Job& job = jobs[i];
        if (!written[i] || job.output.empty() || job.output == kStandardStream) {
            continue;
        }
        // Where the writer put the file: the folder of what links at the end of the path
        // name, as its temporary file went there.
        const std::string folder = LandingOf(job.output).folder;
        FileIdentity identity;
        if (IdentifyFile(folder, identity) && !synced.insert(identity).second) {
            continue;
        }
        if (!SyncFolder(folder.c_str())) {
            if (ok) {
                error = "cannot flush the folder [" + folder + "] to disk: " + std::strerror(errno);
            }
            ok = false;
        }
    }
    return ok;
}
