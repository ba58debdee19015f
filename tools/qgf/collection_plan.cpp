#include "tools/qgf/collection_plan.h"

#include <set>
#include <tuple>
#include <utility>

#include "tools/qgf/collection_system.h"
#include "tools/qgf/job_plan.h"
#include "tools/qgf/output_identity.h"

namespace {

// Where a candidate came from, which decides its key for the shards and whether a second
// visit of the same file is left out.
enum class Origin { Named, Listed, Tree };

struct Candidate {
    Source source;
    Origin origin = Origin::Named;
    std::string below;  // for a tree's file: its path below the folder walked
};

std::string Join(const std::string& folder, const std::string& rest) {
    if (rest.empty()) {
        return folder;
    }
    if (folder.empty()) {
        return rest;
    }
    return IsPathSeparatorAt(folder, folder.size() - 1) ? folder + rest : folder + "/" + rest;
}

// Where the last separator of a path is, or npos.
size_t LastSeparator(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t at = 0; at < path.size(); ++at) {
        if (IsPathSeparatorAt(path, at)) {
            last = at;
        }
    }
    return last;
}

std::string FolderPart(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What makes two visits the same: the input file itself and the output it gives (or, for
// info, the input alone), the output by the folder it lands in, when that is there, and its
// name, so that two spellings of one path are one output.
struct VisitKey {
    FileIdentity input = {0, 0};
    FileIdentity outputFolder = {0, 0};
    std::string output;
    bool operator<(const VisitKey& other) const {
        return std::tie(input, outputFolder, output) <
               std::tie(other.input, other.outputFolder, other.output);
    }
};

// Takes the run's files one after the other, in the order they come, and keeps those of the
// shard, each once.
class Collector {
  public:
    explicit Collector(const CollectionRequest& request) : request_(request) {}

    void AddNamed(const std::string& name) {
        BeginEntry();
        if (name != kStandardStream && IsFolder(name)) {
            if (request_.recursive) {
                AddTree(name, std::string());
                return;
            }
            Take({{name, std::string(), FolderRefusal(name)}, Origin::Named, std::string()});
            return;
        }
        Take({{name, request_.outputDirectory, std::string()}, Origin::Named, std::string()});
    }

    void AddListed(const ListedName& listed) {
        Candidate candidate;
        candidate.origin = Origin::Listed;
        // A name in a list is a name: "-" is a file of that name, not standard input.
        candidate.source.input = listed.name == kStandardStream ? "./-" : listed.name;
        candidate.below = KeptPath(listed.name);
        // What a walk met already is left as the walk left it: find lists all it meets.
        if (met_.count(candidate.source.input) != 0) {
            return;
        }
        BeginEntry();
        if (!listed.problem.empty()) {
            candidate.source.refusal = listed.problem;
        } else if (IsFolder(candidate.source.input)) {
            if (request_.recursive) {
                AddTree(candidate.source.input, candidate.below);
                return;
            }
            candidate.source.refusal = FolderRefusal(candidate.source.input);
        } else if (listed.fromRecord) {
            candidate.source.outputFolder = listed.recordFolder;
        } else if (!request_.outputDirectory.empty()) {
            candidate.source.outputFolder =
                Join(request_.outputDirectory, FolderPart(candidate.below));
        }
        Take(std::move(candidate));
    }

    Collection TakeCollection() { return {std::move(sources_), std::move(skipped_)}; }

  private:
    std::string FolderRefusal(const std::string& path) const {
        const char* kind = request_.kind == TreeFileKind::Png ? "PNG" : "QGF";
        return "[" + path + "] is a folder: -r takes the " + kind + " files under it";
    }

    // The files under a folder, their outputs under `keptFolder` below -o DIR.
    void AddTree(const std::string& root, const std::string& keptFolder) {
        met_.insert(root);
        std::vector<TreeEntry> entries;
        WalkTree(root, request_.followLinks, entries);
        for (TreeEntry& entry : entries) {
            met_.insert(entry.path);
            if (!entry.file) {
                continue;
            }
            Candidate candidate;
            candidate.origin = Origin::Tree;
            candidate.source.input = std::move(entry.path);
            candidate.below = std::move(entry.below);
            candidate.source.refusal = std::move(entry.problem);
            if (!request_.outputDirectory.empty()) {
                candidate.source.outputFolder =
                    Join(Join(request_.outputDirectory, keptFolder), FolderPart(candidate.below));
            }
            Take(std::move(candidate));
        }
    }

    // A file or folder of the command line or the list begins. One walk never gives one file
    // twice for the same output, so the files' keys are worked out only once a second entry
    // comes: the first entry's files then get theirs, and every file after them.
    void BeginEntry() {
        if (++entries_ != 2) {
            return;
        }
        keying_ = true;
        for (const Source& source : sources_) {
            VisitKey key;
            if (source.refusal.empty() && KeyOfVisit(source, key)) {
                visited_.insert(key);
            }
        }
    }

    void Take(Candidate candidate) {
        Source& source = candidate.source;
        if (!InShard(request_.shard, ShardKeyOf(source, candidate.below, request_))) {
            return;
        }
        if (request_.extension != nullptr && source.refusal.empty() &&
            request_.outputRule != OutputRule::Replace) {
            const std::string output =
                OutputPath(source.input, source.outputFolder, request_.extension);
            if (LeavesOutput(source.input, output, request_.outputRule)) {
                skipped_.push_back({std::move(source.input), output});
                return;
            }
        }
        // A tree's file counts only when it begins as the run's files do.
        if (candidate.origin == Origin::Tree && source.refusal.empty() &&
            !BeginsAsKind(source.input, request_.kind)) {
            return;
        }
        VisitKey key;
        if (keying_ && source.refusal.empty() && KeyOfVisit(source, key)) {
            const bool first = visited_.insert(key).second;
            // Only the command line's own names are taken as often as they are given.
            if (!first && candidate.origin != Origin::Named) {
                return;
            }
        }
        sources_.push_back(std::move(source));
    }

    bool KeyOfVisit(const Source& source, VisitKey& key) const {
        if (source.input == kStandardStream || !IdentifyFile(source.input, key.input)) {
            return false;
        }
        if (request_.extension != nullptr) {
            key.output = OutputPath(source.input, source.outputFolder, request_.extension);
            const size_t slash = LastSeparator(key.output);
            const std::string folder = slash == std::string::npos ? "."
                                       : slash == 0               ? key.output.substr(0, 1)
                                                                  : key.output.substr(0, slash);
            if (IdentifyFile(folder, key.outputFolder)) {
                key.output =
                    ComparedName(key.output.substr(slash == std::string::npos ? 0 : slash + 1));
            }
        }
        return true;
    }

    const CollectionRequest& request_;
    std::vector<Source> sources_;
    std::vector<SkippedFile> skipped_;
    int entries_ = 0;
    bool keying_ = false;
    std::set<VisitKey> visited_;
    std::set<std::string> met_;  // every name a walk met, taken or not, folders too
};

std::string WithoutPrefix(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return path;
    }
    if (path.compare(0, folder.size(), folder) != 0 || path.size() <= folder.size()) {
        return path;
    }
    if (IsPathSeparatorAt(folder, folder.size() - 1)) {
        return path.substr(folder.size());
    }
    return IsPathSeparatorAt(path, folder.size()) ? path.substr(folder.size() + 1) : path;
}

}  // namespace

std::string KeptPath(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = 0; at <= name.size(); ++at) {
        if (at < name.size() && !IsPathSeparatorAt(name, at)) {
            continue;
        }
        const std::string part = name.substr(start, at - start);
        start = at + 1;
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != "." && !(parts.empty() && IsDrivePart(part))) {
            parts.push_back(part);
        }
    }
    std::string kept;
    for (const std::string& part : parts) {
        kept = kept.empty() ? part : kept + "/" + part;
    }
    return kept;
}

namespace {

std::string KeyBeforeSeparators(const Source& source, const std::string& below,
                                const CollectionRequest& request) {
    if (request.extension == nullptr) {
        return below.empty() ? source.input : below;
    }
    if (source.input == kStandardStream) {
        return source.input;
    }
    if (source.outputFolder.empty()) {
        // Beside the input: what lies below the folder walked, or the path as given.
        return OutputPath(below.empty() ? source.input : below, "", request.extension);
    }
    return WithoutPrefix(OutputPath(source.input, source.outputFolder, request.extension),
                         request.outputDirectory);
}

}  // namespace

// Separators as '/', so that machines whose systems spell them otherwise split alike.
std::string ShardKeyOf(const Source& source, const std::string& below,
                       const CollectionRequest& request) {
    std::string key = KeyBeforeSeparators(source, below, request);
    for (size_t at = 0; at < key.size(); ++at) {
        if (IsPathSeparatorAt(key, at)) {
            key[at] = '/';
        }
    }
    return key;
}

Collection CollectSources(const CollectionRequest& request) {
    Collector collector(request);
    for (const std::string& name : request.named) {
        collector.AddNamed(name);
    }
    for (const ListedName& listed : request.listed) {
        collector.AddListed(listed);
    }
    return collector.TakeCollection();
}
