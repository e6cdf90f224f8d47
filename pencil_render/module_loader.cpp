// Loading the project's modules from beside the program, or from the project's own folder of
// libraries where the program is installed.
#include "pencil_render/module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

// How many bytes a shared library of 64-bit ELF needs for its headers and the segments it
// loads, or 0 where it is no such file (the loader says what it is).
off_t BytesNeeded(int file) {
    Elf64_Ehdr header;
    if (pread(file, &header, sizeof header, 0) != ssize_t(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return 0;
    }
    off_t needed = std::max<off_t>(off_t(header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr)),
                                   off_t(header.e_shoff + header.e_shnum * header.e_shentsize));
    for (int k = 0; k < header.e_phnum; ++k) {
        Elf64_Phdr segment;
        if (pread(file, &segment, sizeof segment, off_t(header.e_phoff + k * sizeof segment)) !=
            ssize_t(sizeof segment)) {
            break;  // past the file's end: the headers' own end says it is cut short
        }
        if (segment.p_type == PT_LOAD) {
            needed = std::max(needed, off_t(segment.p_offset + segment.p_filesz));
        }
    }
    return needed;
}

// Why the module at path cannot be loaded before the loader tries it, or "": a file cut
// short, which the loader would map and then fault on (SIGBUS) where it reads past its end.
std::string WhyCutShort(const std::string& path) {
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    std::string why;
    if (file >= 0 && fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        off_t needed = BytesNeeded(file);
        if (needed > info.st_size) {
            why = "the file is cut short: it holds " + std::to_string(info.st_size) +
                  " bytes of the " + std::to_string(needed) + " its parts take";
        }
    }
    if (file >= 0) {
        close(file);
    }
    return why;
}

// The table that the module's entry gives, or null with error saying why. The module is the
// one beside the program where one is there, else the one in the library folder: a module
// that is there and cannot be loaded is said as it is. A module loaded once stays loaded,
// and loading it again gives the same one.
template <typename Table>
const Table* TableOf(const char* module, const char* entryName, std::string* error) {
    std::string folder = ProgramFolder();
    std::string beside = folder + "/" + module,
                installed = folder + "/" + kInstalledFromPrograms + "/" + module;
    const std::string& path = access(beside.c_str(), F_OK) == 0 ? beside : installed;
    if (std::string cut = WhyCutShort(path); !cut.empty()) {
        *error = path + ": " + cut;
        return nullptr;
    }
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
        *error = dlerror();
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
