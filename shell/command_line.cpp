// Option values by strtol, refusing anything strtol would pass over or cut short.
#include "shell/command_line.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool ParseWholeNumber(const std::string& text, int low, int high, int* value) {
    // strtol would skip leading spaces and take a sign, so " 5", "+5" and "-5" are refused here,
    // even where low is negative.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    // strtol sets errno on overflow but never clears it, so an earlier failure would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number < low || number > high) {
        return false;
    }
    *value = int(number);
    return true;
}

// Splits at the first x: "640x480x2" leaves "480x2" for the height, which is refused. By then
// width is already written, so use neither side on false.
bool ParsePictureSize(const std::string& text, int maxSide, int* width, int* height) {
    size_t x = text.find('x');
    return x != std::string::npos && ParseWholeNumber(text.substr(0, x), 1, maxSide, width) &&
           ParseWholeNumber(text.substr(x + 1), 1, maxSide, height);
}

bool EndsWithIgnoringCase(const std::string& text, const char* ending) {
    size_t n = std::strlen(ending);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

bool ReadArgument(int argc, const char* const* argv, int* next,
                  const std::vector<std::string>& takingValue, CommandArgument* argument,
                  std::string* error) {
    std::string arg = argv[(*next)++];
    *argument = CommandArgument();
    argument->name = arg;
    // An empty argument or a lone "-" counts as a word.
    if (arg.size() < 2 || arg[0] != '-') {
        return true;
    }
    argument->option = true;
    size_t equals = arg.find('=');
    bool takesValue = std::find(takingValue.begin(), takingValue.end(), arg) != takingValue.end();
    // "--a=b=c" gives "--a" and "b=c"; "--a=" gives an empty value without an error, whether or
    // not takingValue lists "--a".
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
        argument->name = arg.substr(0, equals);
        argument->value = arg.substr(equals + 1);
    } else if (takesValue && *next < argc) {
        // The next argument is taken even when it starts with a dash.
        argument->value = argv[(*next)++];
    } else if (takesValue) {
        *error = arg + " needs a value";
        return false;
    }
    return true;
}
