// The tokens of a ray file: white space, punctuation, words and numbers, each read where
// the reading stands, with the place of anything missing.
#include "zul_trace/scene_lexer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Reads a ray file's tokens one at a time, moving pos along text. The token readers skip white
// space first, so it may stand before any token, and SpaceFollows alone looks at it without
// moving. Accept tests for a character and Expect insists on one; Triple is built from Expect and
// Number, and Index from Number. What does not fit is reported through Fail or FailAt.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordChar(char c, bool first) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (!first && c >= '0' && c <= '9');
}

// Gathers loosely and leaves the grammar to strtod: "1-2" is taken whole and then refused, because
// strtod stops at the minus. Other letters end the token, so "inf" and "nan" never reach strtod.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

std::string Quoted(char c) {
    return std::string("'") + c + "'";
}

}  // namespace

void SceneLexer::SkipSpace() {
    while (pos < text.size() && IsSpace(text[pos])) {
        ++pos;
    }
}

bool SceneLexer::AtEnd() {
    SkipSpace();
    return pos >= text.size();
}

bool SceneLexer::SpaceFollows() const {
    return pos < text.size() && IsSpace(text[pos]);
}

// When c is not there, the white space before it stays skipped but nothing else is consumed.
bool SceneLexer::Accept(char c) {
    SkipSpace();
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

void SceneLexer::Expect(char c, const std::string& context) {
    if (!Accept(c)) {
        Fail("expected " + Quoted(c) + " " + context);
    }
}

std::string SceneLexer::Word(const std::string& expected) {
    SkipSpace();
    size_t start = pos;
    while (pos < text.size() && IsWordChar(text[pos], pos == start)) {
        ++pos;
    }
    if (pos == start) {
        Fail("expected " + expected);
    }
    // No word of the format is so long: what is kept is enough to say what stood there.
    return text.substr(start, std::min(pos - start, kLongestShown + 1));
}

// Word keeps one character beyond kLongestShown, which is how an overlong word is recognised here
// and gets its ellipsis.
std::string SceneLexer::Shown(const std::string& token) {
    return token.size() > kLongestShown ? token.substr(0, kLongestShown) + "…" : token;
}

double SceneLexer::Number(const std::string& what) {
    SkipSpace();
    size_t start = pos, end = pos;
    while (end < text.size() && IsNumberChar(text[end])) {
        ++end;
    }
    if (end - start > kLongestNumber) {
        Fail("expected a number of at most " + std::to_string(kLongestNumber) + " characters for " +
             what);
    }
    std::string token = text.substr(start, end - start);
    char* stop = nullptr;
    errno = 0;
    double value = token.empty() ? 0 : std::strtod(token.c_str(), &stop);
    // The empty token is tested first, as strtod has not run then and stop is still null.
    if (token.empty() || *stop != '\0') {
        Fail("expected a number for " + what);
    }
    // Catches a well-formed number too large for a double, such as 1e999.
    if (!std::isfinite(value)) {
        Fail("expected a finite number for " + what);
    }
    pos = end;
    return value;
}

int SceneLexer::Index() {
    SkipSpace();
    // Number moves pos past the token, so its start is kept for the failure's place.
    size_t at = pos;
    double value = Number("a point index");
    // The range is checked before the conversion to int, which is undefined for values that do not
    // fit. The test is on the value, not the spelling: 1e2 is index 100, while 2.5 is refused.
    if (!(value >= 0 && value <= 2147483647.0 && value == std::floor(value))) {
        FailAt(at, "expected a point index, a whole number from 0");
    }
    return int(value);
}

Vec3 SceneLexer::Triple(const std::string& what) {
    Expect('(', "to open " + what);
    Vec3 v;
    v.x = Number(what);
    Expect(',', "between the numbers of " + what);
    v.y = Number(what);
    Expect(',', "between the numbers of " + what);
    v.z = Number(what);
    Expect(')', "to close " + what);
    return v;
}

std::pair<int, int> SceneLexer::LineAndColumn(size_t at) const {
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, int(at - lineStart) + 1};
}
