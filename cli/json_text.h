// JSON text made as it is written, for the files the programs write: members and elements
// separated, strings escaped, numbers as short as reads back exactly.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A JSON text, indented two spaces a level when pretty.
class JsonText {
  public:
    explicit JsonText(bool pretty) : pretty(pretty) {}

    // An object ('{') or an array ('['), which Close ends.
    JsonText& Open(char bracket);
    JsonText& Close();
    JsonText& Key(const char* key);
    JsonText& Number(double value);
    JsonText& Whole(size_t value);
    JsonText& True();
    JsonText& String(const std::string& value);
    // An array of numbers: of a braced list, or of any container of them.
    template <typename Values>
    JsonText& Numbers(const Values& values) {
        Open('[');
        for (double value : values) {
            Number(value);
        }
        return Close();
    }
    JsonText& Numbers(std::initializer_list<double> values) {
        return Numbers<std::initializer_list<double>>(values);
    }
    // Text written as it stands: the start of a value after its key, or what goes on with one
    // begun so.
    JsonText& Raw(const std::string& value);
    // The text so far, which then starts again empty.
    std::string Take() { return std::move(text); }

  private:
    struct Level {
        char closing;
        bool empty;
    };

    // What comes before a member or element: a comma after another, and a new line.
    void Element();
    void NewLine();
    void Quoted(const std::string& value);

    bool pretty;
    bool afterKey = false;
    std::vector<Level> levels;
    std::string text;
};
