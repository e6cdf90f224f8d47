// JSON text: separators, indentation, escapes and the shortest exact numbers.
#include "cli/json_text.h"

#include <charconv>
#include <cstdio>

JsonText& JsonText::Open(char bracket) {
    Element();
    text += bracket;
    // Pushed after Element, so the comma and indent before the bracket belong to the level around
    // it.
    levels.push_back({bracket == '{' ? '}' : ']', true});
    return *this;
}

JsonText& JsonText::Close() {
    Level level = levels.back();
    // Popped before NewLine, so the closing bracket is indented as the enclosing level is; needs a
    // level still open.
    levels.pop_back();
    if (!level.empty) {
        NewLine();
    }
    text += level.closing;
    return *this;
}

JsonText& JsonText::Key(const char* key) {
    Element();
    Quoted(key);
    text += pretty ? ": " : ":";
    afterKey = true;
    return *this;
}

JsonText& JsonText::Number(double value) {
    Element();
    char digits[32];
    // The shortest form of a double takes at most 24 characters, and to_chars ends it with no
    // zero, so its end pointer bounds the append.
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return *this;
}

JsonText& JsonText::Whole(size_t value) {
    Element();
    text += std::to_string(value);
    return *this;
}

JsonText& JsonText::True() {
    Element();
    text += "true";
    return *this;
}

JsonText& JsonText::String(const std::string& value) {
    Element();
    Quoted(value);
    return *this;
}

JsonText& JsonText::Raw(const std::string& value) {
    afterKey = false;
    text += value;
    return *this;
}

void JsonText::Element() {
    // Key already wrote this member's comma and new line, so its value follows directly.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (levels.empty()) {
        return;
    }
    if (!levels.back().empty) {
        text += ',';
    }
    levels.back().empty = false;
    NewLine();
}

void JsonText::NewLine() {
    if (pretty) {
        text += '\n';
        text.append(2 * levels.size(), ' ');
    }
}

void JsonText::Quoted(const std::string& value) {
    text += '"';
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
    text += '"';
}
