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

// The identities of the folders outputs land in, looked up once each: a run over a
// collection puts thousands of outputs into each folder.
using FolderIdentities = std::map<std::string, std::pair<bool, FileIdentity>>;

OutputKey KeyOf(const std::string& output, FolderIdentities& folders) {
    const OutputLanding landing = LandingOf(output);
    OutputKey key;
    auto known = folders.find(landing.folder);
    if (known == folders.end()) {
        FileIdentity identity;
        const bool found = IdentifyFile(landing.folder, identity);
        known = folders.emplace(landing.folder, std::make_pair(found, identity)).first;
    }
    key.folderKnown = known->second.first;
    key.folder = known->second.second;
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

std::vector<Job> PlanJobs(const std::vector<Source>& sources, const char* extension) {
    // The inputs' identities, found when the first output that exists needs them.
    std::set<FileIdentity> inputs;
    bool inputsKnown = false;
    auto isInput = [&](const FileIdentity& identity) {
        if (!inputsKnown) {
            for (const Source& source : sources) {
                FileIdentity each;
                if (source.input != kStandardStream && IdentifyFile(source.input, each)) {
                    inputs.insert(each);
                }
            }
            inputsKnown = true;
        }
        return inputs.count(identity) != 0;
    };
    std::vector<Job> jobs;
    jobs.reserve(sources.size());
    FolderIdentities folders;
    std::map<OutputKey, std::string> writers;  // each output -> the input writing it
    // Each existing output file, by its identity, -> the input writing it: two names of one
    // file (hard links) are one output, whose last save would take the other's picture.
    std::map<FileIdentity, std::string> existing;
    for (const Source& source : sources) {
        const std::string& file = source.input;
        Job job{file, std::string(), source.refusal};
        if (extension == nullptr || !job.refusal.empty()) {
            jobs.push_back(job);
            continue;
        }
        if (file == kStandardStream) {
            job.output = std::string(kStandardStream);
            jobs.push_back(job);
            continue;
        }
        job.output = OutputPath(file, source.outputFolder, extension);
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
        const auto [byName, firstByName] = writers.emplace(KeyOf(job.output, folders), file);
        std::string earlier = firstByName ? std::string() : byName->second;
        if (exists && firstByName) {
            const auto [byFile, firstByFile] = existing.emplace(identity, file);
            earlier = firstByFile ? std::string() : byFile->second;
        }
        if (exists && isInput(identity)) {
            job.refusal = "output [" + job.output + "] would replace an input file";
        } else if (!earlier.empty()) {
            job.refusal = "output [" + job.output + "] is already written from [" + earlier + "]";
        }
        jobs.push_back(job);
    }
    return jobs;
}

std::vector<Job> PlanJobs(const std::vector<std::string>& files, const std::string& outputDirectory,
                          const char* extension) {
    std::vector<Source> sources;
    sources.reserve(files.size());
    for (const std::string& file : files) {
        sources.push_back({file, outputDirectory, std::string()});
    }
    return PlanJobs(sources, extension);
}

std::string DisplayName(const Job& job) {
    return job.input == kStandardStream ? "(standard input)" : job.input;
}
