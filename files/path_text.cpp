// Paths read as text alone: no call here asks the file system anything.
#include "files/path_text.h"

#include <strings.h>

#include <cstdio>

// The pointer returned lies inside path's own buffer, so the subtraction gives the offset of the
// last name: 2 for "a/b.png", which keeps "a/".
std::string FolderPartOf(const std::string& path) {
    return path.substr(0, LastNameOf(path) - path.c_str());
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // With the slash at 0, substr would give an empty path rather than the root.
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
    // The sizes are compared first because the unsigned subtraction would wrap for a text shorter
    // than end.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool NameEndsWithIgnoringCase(const std::string& path, const std::string& ending) {
    size_t name = path.size() - (LastNameOf(path) - path.c_str());
    // Counting only the last name's length keeps the ending from matching across a slash, and the
    // strict comparison refuses a name that is nothing but the ending.
    return name > ending.size() &&
           strcasecmp(path.c_str() + path.size() - ending.size(), ending.c_str()) == 0;
}

size_t ControlCharacterAt(const std::string& text, size_t at) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass the test for values below
    // 0x20.
    unsigned char c = text[at];
    // The C1 controls as UTF-8 writes them (U+0080 to U+009F: 0xC2 then 0x80 to 0x9F), which
    // terminals take as controls too.
    if (c == 0xc2 && at + 1 < text.size() && (unsigned char)text[at + 1] >= 0x80 &&
        (unsigned char)text[at + 1] <= 0x9f) {
        return 2;
    }
    return c < 0x20 || c == 0x7f ? 1 : 0;
}

std::string ShownName(const std::string& name) {
    std::string shown;
    for (size_t at = 0; at < name.size();) {
        size_t control = ControlCharacterAt(name, at);
        if (control == 0) {
            shown += name[at++];
        }
        // Every byte of the control is escaped, so the pair 0xC2 0x85 becomes \xc2\x85; with
        // control 0 the loop does nothing.
        for (; control > 0; --control, ++at) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", (unsigned char)name[at]);
            shown += escaped;
        }
    }
    return shown;
}
