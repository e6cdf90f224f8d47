// Loading the video module from beside the program, or from the project's own folder of
// libraries where the program is installed.
#include "pencil_render/video_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "cli/video_file.h"
#include "files/path_text.h"

namespace {

// The module's file, and the folder it is installed in, as a path from the programs' own.
constexpr char kVideoModule[] = "pencil-render-video.so";
constexpr char kInstalledFromPrograms[] = VIDEO_MODULE_FROM_PROGRAMS;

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

}  // namespace

const VideoEncoders* LoadVideoEncoders(std::string* error) {
    static const VideoEncoders* encoders = nullptr;
    static std::string why;
    if (encoders || !why.empty()) {
        *error = why;
        return encoders;
    }
    std::string folder = ProgramFolder();
    void* module = nullptr;
    for (const std::string& path : {folder + "/" + kVideoModule,
                                    folder + "/" + kInstalledFromPrograms + "/" + kVideoModule}) {
        if ((module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) {
            break;
        }
        why = dlerror();
    }
    auto entry =
        module ? reinterpret_cast<VideoEncodersEntry>(dlsym(module, kVideoEncodersEntry)) : nullptr;
    if (entry) {
        encoders = entry();
        why.clear();
    } else if (module) {
        why = std::string(kVideoModule) + " has no " + kVideoEncodersEntry;
    }
    *error = why;
    return encoders;
}
