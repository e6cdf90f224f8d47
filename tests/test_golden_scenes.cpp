// The exported scene of a handful of poses against files the program wrote before, checked
// by hand when they were committed: all text exactly, every number within float rounding,
// and each difference named by the part it belongs to. scripts/golden shows the differences
// and, asked to, writes the files anew (GOLDEN_WRITE=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/figure_fixture.h"
#include "tests/test_files.h"

namespace {

const std::string kGoldenFolder = GOLDEN_FOLDER;

// A block's text split into its numbers and the text between them.
struct Tokens {
    std::vector<std::string> texts;  // one more than numbers: before, between and after
    std::vector<double> numbers;
};

// The length of the number at the start of text: digits, a fraction, an exponent, with an
// optional sign; 0 where no number starts.
size_t NumberLength(const char* text) {
    auto digits = [](const char* at) {
        size_t n = 0;
        while (std::isdigit(static_cast<unsigned char>(at[n]))) {
            ++n;
        }
        return n;
    };
    size_t at = (*text == '-' || *text == '+') ? 1 : 0;
    size_t whole = digits(text + at);
    if (whole == 0) {
        return 0;
    }
    at += whole;
    if (text[at] == '.' && digits(text + at + 1) > 0) {
        at += 1 + digits(text + at + 1);
    }
    if (text[at] == 'e' || text[at] == 'E') {
        size_t sign = (text[at + 1] == '-' || text[at + 1] == '+') ? 1 : 0;
        size_t exponent = digits(text + at + 1 + sign);
        if (exponent > 0) {
            at += 1 + sign + exponent;
        }
    }
    return at;
}

Tokens Tokenise(const std::string& text) {
    Tokens tokens;
    std::string between;
    for (size_t at = 0; at < text.size();) {
        size_t length = NumberLength(text.c_str() + at);
        if (length == 0) {
            between += text[at++];
            continue;
        }
        tokens.texts.push_back(between);
        between.clear();
        tokens.numbers.push_back(std::strtod(text.substr(at, length).c_str(), nullptr));
        at += length;
    }
    tokens.texts.push_back(between);
    return tokens;
}

bool Close(double actual, double expected) {
    return std::fabs(actual - expected) <= 1e-5 + 1e-6 * std::fabs(expected);
}

// Every way in which the block's text differs from the golden one, for one part.
std::vector<std::string> BlockDifferences(const std::string& part, const std::string& actual,
                                          const std::string& expected) {
    Tokens got = Tokenise(actual), want = Tokenise(expected);
    if (got.texts != want.texts) {
        return {part + ": the text differs:\n" + actual + "where the golden file has\n" + expected};
    }
    std::vector<std::string> differences;
    int line = 1;
    for (size_t i = 0; i < got.numbers.size(); ++i) {
        line += int(std::count(got.texts[i].begin(), got.texts[i].end(), '\n'));
        if (!Close(got.numbers[i], want.numbers[i])) {
            std::ostringstream said;
            said << part << ", line " << line << ": number " << i + 1 << " is " << got.numbers[i]
                 << " where the golden file has " << want.numbers[i];
            differences.push_back(said.str());
        }
    }
    return differences;
}

std::vector<std::string> SceneDifferences(const std::string& actual, const std::string& expected) {
    RayScene got = ParseRayScene(actual), want = ParseRayScene(expected);
    std::vector<std::string> differences =
        BlockDifferences("preamble", got.preamble, want.preamble);
    if (got.blocks.size() != want.blocks.size()) {
        differences.push_back("the scene has " + std::to_string(got.blocks.size()) +
                              " blocks where the golden file has " +
                              std::to_string(want.blocks.size()));
        return differences;
    }
    for (size_t i = 0; i < got.blocks.size(); ++i) {
        std::vector<std::string> block = BlockDifferences(RayPartName(int(i), got.blocks.size()),
                                                          got.blocks[i].text, want.blocks[i].text);
        differences.insert(differences.end(), block.begin(), block.end());
    }
    return differences;
}

// How a pose comes about: the start-up pose, a position file of the same name beside the
// golden file, or every control at one end of its slider.
enum PoseSource { StartUp, PositionFile, SliderMinimum, SliderMaximum };

struct Pose {
    const char* name;
    PoseSource source;
};

void PrintTo(const Pose& pose, std::ostream* out) {
    *out << pose.name;
}

class GoldenSceneTest : public FigureTest, public testing::WithParamInterface<Pose> {
  protected:
    void Apply(const Pose& pose) {
        if (pose.source == PositionFile) {
            std::string path = kGoldenFolder + "/" + pose.name + ".pos";
            ASSERT_TRUE(ui->LoadPositionsFrom(path.c_str())) << path;
        } else if (pose.source != StartUp) {
            // The pose check is kept from moving them on the next draw.
            for (int i = 0; i < PencilControlCount; ++i) {
                const ControlSpec& control = table[i];
                app->SetSliderValue(
                    i, pose.source == SliderMaximum ? control.maximum : control.minimum);
            }
            app->controlsRestored = true;
        }
    }

    // The scene as Save Raytracer File writes it.
    std::string Exported() {
        std::string path = TestFilePath("scene.ray");
        testing::internal::CaptureStderr();
        ui->ExportRaySceneTo(path.c_str());
        testing::internal::GetCapturedStderr();
        return ReadWholeFile(path);
    }
};

TEST_P(GoldenSceneTest, ExportMatchesItsGoldenFile) {
    ShowAndDraw();
    Apply(GetParam());
    std::string scene = Exported();
    std::string path = kGoldenFolder + "/" + GetParam().name + ".ray";
    if (std::getenv("GOLDEN_WRITE")) {
        std::ofstream(path, std::ios::binary) << scene;
        GTEST_SKIP() << "wrote " << path << " anew (GOLDEN_WRITE is set): nothing compared";
    }
    std::string golden = ReadWholeFile(path);
    ASSERT_FALSE(golden.empty()) << "no golden file " << path << " (scripts/golden --write)";
    std::vector<std::string> differences = SceneDifferences(scene, golden);
    std::string listed;
    for (const std::string& difference : differences) {
        listed += difference + "\n";
    }
    EXPECT_TRUE(differences.empty()) << differences.size() << " differences from " << path << ":\n"
                                     << listed;
}

INSTANTIATE_TEST_SUITE_P(Poses, GoldenSceneTest,
                         testing::Values(Pose{"start-up", StartUp},
                                         Pose{"every-control-moved", PositionFile},
                                         Pose{"bent-and-tilted", PositionFile},
                                         Pose{"sliders-at-minimum", SliderMinimum},
                                         Pose{"sliders-at-maximum", SliderMaximum}),
                         [](const testing::TestParamInfo<Pose>& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// The comparison itself: a number a rounding step off passes, one a little further does not,
// and a failure names the part.
TEST(GoldenComparison, NamesThePartAndTheNumbers) {
    std::string block = "transform(\n    (1.000000,0.000000,0.000000,0.000000),\n";
    std::string scene = "preamble\n";
    for (int i = 0; i < 169; ++i) {
        scene += block + "sphere {\n}\n";
    }
    std::string nudged = scene, moved = scene;
    size_t eraser = scene.rfind("1.000000");
    nudged.replace(eraser, 8, "1.000005");
    moved.replace(eraser, 8, "1.000100");
    EXPECT_TRUE(SceneDifferences(nudged, scene).empty());
    std::vector<std::string> differences = SceneDifferences(moved, scene);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0], "eraser, line 2: number 1 is 1.0001 where the golden file has 1");
    EXPECT_EQ(RayPartName(68, 169), "right arm's shoulder");
    EXPECT_EQ(RayPartName(127, 169), "left arm's thumb's tip");
    EXPECT_EQ(RayPartName(159, 169), "left eye's pupil");
    EXPECT_EQ(RayPartName(166, 169), "body strip 101");
    EXPECT_EQ(RayPartName(128, 169), "body strip 67");
}

}  // namespace
