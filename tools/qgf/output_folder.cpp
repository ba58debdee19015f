#include "tools/qgf/output_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tools/qgf/collection_system.h"

bool MakeOutputFolder(const std::string& folder, std::string& error) {
    // Each folder on the way, from the top; one that is already there is taken as it is.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && !IsFolder(part) && mkdir(part.c_str(), 0777) != 0) {
            // Made meanwhile by another program, or a file of that name in the way.
            const int reason = errno == EEXIST && !IsFolder(part) ? ENOTDIR : errno;
            if (reason != EEXIST) {
                error = "cannot make the folder [" + part + "]: " + std::strerror(reason);
                return false;
            }
        }
        if (end == std::string::npos) {
            break;
        }
    }
    return true;
}
