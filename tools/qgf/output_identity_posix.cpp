#include <limits.h>
#include <sys/stat.h>

#include <filesystem>

#include "tools/qgf/output_identity.h"

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    identity = {info.st_dev, info.st_ino};
    return true;
}

std::string ComparedName(const std::string& name) {
    return name;
}

std::string NormalisedPath(const std::string& folder, const std::string& name) {
    return std::filesystem::path(folder + "/" + name).lexically_normal().string();
}

// The system refuses a path of PATH_MAX bytes or more and a name longer than NAME_MAX:
// refusing them here says so for what they are, before anything is read or written.
std::string OutputLengthRefusal(const std::string& output) {
    if (output.size() >= PATH_MAX) {
        return "output path too long [" + output + "]";
    }
    const size_t slash = output.rfind('/');
    const size_t nameLength =
        slash == std::string::npos ? output.size() : output.size() - slash - 1;
    if (nameLength > NAME_MAX) {
        return "output name too long [" + output + "]";
    }
    return std::string();
}

std::string WithFolderSeparator(const std::string& folder) {
    return folder.back() == '/' ? folder : folder + '/';
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}
