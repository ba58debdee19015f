/*
 * Tells from fstat alone whether a descriptor is a regular file, and writes *size only in that
 * case.
 */
#include "tools/plugins/file_size.h"

#include <sys/stat.h>

FileKind KindOfFile(int fd, uint64_t* size) {
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        return FileKind::Unknown;
    }
    if (!S_ISREG(status.st_mode)) {
        return FileKind::Other;
    }
    *size = static_cast<uint64_t>(status.st_size);
    return FileKind::Regular;
}
