#include "tools/qgf/job_plan.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "queue/path_split.h"
#include "tools/qgf/output_identity.h"
#include "tools/qgf/output_landing.h"

namespace {

// What makes two outputs one file: the folder they land in, known by its identity, and the
// name in it, so that a folder reached through a link, "..", or a second mount of itself
// is still the same folder. Where the folder does not exist (the save will fail to open),
// only the text is left to compare.
struct OutputKey {
    bool folderKnown = false;
    FileIdentity folder = {0, 0};
    std::string text;  // the name in the folder, or the whole normalised path

    bool operator<(const OutputKey& other) const {
        return std::tie(folderKnown, folder, text) <
               std::tie(other.folderKnown, other.folder, other.text);
    }
};

OutputKey KeyOf(const std::string& output) {
    const OutputLanding landing = LandingOf(output);
    OutputKey key;
    key.folderKnown = IdentifyFile(landing.folder, key.folder);
    key.text =
        key.folderKnown ? ComparedName(landing.name) : NormalisedPath(landing.folder, landing.name);
    return key;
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
        directory = WithFolderSeparator(outputDirectory);
    }
    return directory + parts.baseName + extension;
}

std::vector<Job> PlanJobs(const std::vector<std::string>& files, const std::string& outputDirectory,
                          const char* extension) {
    std::set<FileIdentity> inputs;
    for (const std::string& file : files) {
        FileIdentity identity;
        if (file != kStandardStream && IdentifyFile(file, identity)) {
            inputs.insert(identity);
        }
    }
    std::vector<Job> jobs;
    std::map<OutputKey, std::string> writers;  // each output -> the input writing it
    // Each existing output file, by its identity, -> the input writing it: two names of one
    // file (hard links) are one output, whose last save would take the other's picture.
    std::map<FileIdentity, std::string> existing;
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
        job.refusal = OutputLengthRefusal(job.output);
        if (!job.refusal.empty()) {
            jobs.push_back(job);
            continue;
        }
        FileIdentity identity;
        const bool exists = IdentifyFile(job.output, identity);
        const auto [byName, firstByName] = writers.emplace(KeyOf(job.output), file);
        std::string earlier = firstByName ? std::string() : byName->second;
        if (exists && firstByName) {
            const auto [byFile, firstByFile] = existing.emplace(identity, file);
            earlier = firstByFile ? std::string() : byFile->second;
        }
        if (exists && inputs.count(identity) != 0) {
            job.refusal = "output [" + job.output + "] would replace an input file";
        } else if (!earlier.empty()) {
            job.refusal = "output [" + job.output + "] is already written from [" + earlier + "]";
        }
        jobs.push_back(job);
    }
    return jobs;
}

std::string DisplayName(const Job& job) {
    return job.input == kStandardStream ? "(standard input)" : job.input;
}
