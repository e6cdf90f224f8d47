// Reading the values of command-line options, each checked whole.
#pragma once

#include <string>
#include <vector>

// A decimal whole number from low to high, with no sign or anything after it.
bool ParseWholeNumber(const std::string& text, int low, int high, int* value);

// A picture size "WxH", each side from 1 to maxSide.
bool ParsePictureSize(const std::string& text, int maxSide, int* width, int* height);

// Whether text is longer than ending and ends with it, in either case.
bool EndsWithIgnoringCase(const std::string& text, const char* ending);

// One argument of a command line: a word that is no option, or an option and its value,
// given as "--name=value" or, for the options that take one, as the next argument.
struct CommandArgument {
    bool option = false;
    std::string name;  // the word itself when it is no option
    std::string value;
};

// Reads the argument at *next, with the value after it when it is one of takingValue, and
// moves *next past them. False, with error set, when such an option ends the line.
bool ReadArgument(int argc, const char* const* argv, int* next,
                  const std::vector<std::string>& takingValue, CommandArgument* argument,
                  std::string* error);
