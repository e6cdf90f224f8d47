// Per-test paths, whole-file reads, and ray files split into blocks with their transforms.
#include "tests/test_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Where the folders of the tests' files are made: TEST_TMPDIR, TMPDIR or /tmp, or the
// folder a test asked for.
std::string& BaseFolder() {
    static std::string base = [] {
        for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
            if (const char* folder = std::getenv(name); folder && *folder) {
                return std::string(folder) + "/";
            }
        }
        return std::string("/tmp/");
    }();
    return base;
}

// The folder of this run's files, made in the base at the first test that asks for one,
// ending in a slash; empty until then.
std::string& RunFolder() {
    static std::string folder;
    return folder;
}

// Empties the run's folder as each test ends, however the test went, unless KEEP_TEST_FILES
// asks for its files to stay for a look at a failure: a day of runs does not fill the disk.
class FolderEmptier : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        if (!RunFolder().empty() && !std::getenv("KEEP_TEST_FILES")) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(RunFolder(), ignored)) {
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
    }
};

const bool emptierAdded = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FolderEmptier);
    return true;
}();

// The process that made the run's folder, which alone removes it as it exits (a death test's
// child, which exits from within a test, makes a folder of its own).
pid_t folderMaker = 0;

void RemoveRunFolder() {
    if (getpid() != folderMaker || RunFolder().empty()) {
        return;
    }
    if (std::getenv("KEEP_TEST_FILES")) {
        std::fprintf(stderr, "the tests' files are kept in %s\n", RunFolder().c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(RunFolder(), ignored);
}

}  // namespace

void UseTestFolder(const std::string& folder) {
    if (folder != BaseFolder()) {
        std::error_code ignored;
        std::filesystem::remove_all(RunFolder(), ignored);
        RunFolder().clear();
        BaseFolder() = folder;
    }
}

std::string TestFilePath(const std::string& name) {
    std::string& folder = RunFolder();
    if (folder.empty()) {
        std::string pattern = BaseFolder() + "zarvek-test-XXXXXX";
        EXPECT_TRUE(mkdtemp(pattern.data())) << "cannot make a folder in " << BaseFolder();
        chmod(pattern.c_str(), 0755);  // for the tests that run a program as another user
        folder = pattern + "/";
        if (folderMaker != getpid()) {
            folderMaker = getpid();
            std::atexit(RemoveRunFolder);
        }
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in their names.
    std::string own = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(own.begin(), own.end(), '/', '.');
    return folder + own + "." + name;
}

std::vector<std::pair<std::string, long long>> FolderListing(const std::string& folder) {
    std::vector<std::pair<std::string, long long>> listing;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            struct stat info;
            // stat follows links, and an entry that it cannot look up, such as a broken link, is
            // left out. A folder that cannot be opened gives an empty list.
            if (name != "." && name != ".." && stat((folder + "/" + name).c_str(), &info) == 0) {
                listing.emplace_back(name, info.st_size);
            }
        }
        closedir(dir);
    }
    // readdir promises no order; sorting by name lets two listings be compared directly.
    std::sort(listing.begin(), listing.end());
    return listing;
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Starts from the highest byte and shifts it up as the others join: 3a 00 00 00 gives 58. The
    // four bytes from at on must exist.
    for (int k = 3; k >= 0; --k) {
        value = value << 8 | uint8_t(bytes[at + k]);
    }
    return value;
}

std::string ReadWholeFile(const std::string& path) {
    // A file that cannot be opened gives "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string CommandIn(const std::string& path, const std::string& start) {
    std::istringstream text(ReadWholeFile(path));
    std::string command;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(start, 0) == 0 || (!command.empty() && command.back() == '\\')) {
            if (!command.empty()) {
                command.pop_back();  // the line goes on after the backslash
            }
            command += line;
        } else if (!command.empty()) {
            break;
        }
    }
    return command;
}

std::string BlockIn(const std::string& path, const std::string& firstLine) {
    const std::string indent = "    ";
    std::istringstream text(ReadWholeFile(path));
    std::string block;
    bool in = false;
    for (std::string line; std::getline(text, line);) {
        if (line == indent + firstLine) {
            in = true;
        } else if (in && line.rfind(indent, 0) != 0) {
            break;
        }
        if (in) {
            block += line.substr(indent.size()) + "\n";
        }
    }
    return block;
}

namespace {

// The parts of an arm in drawing order: five, then five joints and bones for each finger.
std::vector<std::string> ArmParts() {
    // These 5 names and 5 for each of the five fingers make 30, the length of an arm's run of
    // blocks in RayPartName.
    std::vector<std::string> parts = {"shoulder", "upper arm", "elbow", "forearm", "palm"};
    for (const char* finger :
         {"first finger", "second finger", "third finger", "fourth finger", "thumb"}) {
        for (const char* piece : {"knuckle", "first bone", "middle joint", "second bone", "tip"}) {
            parts.push_back(std::string(finger) + "'s " + piece);
        }
    }
    return parts;
}

std::string KindOf(const std::string& opening) {
    // If several kinds appear in the line, the first in this list wins, not the first in the text.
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
        // Where no number starts, the scan moves on by one character. A number too large for a
        // double, such as 1e999, is read as infinity and refused.
        if (end != at) {
            if (!std::isfinite(value)) {
                return false;
            }
            at = end;
        } else {
            ++at;
        }
    }
    // The letters nan or inf anywhere in the text make it fail, even inside a longer word.
    return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

}  // namespace

RayScene ParseRayScene(const std::string& text) {
    RayScene scene;
    size_t first = text.find("transform(");
    // With no transform at all, first is npos, so the whole text becomes the preamble and there
    // are no blocks.
    scene.preamble = text.substr(0, first);
    for (size_t at = first; at != std::string::npos;) {
        size_t next = text.find("transform(", at + 1);
        RayBlock block;
        block.text = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::istringstream lines(block.text);
        std::string line;
        std::getline(lines, line);
        // The reads follow the layout of a block: the opening line, four rows of the matrix, then
        // the line that names the object. Skipping one would shift all that follow.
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

std::string RayPartName(int block, size_t blocks) {
    // The ranges below hold only for a scene of 169 blocks; with another count a block is just
    // given its number.
    if (blocks != 169) {
        return "block " + std::to_string(block);
    }
    static const std::vector<std::string> arm = ArmParts();
    auto strip = [](int k) { return "body strip " + std::to_string(k); };
    if (block == 0)
        return "floor";
    if (block == 1)
        return "tip";
    // The strips are drawn in three runs but numbered as one: blocks 2 to 67 are strips 1 to 66,
    // blocks 128 to 157 are 67 to 96, and blocks 162 to 166 are 97 to 101.
    if (block < 68)
        return strip(block - 1);
    if (block < 98)
        return "right arm's " + arm[block - 68];
    if (block < 128)
        return "left arm's " + arm[block - 98];
    if (block < 158)
        return strip(block - 61);
    if (block < 162) {
        const char* names[] = {"left eye's white", "left eye's pupil", "right eye's white",
                               "right eye's pupil"};
        return names[block - 158];
    }
    if (block < 167)
        return strip(block - 65);
    return block == 167 ? "band" : "eraser";
}
