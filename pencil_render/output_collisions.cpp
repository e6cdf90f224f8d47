// Outputs that would overwrite an input or one another, found for any frame of a sequence
// before anything is drawn: by the files' identities, a folder listed once for all of its
// frames.
#include "pencil_render/output_collisions.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "cli/command_line.h"
#include "cli/output_kinds.h"
#include "files/path_text.h"
#include "pencil_render/frame_sequence.h"
#include "pencil_render/render_options.h"

namespace {

using NamedFiles = std::vector<std::pair<std::string, NamedFile>>;

// The files the outputs asked for make: each output, and an OBJ's material library beside it.
std::vector<OutputPattern> OutputPatterns(const RenderCommand& o) {
    std::vector<OutputPattern> patterns;
    for (const OutputPattern& output : OutputsAskedFor(o)) {
        patterns.push_back(output);
        if (output.what == "--mesh" &&
            OutputKindOf(output.pattern, OutputFamily::Mesh) == OutputKind::Obj) {
            patterns.push_back({"--mesh's", MaterialLibraryOf(output.pattern)});
        }
    }
    return patterns;
}

// An output of the frame that is an input, or another output of it: false with error
// saying which.
bool FrameOverwritesNothing(const RenderCommand& o, const NamedFiles& inputs, int frame,
                            std::string* error) {
    NamedFiles outputs;
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        std::string path = o.IsSequence() && !whole ? *FramePath(pattern, frame) : pattern;
        outputs.emplace_back(what + " " + path, NamedFile(path));
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const auto& other : inputs) {
            if (outputs[i].second == other.second) {
                *error = outputs[i].first + " would overwrite " + other.first;
                return false;
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (outputs[i].second == outputs[j].second) {
                *error = outputs[i].first + " is the same file as " + outputs[j].first;
                return false;
            }
        }
    }
    return true;
}

// A folder's entries, each by its name, inode and kind, as a listing of it tells them.
struct FolderEntry {
    std::string name;
    unsigned long long inode;
    unsigned char type;
};

std::vector<FolderEntry> Entries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            entries.push_back({entry->d_name, entry->d_ino, entry->d_type});
        }
        closedir(dir);
    }
    return entries;
}

// The frames of a sequence, from first to last, whose files could be an input or another
// output: where a frame's name in its folder is a link, is an input, or has an inode that an
// input or another name there has. Each pattern's folder is read once, so that a sequence of
// a million frames is checked in a moment; the names of the other frames are new files, or
// files of their own that only they name.
std::set<int> FramesToCheck(const RenderCommand& o, const NamedFiles& inputs, int first, int last) {
    std::set<int> frames;
    auto mark = [&](const std::string& pattern, const std::string& name) {
        std::optional<int> frame = FrameNamed(pattern, name);
        if (frame && *frame >= first && *frame <= last) {
            frames.insert(*frame);
        }
    };
    struct Folder {
        std::vector<FolderEntry> entries;
        unsigned long long device = 0;
        std::string real;
    };
    std::map<std::string, Folder> folders;
    // The names each file has in the folders, by its device and inode in one key: two files
    // that share a key are checked as if they were one.
    std::unordered_map<unsigned long long, int> names;
    auto key = [](unsigned long long device, unsigned long long inode) {
        return inode * 1000003 + device;
    };
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        std::string given = FolderPartOf(pattern), path = given.empty() ? "." : given;
        struct stat info;
        char real[PATH_MAX];
        if (folders.count(given) || stat(path.c_str(), &info) != 0 ||
            !realpath(path.c_str(), real)) {
            continue;
        }
        Folder& folder = folders[given];
        folder = {Entries(path), info.st_dev, std::string(real) + "/"};
        for (const FolderEntry& entry : folder.entries) {
            ++names[key(folder.device, entry.inode)];
        }
    }
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        auto found = folders.find(FolderPartOf(pattern));
        if (found == folders.end()) {
            continue;
        }
        const std::string& given = found->first;
        const Folder& folder = found->second;
        for (const FolderEntry& entry : folder.entries) {
            bool linked = entry.type == DT_LNK || entry.type == DT_UNKNOWN ||
                          names[key(folder.device, entry.inode)] > 1 ||
                          std::any_of(inputs.begin(), inputs.end(), [&](const auto& input) {
                              return input.second.Is(folder.device, entry.inode);
                          });
            if (linked) {
                mark(pattern, given + entry.name);
            }
        }
        for (const auto& input : inputs) {
            const std::string& name = input.second.Name();
            if (FolderPartOf(name) == folder.real) {
                mark(pattern, given + name.substr(folder.real.size()));
            }
        }
    }
    return frames;
}

}  // namespace

bool NoOutputOverwrites(const RenderCommand& o, std::string* error) {
    NamedFiles inputs;
    for (const auto& [what, path] :
         {std::pair<const char*, const std::string&>{"POSE.pos", o.posePath},
          {"--from", o.fromPath},
          {"--to", o.toPath}}) {
        if (!path.empty()) {
            inputs.emplace_back(std::string(what) + " " + path, NamedFile(path));
        }
    }
    for (const std::string& path : o.keyPaths) {
        inputs.emplace_back("--keys " + path, NamedFile(path));
    }
    int first = o.onlyFrame >= 0 ? o.onlyFrame : 0;
    int last = o.onlyFrame >= 0 ? o.onlyFrame : std::max(o.frames, 1) - 1;
    // Where a pattern's folder holds the frame number, each frame has a folder of its own,
    // and each is checked.
    bool foldersNumbered = false, anyWhole = false;
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        foldersNumbered = foldersNumbered || FolderPartOf(pattern).find('%') != std::string::npos;
        anyWhole = anyWhole || whole;
    }
    if (!o.IsSequence() || foldersNumbered) {
        for (int frame = first; frame <= last; ++frame) {
            if (!FrameOverwritesNothing(o, inputs, frame, error)) {
                return false;
            }
        }
        return true;
    }
    // A whole output is checked with the first frame at least.
    std::set<int> checked = FramesToCheck(o, inputs, first, last);
    if (anyWhole) {
        checked.insert(first);
    }
    for (int frame : checked) {
        if (!FrameOverwritesNothing(o, inputs, frame, error)) {
            return false;
        }
    }
    return true;
}
