// Loading the project's modules from beside the program, or from the project's own folder of
// libraries where the program is installed.
#include "pencil_render/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "cli/printable_solid.h"
#include "cli/video_file.h"
#include "files/path_text.h"

namespace {

// The folder the modules are installed in, as a path from the programs' own.
constexpr char kInstalledFromPrograms[] = MODULES_FROM_PROGRAMS;

// The folder of the running program.
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    path[length] = '\0';
    return FolderOf(path);
}

// The table that the module's entry gives, or null with error saying why. A module loaded
// once stays loaded, and loading it again gives the same one.
template <typename Table>
const Table* TableOf(const char* module, const char* entryName, std::string* error) {
    std::string folder = ProgramFolder();
    void* loaded = nullptr;
    for (const std::string& path :
         {folder + "/" + module, folder + "/" + kInstalledFromPrograms + "/" + module}) {
        if ((loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) {
            break;
        }
        *error = dlerror();
    }
    if (!loaded) {
        return nullptr;
    }
    using Entry = const Table* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(loaded, entryName));
    if (!entry) {
        *error = std::string(module) + " has no " + entryName;
        return nullptr;
    }
    error->clear();
    return entry();
}

}  // namespace

const VideoEncoders* LoadVideoEncoders(std::string* error) {
    return TableOf<VideoEncoders>("pencil-render-video.so", kVideoEncodersEntry, error);
}

const PrintableSolids* LoadPrintableSolids(std::string* error) {
    return TableOf<PrintableSolids>("pencil-render-printable.so", kPrintableSolidsEntry, error);
}
