// Per-test paths, whole-file reads, and ray files split into blocks with their transforms.
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string TestFilePath(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in their names.
    std::string own = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(own.begin(), own.end(), '/', '.');
    return testing::TempDir() + own + "." + name;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

std::string KindOf(const std::string& opening) {
    for (const char* kind : {"sphere", "box", "cone", "polymesh"}) {
        if (opening.find(kind) != std::string::npos) {
            return kind;
        }
    }
    return "unknown";
}

bool NumbersAreFinite(const std::string& text) {
    const char* at = text.c_str();
    while (*at) {
        char* end;
        double value = std::strtod(at, &end);
        if (end != at) {
            if (!std::isfinite(value)) {
                return false;
            }
            at = end;
        } else {
            ++at;
        }
    }
    return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

}  // namespace

RayScene ParseRayScene(const std::string& text) {
    RayScene scene;
    size_t first = text.find("transform(");
    scene.preamble = text.substr(0, first);
    for (size_t at = first; at != std::string::npos;) {
        size_t next = text.find("transform(", at + 1);
        RayBlock block;
        block.text = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::istringstream lines(block.text);
        std::string line;
        std::getline(lines, line);
        for (auto& row : block.transform) {
            std::getline(lines, line);
            std::sscanf(line.c_str(), " (%lf,%lf,%lf,%lf),", &row[0], &row[1], &row[2], &row[3]);
        }
        std::getline(lines, line);
        block.kind = KindOf(line);
        scene.allFinite = scene.allFinite && NumbersAreFinite(block.text);
        scene.blocks.push_back(block);
        at = next;
    }
    return scene;
}
