// Option values by strtol, refusing anything strtol would pass over or cut short.
#include "cli/command_line.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/replace_file.h"

bool ParseWholeNumber(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < low || number > high) {
        return false;
    }
    *value = int(number);
    return true;
}

bool ParsePictureSize(const std::string& text, int maxSide, int* width, int* height) {
    size_t x = text.find('x');
    return x != std::string::npos && ParseWholeNumber(text.substr(0, x), 1, maxSide, width) &&
           ParseWholeNumber(text.substr(x + 1), 1, maxSide, height);
}

bool EndsWithIgnoringCase(const std::string& text, const char* ending) {
    size_t n = std::strlen(ending), slash = text.rfind('/');
    size_t name = slash == std::string::npos ? text.size() : text.size() - slash - 1;
    return name > n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

bool HoldsControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

const char kControlCharacterRule[] =
    "a file's name may hold no newline, tab or other control character";

std::string BecauseOfErrno() {
    return errno ? std::string(": ") + std::strerror(errno) : "";
}

std::string FormatNumber(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

NamedFile::NamedFile(const std::string& path) : name(FinalTarget(path)) {
    struct stat info;
    if (stat(name.c_str(), &info) == 0) {
        exists = true;
        device = info.st_dev;
        inode = info.st_ino;
    }
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real)) {
        name = std::string(real) + "/" + name.substr(slash == std::string::npos ? 0 : slash + 1);
    }
}

bool NamedFile::operator==(const NamedFile& other) const {
    return name == other.name ||
           (exists && other.exists && device == other.device && inode == other.inode);
}

const char kPictureNameRule[] = "the picture's name must end in .png or .bmp";

bool IsBitmapName(const std::string& path) {
    return EndsWithIgnoringCase(path, ".bmp");
}

bool IsPictureName(const std::string& path) {
    return IsBitmapName(path) || EndsWithIgnoringCase(path, ".png");
}

const char kMeshNameRule[] = "the mesh's name must end in .glb, .gltf, .obj or .stl";

bool IsObjName(const std::string& path) {
    return EndsWithIgnoringCase(path, ".obj");
}

bool IsMeshName(const std::string& path) {
    for (const char* ending : {".glb", ".gltf", ".obj", ".stl"}) {
        if (EndsWithIgnoringCase(path, ending)) {
            return true;
        }
    }
    return false;
}

std::string MaterialLibraryOf(const std::string& objPath) {
    return objPath.substr(0, objPath.size() - 4) + ".mtl";
}
