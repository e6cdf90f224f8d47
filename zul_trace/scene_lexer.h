// The tokens of a ray file, read one after another from its text: what the scene reader is
// built on. A token that is not there throws a ParseFailure with its place.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "zul_trace/scene.h"

struct ParseFailure {
    size_t at;
    std::string what;
};

class SceneLexer {
  public:
    explicit SceneLexer(const std::string& text) : text(text) {}

    // The longest number read: far more digits than a double holds, and a bound on the
    // work a run of digits can ask for.
    static constexpr size_t kLongestNumber = 400;
    // How much of a token a message quotes.
    static constexpr size_t kLongestShown = 40;
    // token as a message quotes it: past its first kLongestShown characters, "…".
    static std::string Shown(const std::string& token);

    // The line and column, from 1, of a place in the text.
    std::pair<int, int> LineAndColumn(size_t at) const;

  protected:
    [[noreturn]] void Fail(const std::string& what) const { throw ParseFailure{pos, what}; }
    [[noreturn]] void FailAt(size_t at, const std::string& what) const {
        throw ParseFailure{at, what};
    }

    void SkipSpace();
    bool AtEnd();
    // Whether white space stands right where the reading is.
    bool SpaceFollows() const;
    bool Accept(char c);
    void Expect(char c, const std::string& context);
    std::string Word(const std::string& expected);
    double Number(const std::string& what);
    int Index();
    Vec3 Triple(const std::string& what);

    const std::string& text;
    size_t pos = 0;
};
