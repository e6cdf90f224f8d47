// Typed names made into absolute paths by their text alone: the file system is not asked,
// so a name means the same whether or not its folders exist yet.
#include "shell/typed_name.h"

#include <sys/stat.h>

#include <vector>

#include "files/path_text.h"

namespace {

// The path of an absolute name with its "." and ".." steps taken and no empty step.
std::string Normalized(const std::string& absolute) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos) {
            end = absolute.size();
        }
        std::string step = absolute.substr(start, end - start);
        if (step == "..") {
            if (!steps.empty()) {
                steps.pop_back();
            }
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& step : steps) {
        path += "/" + step;
    }
    // A name whose last step is empty, "." or ".." names a folder.
    std::string last = LastNameOf(absolute);
    if (path.empty() || last.empty() || last == "." || last == "..") {
        path += "/";
    }
    return path;
}

}  // namespace

std::string ResolveTypedName(const std::string& name, const std::string& folder,
                             const std::string& home) {
    if (name.empty()) {
        return name;
    }
    if (name[0] == '/') {
        return Normalized(name);
    }
    if (name == "~" || name.compare(0, 2, "~/") == 0) {
        return Normalized("/" + home + "/" + name.substr(1));
    }
    return Normalized("/" + folder + "/" + name);
}

std::string NearestExistingFolder(std::string path) {
    struct stat info;
    while (!(stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) && path != "/" &&
           path != ".") {
        path = FolderOf(path);
    }
    return path;
}
