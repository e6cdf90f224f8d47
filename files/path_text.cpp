// Paths read as text alone: no call here asks the file system anything.
#include "files/path_text.h"

#include <strings.h>

// Splits paths at their last slash and compares the ends of strings. LastNameOf returns a pointer
// into the string it is given, and the other functions subtract path.c_str() from it to get an
// offset.
std::string FolderPartOf(const std::string& path) {
    return path.substr(0, LastNameOf(path) - path.c_str());
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* LastNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length test comes first, or the unsigned subtraction would wrap.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool NameEndsWithIgnoringCase(const std::string& path, const std::string& ending) {
    // The last name's length: "a/b.glb" gives 7 - 2 = 5, longer than ".glb".
    size_t name = path.size() - (LastNameOf(path) - path.c_str());
    return name > ending.size() &&
           strcasecmp(path.c_str() + path.size() - ending.size(), ending.c_str()) == 0;
}
