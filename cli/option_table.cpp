// Reading options by their table, and writing their help from it.
#include "cli/option_table.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/command_line.h"
#include "cli/output_kinds.h"

// Builds option records that pair help words with a function storing the value, reads a command
// line by them, and lays out help text at a fixed width. The builders capture the caller's target
// pointers, so a target must outlive its option; ReadOptions finds a word's option and calls its
// take, which writes straight into that target. The same records go to OptionHelp, one section at
// a time. SynopsisOf and FilledHelp lay out the usage and the prose beside it, and AppendWrapped
// breaks lines for both options and prose.
const char kOptionsSection[] = "OPTIONS";
// PROJECT_VERSION has to be a string literal, since it initialises an array.
const char kVersion[] = PROJECT_VERSION;

namespace {

// Help lines are wrapped to this width, a terminal's as GNU programs keep to it.
constexpr size_t kHelpWidth = 80;
// The help of an option starts in this column, from 0.
constexpr size_t kHelpColumn = 20;
constexpr size_t kHelpIndent = 4;

// Leaves take unset and answers at Run. A builder must then set one of them, because ReadOptions
// calls take on every option that does not answer at once.
Option Described(const char* name, const char* value, std::string help, std::string expects,
                 std::string fallback, const char* section) {
    Option option;
    option.name = name;
    option.value = value;
    option.help = std::move(help);
    option.expects = std::move(expects);
    option.fallback = std::move(fallback);
    option.section = section;
    return option;
}

// The pointer is into options itself, so it holds only while that vector is unchanged. An empty
// alias is passed over.
const Option* Find(const std::vector<Option>& options, const std::string& name) {
    auto found = std::find_if(options.begin(), options.end(), [&name](const Option& option) {
        return option.name == name || (!option.alias.empty() && option.alias == name);
    });
    return found == options.end() ? nullptr : &*found;
}

// Appends words to text, whose last line is filled up to column, starting a new line at
// that column where the line would grow past the width.
void AppendWrapped(const std::string& words, size_t column, std::string* text) {
    // Without a newline rfind gives npos, and adding 1 wraps it to 0, the start of the text.
    size_t lineStart = text->rfind('\n') + 1;
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) {
            end = words.size();
        }
        std::string word = words.substr(start, end - start);
        // The last line must already reach column when this is called; anything beyond it counts
        // as a word. A first word is therefore put down without a space or a break, even one too
        // long for the width.
        bool lineHasWord = text->size() - lineStart > column;
        if (lineHasWord && text->size() - lineStart + 1 + word.size() > kHelpWidth) {
            *text += "\n" + std::string(column, ' ');
            lineStart = text->size() - column;
        } else if (lineHasWord) {
            *text += " ";
        }
        *text += word;
        start = end + 1;
    }
}

}  // namespace

// The empty fallback keeps a default from being shown in the help.
Option CustomOption(const char* name, const char* value, std::string help, std::string expects,
                    const char* section, std::function<bool(const std::string&)> take) {
    Option option = Described(name, value, std::move(help), std::move(expects), "", section);
    option.take = std::move(take);
    return option;
}

// Accepts any text, the empty one included, so expects stays empty: no bad value can be reported.
Option TextOption(const char* name, const char* value, const std::string& help, std::string* target,
                  const char* section) {
    return CustomOption(name, value, help, "", section, [target](const std::string& text) {
        *target = text;
        return true;
    });
}

Option ListOption(const char* name, const char* value, const std::string& help,
                  std::vector<std::string>* targets, const char* section) {
    Option option =
        CustomOption(name, value, help, "", section, [targets](const std::string& text) {
            targets->push_back(text);
            return true;
        });
    // With this set, ReadOptions calls take once for each word, which is why take appends.
    option.many = true;
    return option;
}

Option FlagOption(const char* name, const std::string& help, bool* target, const char* section) {
    // The empty value name is what marks a flag: ReadOptions then takes no word after it and
    // refuses "--name=value".
    Option option = Described(name, "", help, "", "", section);
    option.take = [target](const std::string&) {
        *target = true;
        return true;
    };
    return option;
}

Option HelpOption() {
    Option option = Described("--help", "", "this text", "", "", kOptionsSection);
    option.alias = "-h";
    // No take is needed: ReadOptions returns this outcome before it would call one.
    option.answers = ParseOutcome::Help;
    return option;
}

Option VersionOption() {
    Option option =
        Described("--version", "", "the program's name and version", "", "", kOptionsSection);
    option.answers = ParseOutcome::Version;
    return option;
}

Option WholeNumberOption(const char* name, const char* value, int low, int high,
                         const std::string& help, int* target, const char* fallback,
                         const char* section) {
    // With value "N", low 1 and high 60 this is "N from 1 to 60", which ends the help and also
    // follows "expected" in the message for a bad value.
    std::string expects =
        std::string(value) + " from " + std::to_string(low) + " to " + std::to_string(high);
    Option option = Described(name, value, std::string(help) + ", " + expects, expects,
                              fallback ? fallback : std::to_string(*target), section);
    // The limits are copied in, the same two that went into the words above.
    option.take = [target, low, high](const std::string& text) {
        return ParseWholeNumber(text, low, high, target);
    };
    return option;
}

// Stores the name unchecked; its ending is not tested here.
Option PictureOption(std::string* path, const std::string& alsoTakes) {
    return TextOption(
        "-o", "OUT",
        "the picture, a " + EndingsInWords(OutputFamily::Picture) + " file" + alsoTakes, path);
}

Option PictureSizeOption(int* width, int* height, const char* note) {
    std::string expects = "WxH, at most " + std::to_string(kMaxPictureSide) + " a side";
    // Read when the option is built, so the defaults must be in *width and *height by then: 640
    // and 480 show as "640x480". The note must not be null, only empty.
    std::string fallback = std::to_string(*width) + "x" + std::to_string(*height);
    if (*note) {
        fallback += std::string(", ") + note;
    }
    Option option = Described(
        "--size", "WxH",
        "the picture's size in pixels, at most " + std::to_string(kMaxPictureSide) + " a side",
        expects, fallback, kOptionsSection);
    option.take = [width, height](const std::string& text) {
        return ParsePictureSize(text, width, height);
    };
    return option;
}

// Needs current to be an index within names. The vector is copied into take but its strings are
// not, so they must outlive the option.
Option ChoiceOfNames(const char* name, const char* value, const std::string& help,
                     const std::vector<const char*>& names, size_t current,
                     std::function<void(size_t)> choose) {
    std::string expects = SaidAsList({names.begin(), names.end()});
    Option option =
        Described(name, value, expects + ": " + help, expects, names[current], kOptionsSection);
    option.take = [names, choose](const std::string& text) {
        for (size_t i = 0; i < names.size(); ++i) {
            // The whole name must match, in the same case; an abbreviation is refused.
            if (text == names[i]) {
                choose(i);
                return true;
            }
        }
        return false;
    };
    return option;
}

// Expects operand to come in empty, since that is how it tells that none has been read. Values are
// stored as they are met, so after Usage the targets of earlier options are already changed.
ParseOutcome ReadOptions(int argc, const char* const* argv, const std::vector<Option>& options,
                         const char* operandName, std::string* operand, std::string* error) {
    // An option given again would silently replace the first, or add to its list.
    std::set<const Option*> given;
    // No step here: the body moves i past each word it uses, be it one, two or a whole list.
    for (int i = 0; i < argc;) {
        std::string word = argv[i++];
        // A lone "-" is an operand, not an option.
        if (word.size() < 2 || word[0] != '-') {
            if (!operand->empty()) {
                // A picture's name in an operand's place is the picture to write.
                *error = std::string("more than one ") + operandName +
                         (OutputKindOf(word, OutputFamily::Picture)
                              ? ": for the picture, give -o " + word
                              : "");
                return ParseOutcome::Usage;
            }
            *operand = word;
            continue;
        }
        // "--name=value"; a short option's value is always the next word.
        size_t equals = word.compare(0, 2, "--") == 0 ? word.find('=') : std::string::npos;
        // "--size=640x480" gives "--size". With equals at npos the whole word is the name, so
        // "-o=x" is looked up as it stands and is unknown.
        std::string name = word.substr(0, equals);
        const Option* option = Find(options, name);
        if (!option) {
            *error = "unknown option " + name;
            return ParseOutcome::Usage;
        }
        // Keyed by the option, not the word, so a name and its alias count as the same one.
        if (option->answers == ParseOutcome::Run && !given.insert(option).second) {
            *error = name + " is given more than once";
            return ParseOutcome::Usage;
        }
        std::string value;
        // "--size=" passes an empty value on to take, which decides on it.
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (!option->value.empty() && i < argc) {
            // Taken whatever it begins with, so a negative number can be a value.
            value = argv[i++];
        } else if (!option->value.empty()) {
            *error = name + " needs a value";
            return ParseOutcome::Usage;
        }
        if (option->value.empty() && equals != std::string::npos) {
            *error = name + " takes no value";
            return ParseOutcome::Usage;
        }
        // Words after this one are not read, so a mistake there goes unreported, while one before
        // it has already ended the call.
        if (option->answers != ParseOutcome::Run) {
            return option->answers;
        }
        // The words after a list option, up to the next option, are its values too.
        for (bool more = true; more;) {
            if (!option->take(value)) {
                *error = "bad value for " + name + ": \"" + value + "\"";
                if (!option->expects.empty()) {
                    *error += ", expected " + option->expects;
                }
                return ParseOutcome::Usage;
            }
            // For a list option "--names a b -o x", take gets "a", then "b", and "-o" ends the
            // list. A plain word following the list joins it, so an operand has to stand before
            // the option or after a later one.
            more = option->many && i < argc && argv[i][0] != '-';
            if (more) {
                value = argv[i++];
            }
        }
    }
    return ParseOutcome::Run;
}

std::string OptionHelp(const std::vector<Option>& options, const std::string& section) {
    std::string text;
    for (const Option& option : options) {
        if (option.section != section) {
            continue;
        }
        // Up to 18 columns leave room for the two spaces: "    --size WxH" fills 14 and is padded
        // with 6.
        std::string line = std::string(kHelpIndent, ' ') +
                           (option.alias.empty() ? "" : option.alias + ", ") + option.name;
        if (!option.value.empty()) {
            line += " " + option.value;
        }
        // A long option takes a line of its own: two spaces at least part an option from
        // its help, as the manual page reads them.
        line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                               : "\n" + std::string(kHelpColumn, ' ');
        std::string help = option.help;
        if (!option.fallback.empty()) {
            help += " (" + option.fallback + ")";
        }
        text += line;
        // Either way the last line now ends exactly at kHelpColumn, as AppendWrapped needs.
        AppendWrapped(help, kHelpColumn, &text);
        text += "\n";
    }
    return text;
}

namespace {

// A form's words as it may be broken between them: never within brackets.
std::vector<std::string> FormWords(const std::string& form) {
    // Starting with one empty word keeps back() valid from the first character on.
    std::vector<std::string> words(1);
    int depth = 0;
    for (char c : form) {
        if (c == ' ' && depth == 0) {
            // A run of spaces, or one at the start, makes no empty words. "prog [--size WxH] FILE"
            // gives "prog", "[--size WxH]" and "FILE".
            if (!words.back().empty()) {
                words.emplace_back();
            }
            continue;
        }
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        words.back() += c;
    }
    // Left by a trailing space or an empty form.
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

}  // namespace

std::string SynopsisOf(const std::string& usage) {
    const std::string first = "usage: ";
    // The forms, each with its continuations joined, and the note.
    std::vector<std::string> forms;
    std::string note, line;
    std::istringstream lines(usage);
    while (std::getline(lines, line)) {
        bool opens = line.compare(0, first.size(), first) == 0;
        // The column where the line's text begins, which tells below what kind of line it is.
        size_t at = opens ? first.size() : line.find_first_not_of(' ');
        if (at == std::string::npos) {
            continue;
        }
        if (line[at] == '(') {
            note = line.substr(at);
        } else if (opens || at == first.size() || forms.empty()) {
            forms.push_back(line.substr(at));
        } else {
            forms.back() += " " + line.substr(at);
        }
    }
    std::string synopsis;
    for (const std::string& form : forms) {
        std::string row = std::string(kHelpIndent, ' ');
        for (const std::string& word : FormWords(form)) {
            // Only a form's first word finds the row at the bare indent; it is never moved to a
            // new row, which would leave an empty one behind.
            bool starts = row.size() == kHelpIndent;
            if (!starts && row.size() + 1 + word.size() > kHelpWidth) {
                synopsis += row + "\n";
                // A form goes on at twice the indent, as manual pages lay out theirs.
                row = std::string(2 * kHelpIndent, ' ') + word;
            } else {
                row += (starts ? "" : " ") + word;
            }
        }
        synopsis += row + "\n";
    }
    // The note is not wrapped: it keeps the length it has in the usage.
    return note.empty() ? synopsis : synopsis + "\n" + std::string(kHelpIndent, ' ') + note + "\n";
}

std::string FilledHelp(const std::string& prose) {
    std::string text, words;
    auto endParagraph = [&] {
        if (!words.empty()) {
            // Earlier text already ends its line, so one more newline makes the blank line. The
            // indent comes first because AppendWrapped counts on the line reaching its column.
            text += (text.empty() ? "" : "\n") + std::string(kHelpIndent, ' ');
            AppendWrapped(words, kHelpIndent, &text);
            text += "\n";
            // Emptied so that several blank lines in a row, or the call after the loop, add no
            // further paragraph.
            words.clear();
        }
    };
    size_t start = 0;
    while (start <= prose.size()) {
        // The last line may lack a newline: npos is cut to the prose's end, and start then passes
        // the size, which ends the loop.
        size_t end = std::min(prose.find('\n', start), prose.size());
        std::string line = prose.substr(start, end - start);
        size_t first = line.find_first_not_of(' ');
        // A line of spaces alone also parts paragraphs.
        if (first == std::string::npos) {
            endParagraph();
        } else {
            words += (words.empty() ? "" : " ") + line.substr(first);
        }
        start = end + 1;
    }
    // Writes the last paragraph when no blank line or final newline closed it.
    endParagraph();
    return text;
}
