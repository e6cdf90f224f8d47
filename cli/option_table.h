// A program's options, each described once: how its value is read and checked, its lines
// in --help (and so in the manual page made from it), and the message a bad value gets.
// The builders write each limit into the words from the very constant that is checked.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class ParseOutcome { Run, Help, Version, Usage };

struct Option {
    std::string name;      // "-o", "--size"
    std::string alias;     // another name, "-h" for "--help"; may be empty
    std::string value;     // the value's name in the help ("WxH"); empty for a flag
    std::string help;      // what the option does, with what it takes
    std::string expects;   // what a good value is, for the message of a bad one
    std::string fallback;  // what holds without the option, for the help; may be empty
    std::string section;   // the heading of the --help section that lists it
    // What an option that answers at once, as --help and --version do, makes of the call.
    ParseOutcome answers = ParseOutcome::Run;
    // Takes every word after it up to the next option, each as a value of its own.
    bool many = false;
    // Takes the value (empty for a flag); false for a value it refuses.
    std::function<bool(const std::string& value)> take;
};

// The sections options are listed in.
extern const char kOptionsSection[];

// An option whose value take reads and checks; expects says what it takes, for messages.
Option CustomOption(const char* name, const char* value, std::string help, std::string expects,
                    const char* section, std::function<bool(const std::string&)> take);
Option TextOption(const char* name, const char* value, const std::string& help, std::string* target,
                  const char* section = kOptionsSection);
Option FlagOption(const char* name, const std::string& help, bool* target,
                  const char* section = kOptionsSection);
// One or more names, the words after the option up to the next one, each added to targets.
Option ListOption(const char* name, const char* value, const std::string& help,
                  std::vector<std::string>* targets, const char* section = kOptionsSection);
// "-h" or "--help", and "--version", which prints the program's name and kVersion.
Option HelpOption();
Option VersionOption();

// The project's one version number, which both programs and the package give.
extern const char kVersion[];
// A decimal whole number from low to high. Without fallback the help shows *target's value
// as the default.
Option WholeNumberOption(const char* name, const char* value, int low, int high,
                         const std::string& help, int* target, const char* fallback = nullptr,
                         const char* section = kOptionsSection);
// The options both programs have: -o, the picture to write, a .png or .bmp file (its help
// followed by alsoTakes, what else a program's -o may name); --size
// WxH, each side from 1 to kMaxPictureSide, whose help shows the default size, then note if
// any.
Option PictureOption(std::string* path, const std::string& alsoTakes = "");
Option PictureSizeOption(int* width, int* height, const char* note);
// One of names; choose is given the index of the one named. The help shows names[current].
Option ChoiceOfNames(const char* name, const char* value, const std::string& help,
                     const std::vector<const char*>& names, size_t current,
                     std::function<void(size_t)> choose);
// One of the names, each standing for its value; the help shows *target's name.
template <typename T>
Option ChoiceOption(const char* name, const char* value, const std::string& help,
                    const std::vector<std::pair<const char*, T>>& choices, T* target) {
    std::vector<const char*> names;
    size_t current = 0;
    for (size_t i = 0; i < choices.size(); ++i) {
        names.push_back(choices[i].first);
        current = choices[i].second == *target ? i : current;
    }
    return ChoiceOfNames(name, value, help, names, current,
                         [choices, target](size_t i) { *target = choices[i].second; });
}

// Reads the arguments after the program name, each option as "--name=value" or with its
// value as the next argument. A word that is no option is the program's one operand, called
// operandName in messages. On Usage, error says what was wrong.
ParseOutcome ReadOptions(int argc, const char* const* argv, const std::vector<Option>& options,
                         const char* operandName, std::string* operand, std::string* error);

// The --help lines of the options listed in section: the option and its value, then what it
// does, from the 21st column on.
std::string OptionHelp(const std::vector<Option>& options, const std::string& section);

// The forms of a usage ("usage: prog ...", each further form and its continuations
// indented under the first) as a manual's SYNOPSIS shows them: each form at four spaces, its
// continuations at eight, and a closing note in parentheses a paragraph of its own.
std::string SynopsisOf(const std::string& usage);

// A section's prose as --help shows it: each paragraph (lines up to a blank one) filled to
// the help's width at its indent, the paragraphs a blank line apart.
std::string FilledHelp(const std::string& prose);
