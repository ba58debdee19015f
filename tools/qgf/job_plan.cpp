#include "tools/qgf/job_plan.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "queue/path_split.h"

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

bool Identify(const std::string& path, FileIdentity& identity) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    identity = {info.st_dev, info.st_ino};
    return true;
}

std::string Normalised(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

std::string OutputPath(const std::string& input, const std::string& outputDirectory,
                       const char* extension) {
    PathParts parts;
    if (!SplitPath(input.c_str(), &parts)) {
        return std::string();
    }
    std::string directory = std::string(parts.drive) + parts.directory;
    if (!outputDirectory.empty()) {
        directory = outputDirectory;
        if (directory.back() != '/') {
            directory += '/';
        }
    }
    return directory + parts.baseName + extension;
}

std::vector<Job> PlanJobs(const std::vector<std::string>& files, const std::string& outputDirectory,
                          const char* extension) {
    std::set<FileIdentity> inputs;
    for (const std::string& file : files) {
        FileIdentity identity;
        if (file != kStandardStream && Identify(file, identity)) {
            inputs.insert(identity);
        }
    }
    std::vector<Job> jobs;
    std::map<std::string, std::string> writers;  // normalised output -> the input writing it
    for (const std::string& file : files) {
        Job job{file, std::string(), std::string()};
        if (extension == nullptr) {
            jobs.push_back(job);
            continue;
        }
        if (file == kStandardStream) {
            job.output = kStandardStream;
            jobs.push_back(job);
            continue;
        }
        job.output = OutputPath(file, outputDirectory, extension);
        if (job.output.empty()) {
            job.refusal = "path too long [" + file + "]";
            jobs.push_back(job);
            continue;
        }
        FileIdentity identity;
        const auto [earlier, first] = writers.emplace(Normalised(job.output), file);
        if (Identify(job.output, identity) && inputs.count(identity) != 0) {
            job.refusal = "output [" + job.output + "] would replace an input file";
        } else if (!first) {
            job.refusal =
                "output [" + job.output + "] is already written from [" + earlier->second + "]";
        }
        jobs.push_back(job);
    }
    return jobs;
}

std::string DisplayName(const Job& job) {
    return job.input == kStandardStream ? "(standard input)" : job.input;
}
