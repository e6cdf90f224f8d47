// Position files: the text we write, the reading rules for any spacing, order and error,
// and a save and load through the real application that restores camera and controls.
#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "drawing/draw_settings.h"
#include "files/bitmap_file.h"
#include "files/position_file.h"
#include "model/pencil_main.h"
#include "model/pencil_view.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "tests/figure_fixture.h"
#include "tests/test_files.h"

namespace {

// Checks position files at two levels. The text tests call WritePositions and ReadPositions
// directly: Written sends a camera and values through a file and hands back its text, while
// ReadText feeds a string to the reader and returns the result beside the camera and controls it
// filled in. The tests on PositionCommandsTest go through the running application instead, saving
// and loading by path and then comparing the sliders, the view's camera, the error text or
// exported pictures. They share the pattern of moving the figure, drawing, saving or loading, and
// drawing again, because a pose set by Animation1 must be settled before values are compared.
std::string Written(const CameraPlacement& camera, const std::vector<double>& values) {
    std::string path = TestFilePath("written.pos");
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_TRUE(WritePositions(file, camera, values));
    // Closing flushes stdio's buffer; read back before this, the file could still be empty or cut
    // short.
    std::fclose(file);
    return ReadWholeFile(path);
}

struct Read {
    bool ok;
    CameraPlacement camera;
    // One slot per control, indexed by control number. A slot without a value means the text gave
    // none, which differs from a value of 0; after a failed read the whole vector is empty.
    std::vector<std::optional<float>> controls;
};

Read ReadText(const std::string& text, int count = 31) {
    std::istringstream in(text);
    Read read{};
    // Marks every camera field with -99 so that a failed read can be shown to leave the caller's
    // camera alone. The order is elevation, azimuth, dolly, twist, target, the same as in the
    // text.
    read.camera = {-99, -99, -99, -99, {-99, -99, -99}};
    read.ok = ReadPositions(in, count, &read.camera, &read.controls);
    return read;
}

TEST(PositionFile, WritesTheCameraLineThenOneLinePerControl) {
    CameraPlacement camera = {0.2f, 3.1415927f, -20, 0, {0, 0, 0}};
    std::vector<double> values(31, 0.5);
    // Shows that values are written from the double. Floats near 84 lie about 0.0000076 apart, so
    // going through a float would give 84.000000.
    values[7] = 84.000001;
    values[30] = -1.25;
    std::string text = Written(camera, values);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "0.200000 3.141593 -20.000000 0.000000 0.000000 0.000000 0.000000");
    // Starts at 1 for the camera line already taken, so the control's index is count - 1 and the
    // total ends at 1 + 31 = 32.
    int count = 1;
    while (std::getline(lines, line)) {
        int index = count - 1;
        std::string value = index == 7 ? "84.000001" : index == 30 ? "-1.250000" : "0.500000";
        EXPECT_EQ(line, std::to_string(index) + " " + value);
        ++count;
    }
    EXPECT_EQ(count, 32);
    // Checked apart from the loop, since getline accepts a last line with or without its newline.
    EXPECT_EQ(text.back(), '\n');
}

TEST(PositionFile, WriteToAFullDiskFails) {
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer each write reaches the device at once and fails inside WritePositions. With
    // one, the short text could wait in memory and the error would show only at a flush.
    std::setvbuf(full, nullptr, _IONBF, 0);
    CameraPlacement camera;
    EXPECT_FALSE(WritePositions(full, camera, std::vector<double>(31, 1)));
    std::fclose(full);
}

TEST(PositionFile, AnySpacingReadsAlike) {
    // Line breaks carry no meaning: the first seven numbers are the camera and the rest are pairs
    // of index and value. The third text splits the camera over several lines and puts index 0 and
    // its 1.5 on different ones.
    const char* texts[] = {
        "0.2 3.14 -20 0 1 2 3\n0 1.5\n2 -4\n",
        "0.2 3.14 -20 0 1 2 3 0 1.5 2 -4",
        "  0.2\t3.14\n\n-20\n0 1 2\n3\r\n0\r\n1.5 2\t\t-4   \n\n",
    };
    for (const char* text : texts) {
        Read read = ReadText(text);
        ASSERT_TRUE(read.ok) << text;
        EXPECT_FLOAT_EQ(read.camera.elevation, 0.2f);
        EXPECT_FLOAT_EQ(read.camera.azimuth, 3.14f);
        EXPECT_FLOAT_EQ(read.camera.dolly, -20);
        EXPECT_EQ(read.camera.twist, 0);
        EXPECT_EQ(read.camera.target, Vector3(1, 2, 3));
        EXPECT_EQ(read.controls[0], 1.5f);
        EXPECT_EQ(read.controls[2], -4.0f);
        EXPECT_FALSE(read.controls[1].has_value());
    }
}

// Once the camera is read, the result is true whatever follows; a bad index or value just stops
// the reading there, and the pairs before it are kept. So "2 2" after a bad pair must not arrive.
TEST(PositionFile, ReadingRules) {
    const std::string camera = "0 0 -20 0 0 0 0\n";
    // The large indices are picked by where they would land if cut down: 4294967296 is 2^32 and
    // becomes 0 in 32 bits, and -18446744073709551586 becomes 30 in unsigned 64 bits, both real
    // controls. "4.5 1" splits into index 4 and value .5, and the 1 left over is an index without
    // a value. 1.4e-45 and 1e-40 are subnormal floats, which strtof may report as a range error
    // although they can be held.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        {"camera line only", camera, {}},
        {"repeated index: the last wins", camera + "3 1\n3 2\n", {{3, 2}}},
        {"any order", camera + "5 1\n0 2\n", {{0, 2}, {5, 1}}},
        {"index 31 ends the reading", camera + "1 1\n31 5\n2 2\n", {{1, 1}}},
        {"negative index ends the reading", camera + "1 1\n-1 5\n2 2\n", {{1, 1}}},
        {"an index past 32 bits ends the reading", camera + "1 1\n4294967296 5\n2 2\n", {{1, 1}}},
        {"an index past 64 bits ends the reading",
         camera + "1 1\n18446744073709551616 5\n",
         {{1, 1}}},
        {"text ends the reading", camera + "1 1\nlater 2 2\n", {{1, 1}}},
        {"a lone index at the end", camera + "1 1\n2\n", {{1, 1}}},
        {"out-of-range values are kept", camera + "5 1000\n30 -7\n", {{5, 1000}, {30, -7}}},
        {"index with a fraction", camera + "4.5 1\n", {{4, 0.5f}}},
        {"a minus sign ends the reading whatever the size",
         camera + "1 1\n-18446744073709551586 5\n2 2\n",
         {{1, 1}}},
        {"minus zero ends the reading", camera + "1 1\n-0 5\n", {{1, 1}}},
        {"a plus sign is read", camera + "+7 -0\n", {{7, -0.0f}}},
        {"nan ends the reading and keeps what came before",
         camera + "3 12.5\n4 nan\n5 1\n",
         {{3, 12.5f}}},
        {"infinity ends the reading", camera + "1 1\n2 -inf\n3 3\n", {{1, 1}}},
        {"a value beyond a float ends the reading", camera + "1 1\n2 1e39\n3 3\n", {{1, 1}}},
        {"a value below a float's range ends the reading", camera + "1 1\n2 -3.5e38\n", {{1, 1}}},
        {"the smallest floats are read",
         camera + "2 1.4e-45\n6 1e-40\n",
         {{2, 1.4e-45f}, {6, 1e-40f}}},
    };
    for (const Case& c : cases) {
        Read read = ReadText(c.text);
        ASSERT_TRUE(read.ok) << c.name;
        // The vector has a slot for every control even when the text names none, so "camera line
        // only" still gives 31 empty slots.
        ASSERT_EQ(read.controls.size(), 31u);
        // Comparing whole vectors also catches a value that lands on a control the case doesn't
        // list.
        std::vector<std::optional<float>> expected(31);
        for (auto [index, value] : c.expected) {
            expected[index] = value;
        }
        EXPECT_EQ(read.controls, expected) << c.name;
    }
}

// The camera is all or nothing. In "0 0 -20 0 0 0 1e999" six good numbers come before the bad one,
// so filling the caller's camera number by number would already have overwritten the -99 marks.
// 4e38 fits a double but not a float, whose largest value is about 3.4e38, and fails as well.
TEST(PositionFile, UnreadableFilesChangeNothing) {
    const char* texts[] = {
        "",
        "hello",
        "0 0 -20 0 0 0\n",
        "0 0 nan 0 0 0 0\n",
        "0 inf -20 0 0 0 0\n",
        "0 0 -20 0 0 0 1e999\n",
        "0 0 -20 0 0 0 4e38\n",
        "\x01\x02\xff\xfe binary",
    };
    for (const char* text : texts) {
        Read read = ReadText(text);
        EXPECT_FALSE(read.ok) << text;
        EXPECT_EQ(read.camera.elevation, -99.0f) << "camera untouched for " << text;
        EXPECT_EQ(read.camera.target, Vector3(-99, -99, -99)) << "camera untouched for " << text;
        EXPECT_TRUE(read.controls.empty());
    }
}

class PositionCommandsTest : public FigureTest {
  protected:
    // Draws once before each test, so that saves and loads start from a figure that has been on
    // screen.
    void SetUp() override {
        FigureTest::SetUp();
        ShowAndDraw();
    }
};

TEST_F(PositionCommandsTest, TheCannedPoseSavesAsEveryFileSavedFromItHoldsIt) {
    // The start-up pose, and "Animation1" at each end of its slider: each value as the
    // modeler's position files have always held it, single-precision digits and all.
    for (const auto& [name, animation] :
         {std::pair{"start-up.pos", -1.0}, std::pair{"animation-0.pos", 0.0},
          std::pair{"animation-90.pos", 90.0}}) {
        // A negative value stands for "leave the slider alone". The start-up entry has to come
        // first, because the entries share one application and the later ones move Animation1.
        if (animation >= 0) {
            app->SetSliderValue(Animation1, animation);
        }
        // The draw stands between moving the slider and saving, so that the file holds the pose
        // belonging to the slider's new value.
        Draw();
        std::string path = TestFilePath(name);
        ui->SavePositionsTo(path.c_str());
        EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(std::string(GOLDEN_FOLDER) + "/" + name))
            << name;
    }
}

TEST_F(PositionCommandsTest, SavedPoseLoadsBackWhateverAnimation1HeldBefore) {
    // A pose changed after moving "Animation1", from a turned camera.
    app->SetSliderValue(Animation1, 33.3);
    Draw();
    // Set after the draw, so that posing from Animation1 at 33.3 can't replace these two values.
    app->SetSliderValue(RElbow, 101.25);
    app->SetSliderValue(CurveTopX, -0.37);
    OrbitCamera& camera = *view->camera;
    camera.AssignElevation(-0.5f);
    camera.AssignAzimuth(1.25f);
    camera.AssignDolly(-12.5f);
    camera.AssignTwist(0.75f);
    camera.AssignTarget({0.5f, -1, 2});
    Draw();
    std::string path = TestFilePath("pose.pos");
    ui->SavePositionsTo(path.c_str());
    std::vector<double> saved = Controls();

    // Moves both pose and camera away from what was saved; otherwise a load that did nothing could
    // pass.
    app->SetSliderValue(Animation1, 80);
    Draw();
    camera.AssignDolly(-30);
    ASSERT_TRUE(ui->LoadPositionsFrom(path.c_str()));
    // The load puts Animation1 back to 33.3, which must not count as moving it. If this draw posed
    // the figure from it, the saved elbow and curve values would be lost.
    Draw();
    std::vector<double> loaded = Controls();
    for (size_t i = 0; i < saved.size(); ++i) {
        // Each control as the file writes it, to six decimals, and as read, in single precision.
        char written[64];
        // Follows a value through the file: 33.3 is written as "33.300000", read as the float
        // 33.29999924 and held in the slider as that float widened to a double. Comparing with
        // saved[i] itself would fail for values a float can't hold exactly.
        std::snprintf(written, sizeof written, "%f", saved[i]);
        EXPECT_EQ(loaded[i], double(std::strtof(written, nullptr))) << "control " << i;
    }
    // The assigned -0.5 comes back as the same angle one full turn on: 6.283185 - 0.5 = 5.783185.
    // The other camera values return as they were assigned.
    EXPECT_FLOAT_EQ(camera.Elevation(), 5.783185f);
    EXPECT_FLOAT_EQ(camera.Azimuth(), 1.25f);
    EXPECT_FLOAT_EQ(camera.Dolly(), -12.5f);
    EXPECT_FLOAT_EQ(camera.Twist(), 0.75f);
    EXPECT_EQ(camera.Target(), Vector3(0.5f, -1, 2));

    // The loaded pose holds just until Animation1 is moved; from then on the slider drives the
    // elbow again.
    app->SetSliderValue(Animation1, 10);
    Draw();
    EXPECT_NE(app->SliderValue(RElbow), loaded[RElbow]) << "moving Animation1 poses again";
}

// A value goes through single precision on its way in: "33.3" loads as 33.299999237..., and
// that is what the next save writes.
TEST_F(PositionCommandsTest, AValueLoadsInSinglePrecision) {
    std::string path = TestFilePath("single.pos");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // load opens the file.
    std::ofstream(path) << "0.2 3.1415927 -20 0 0 0 0\n9 33.3\n";
    ASSERT_TRUE(ui->LoadPositionsFrom(path.c_str()));
    EXPECT_EQ(app->SliderValue(RShoulderRotate), double(33.3f));
    ui->SavePositionsTo(path.c_str());
    std::istringstream lines(ReadWholeFile(path));
    std::string line;
    // Reads the camera line and then the lines of controls 0 to 9, eleven in all, leaving control
    // 9's line in the string.
    for (int i = 0; i <= RShoulderRotate + 1; ++i) {
        std::getline(lines, line);
    }
    EXPECT_EQ(line, "9 33.299999");
}

TEST_F(PositionCommandsTest, UnreadableFileLeavesEverythingAndSaysSo) {
    std::vector<double> before = Controls();
    float dolly = view->camera->Dolly();
    auto file = [](const std::string& name, const std::string& text) {
        std::string path = TestFilePath(name);
        std::ofstream(path) << text;
        return path;
    };
    // A named pipe with no writer would hold the program until one came.
    std::string pipe = TestFilePath("pipe.pos");
    // mkfifo fails if the path exists, as it would after an earlier run in the same folder.
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Each says why: where the camera failed, the system's reason, what is no file.
    const std::pair<std::string, std::string> cases[] = {
        {file("bad.pos", "0 0 -20\n0 0\n0 nan\n5 3\n"),
         "the camera's seven numbers are not there (line 3)"},
        // The end of the file is on the line after its last newline, each newline counted
        // once, also past the reader's first 4096 bytes.
        {file("short.pos", "0.2 3.14 -20 0 0\n"),
         "the camera's seven numbers are not there (line 2)"},
        {file("late.pos", "\n\n\n0.2\n"), "the camera's seven numbers are not there (line 5)"},
        {file("long.pos", std::string(5000, '\n') + "0.2\n"),
         "the camera's seven numbers are not there (line 5002)"},
        {TestFilePath("missing.pos"), "No such file or directory"},
        {pipe, "it is a named pipe, not a file"},
        {testing::TempDir(), "it is a folder"}};
    for (const auto& [path, why] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ui->LoadPositionsFrom(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error: couldn't read position file " + path + ": " + why + "\n");
        EXPECT_EQ(Controls(), before);
        EXPECT_EQ(view->camera->Dolly(), dolly);
        // A failed load must not leave the application believing that controls were restored.
        EXPECT_FALSE(app->controlsRestored);
    }
}

TEST_F(PositionCommandsTest, HostileFilesLeaveTheProgramSound) {
    const std::string camera = "0.5 1 -9 0 0 0 0\n";
    std::string millionLines = camera;
    // The pairs run through all 31 controls again and again, and the last one wins. At i = 999999
    // the line is "1 0", since 999999 % 31 is 1 and 999999 % 7 is 0, so control 1 must end at 0.
    for (int i = 0; i < 1000000; ++i) {
        millionLines += std::to_string(i % 31) + " " + std::to_string(i % 7) + "\n";
    }
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); ++i) {
        binary[i] = char(i * 131 % 256);
    }
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::vector<std::pair<int, double>> controls;  // expected after a load
    } cases[] = {
        {"empty file", "", false, {}},
        {"text", "the quick brown fox\n", false, {}},
        {"NaN camera", "nan 0 -20 0 0 0 0\n", false, {}},
        {"infinite value", camera + "2 1\n3 inf\n", true, {{2, 1}}},
        {"huge exponent", camera + "2 1\n3 1e300\n4 1\n", true, {{2, 1}}},
        {"huge camera exponent", "0 0 -1e39 0 0 0 0\n", false, {}},
        {"binary file", binary, false, {}},
        {"negative index", camera + "3 4\n-3 5\n4 6\n", true, {{3, 4}}},
        {"huge index", camera + "3 4\n4294967296 5\n4 6\n", true, {{3, 4}}},
        {"negative index that wraps to a control",
         camera + "3 4\n-18446744073709551586 5\n4 6\n",
         true,
         {{3, 4}}},
        {"a million lines", millionLines, true, {{(999999 % 31), 999999 % 7}}},
        {"a line of a megabyte", camera + std::string(1 << 20, ' ') + "5 2.5\n", true, {{5, 2.5}}},
        {"a number of a megabyte", camera + "5 " + std::string(1 << 20, '7') + "\n", true, {}},
    };
    for (const Case& c : cases) {
        std::string path = TestFilePath("hostile.pos");
        std::ofstream(path, std::ios::binary) << c.text;
        // Taken anew for each case, because a file that loads changes the controls the next case
        // starts from.
        std::vector<double> before = Controls();
        float dolly = view->camera->Dolly();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ui->LoadPositionsFrom(path.c_str()), c.loads) << c.name;
        // Ends the capture whatever the outcome; gtest allows one at a time, so the next case
        // could not start its own otherwise.
        std::string said = testing::internal::GetCapturedStderr();
        std::vector<double> after = Controls();
        if (!c.loads) {
            EXPECT_EQ(said, "Error: couldn't read position file " + path +
                                ": the camera's seven numbers are not there (line 1)\n")
                << c.name;
            EXPECT_EQ(after, before) << c.name;
            EXPECT_EQ(view->camera->Dolly(), dolly) << c.name;
            continue;
        }
        EXPECT_EQ(view->camera->Dolly(), -9) << c.name;
        for (auto [index, value] : c.controls) {
            EXPECT_EQ(after[index], value) << c.name;
            // Puts the expected values into the old ones, so that the comparison below asks
            // whether anything besides them moved.
            before[index] = value;
        }
        // The million lines set all 31 controls, so for that file just the last pair is checked.
        if (std::string(c.name) != "a million lines") {
            EXPECT_EQ(after, before) << c.name << ": nothing else changes";
        }
        Draw();
    }
}

// The pixels of a BMP that differ from another's, as "x,y" from the bottom left.
std::vector<std::string> PixelsThatDiffer(const std::string& path, const std::string& other) {
    int w = 0, h = 0, otherW = 0, otherH = 0;
    // The reader returns a new array that the caller owns. EXPECT_TRUE lets the function go on
    // after a failure, so the loop tests both pointers again before touching pixels.
    std::unique_ptr<unsigned char[]> a(ReadBitmapFile(path.c_str(), &w, &h));
    std::unique_ptr<unsigned char[]> b(ReadBitmapFile(other.c_str(), &otherW, &otherH));
    EXPECT_TRUE(a && b && w == otherW && h == otherH) << path << " against " << other;
    std::vector<std::string> differ;
    for (int k = 0; a && b && k < w * h; ++k) {
        if (std::memcmp(&a[3 * k], &b[3 * k], 3) != 0) {
            // Pixels are stored row by row from the bottom, so the remainder is x and the quotient
            // y. In a picture 500 wide, k = 92672 is "172,185".
            differ.push_back(std::to_string(k % w) + "," + std::to_string(k / w));
        }
    }
    return differ;
}

// A ray file's text with each number taken out (and a mark in its place), and the numbers.
std::pair<std::string, std::vector<double>> NumbersApart(const std::string& text) {
    std::string rest;
    std::vector<double> numbers;
    for (const char* at = text.c_str(); *at;) {
        // A minus sign belongs to a number just when a digit follows; otherwise it stays in the
        // text. Looking at at[1] stays inside the string, since after a last '-' it is the closing
        // null. "a -1.5 b2" gives "a # b#" with -1.5 and 2.
        bool number =
            std::isdigit((unsigned char)*at) || (*at == '-' && std::isdigit((unsigned char)at[1]));
        char* end = const_cast<char*>(at);
        if (number) {
            // At least one digit is there to read, so strtod moves end forward and the loop can't
            // stall.
            numbers.push_back(std::strtod(at, &end));
            rest += '#';
            at = end;
        } else {
            rest += *at++;
        }
    }
    return {rest, numbers};
}

// How much the numbers of two ray files differ at most: the texts must be the same but for
// the digits of numbers.
double LargestNumberChange(const std::string& text, const std::string& other) {
    auto [rest, numbers] = NumbersApart(text);
    auto [otherRest, otherNumbers] = NumbersApart(other);
    EXPECT_EQ(rest, otherRest);
    EXPECT_EQ(numbers.size(), otherNumbers.size());
    double largest = 0;
    // Stops at the shorter list, because a failed count check above doesn't end the function.
    for (size_t k = 0; k < std::min(numbers.size(), otherNumbers.size()); ++k) {
        largest = std::max(largest, std::fabs(numbers[k] - otherNumbers[k]));
    }
    return largest;
}

// The shipped home file is the start-up camera to all its digits and each start-up control
// value to the digits that bring back its float, the most a position file holds: loading it
// after the view and pose have moved brings back the start-up picture pixel for pixel in
// every draw mode but one pixel of the wireframe, and a scene whose numbers move in the
// sixth decimal at most. That pixel is the width's: 0.4 as a float is 0.40000000596, and
// one of the body's lines crosses into it.
TEST_F(PositionCommandsTest, HomeFileIsTheStartUpView) {
    const std::vector<double> startUp = Controls();
    const RenderMode modes[] = {RenderMode::Normal, RenderMode::FlatShaded, RenderMode::Wireframe};
    // Exports the picture and the ray scene in one mode and returns their common path without the
    // ending. The mode's number is part of the name, so the three modes don't overwrite each
    // other. Normal mode is put back at the end, so the steps between exports run in it.
    auto exportView = [&](const std::string& name, RenderMode mode) {
        SetRenderMode(mode);
        std::string stem = TestFilePath(name + std::to_string(int(mode)));
        ui->ExportViewBitmapTo((stem + ".bmp").c_str());
        testing::internal::CaptureStderr();
        ui->ExportRaySceneTo((stem + ".ray").c_str());
        testing::internal::GetCapturedStderr();
        SetRenderMode(RenderMode::Normal);
        return stem;
    };
    // The reference exports have to be made before the camera or a slider moves.
    for (RenderMode mode : modes) {
        exportView("start-up-", mode);
    }

    view->camera->AssignDolly(-3);
    view->camera->AssignAzimuth(1);
    view->camera->AssignTarget({4, 5, 6});
    app->SetSliderValue(Animation1, 70);
    app->SetSliderValue(CurveHipY, -2);
    Draw();
    ASSERT_TRUE(ui->LoadPositionsFrom(HOME_POSITION_FILE));
    Draw();
    for (int i = 0; i < PencilControlCount; ++i) {
        // The file's digits bring back the float nearest to each start-up value, so the start-up
        // double is rounded to a float before comparing.
        EXPECT_EQ(app->SliderValue(i), double(float(startUp[i]))) << "control " << i;
    }
    EXPECT_EQ(view->camera->Elevation(), 0.2f);
    EXPECT_EQ(view->camera->Azimuth(), float(M_PI));
    EXPECT_EQ(view->camera->Dolly(), -20);
    EXPECT_EQ(view->camera->Twist(), 0);
    EXPECT_EQ(view->camera->Target(), Vector3(0, 0, 0));
    for (RenderMode mode : modes) {
        std::string home = exportView("home-", mode),
                    start = TestFilePath("start-up-" + std::to_string(int(mode)));
        std::vector<std::string> differ;
        if (mode == RenderMode::Wireframe) {
            differ = {"172,185"};
        }
        EXPECT_EQ(PixelsThatDiffer(home + ".bmp", start + ".bmp"), differ) << "mode " << int(mode);
        double change =
            LargestNumberChange(ReadWholeFile(home + ".ray"), ReadWholeFile(start + ".ray"));
        // Numbers printed to six decimals may differ by one unit in the last place. Subtracting
        // two such doubles rarely gives exactly 1e-6, so the limit has a little room above it.
        EXPECT_LE(change, 1.0000001e-6) << "mode " << int(mode);
    }
}

// With a dolly of 0 the eye sits on the target: a pan there has no plane to move in and
// must leave the camera as it is, so that dollying out shows the figure again.
TEST_F(PositionCommandsTest, PanWithTheEyeOnTheTargetMovesNothing) {
    std::string path = TestFilePath("on-target.pos");
    std::ofstream(path) << "0.5 1 0 0 1 2 3\n";
    ASSERT_TRUE(ui->LoadPositionsFrom(path.c_str()));
    // Sets the fields FLTK's event functions read and calls the view's handler directly. FLTK
    // reports the button as e_keysym minus FL_Button, so button 2 must be stored as FL_Button + 2.
    auto mouse = [&](int event, int button, int x, int y) {
        Fl::e_keysym = FL_Button + button;
        Fl::e_x = x;
        Fl::e_y = y;
        view->handle(event);
    };
    mouse(FL_PUSH, 2, 100, 100);
    mouse(FL_DRAG, 2, 120, 90);
    mouse(FL_RELEASE, 2, 120, 90);
    EXPECT_EQ(view->camera->Target(), Vector3(1, 2, 3));
    // Dragging button 3 down by 50 pixels dollies out from 0 to -4, the third number in the saved
    // line. The target after it must still be 1 2 3.
    mouse(FL_PUSH, 3, 100, 100);
    mouse(FL_DRAG, 3, 100, 150);
    mouse(FL_RELEASE, 3, 100, 150);
    Draw();

    std::string saved = TestFilePath("after-pan.pos");
    ui->SavePositionsTo(saved.c_str());
    std::string line;
    std::getline(std::ifstream(saved), line);
    EXPECT_EQ(line, "0.500000 1.000000 -4.000000 0.000000 1.000000 2.000000 3.000000");
    // Brings the eye up to date with the new dolly before it is read. A pan that had divided by
    // the zero distance would show here as an eye that isn't finite.
    view->camera->RecomputeEyeAndUp();
    Vector3 eye = view->camera->Eye();
    EXPECT_TRUE(eye.IsFinite());
    EXPECT_NEAR((eye - Vector3(1, 2, 3)).LengthSquared(), 16, 1e-4) << "four from the target";
}

TEST_F(PositionCommandsTest, CameraLineAloneMovesOnlyTheCamera) {
    std::vector<double> before = Controls();
    std::string path = TestFilePath("camera.pos");
    std::ofstream(path) << "7 0 -5 0 0 1 0\n";
    ASSERT_TRUE(ui->LoadPositionsFrom(path.c_str()));
    // Right after the load the elevation is the file's own 7, although that is more than a full
    // turn of 6.283185.
    EXPECT_EQ(view->camera->Elevation(), 7);
    EXPECT_EQ(view->camera->Dolly(), -5);
    Draw();
    // With no control in the file, the draw after the load must not pose the figure anew either.
    EXPECT_EQ(Controls(), before);
}

}  // namespace
