// pencil-render against the modeler itself: for the same pose, camera, size, mode and
// quality, its pictures are the modeler's Save Bitmap File pixel for pixel and its ray file
// is the modeler's export byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "drawing/draw_settings.h"
#include "model/pencil_pose.h"
#include "tests/figure_fixture.h"
#include "tests/golden_poses.h"
#include "tests/run_program.h"
#include "tests/test_files.h"

namespace {

struct Look {
    RenderMode mode;
    QualityLevel quality;
    const char* modeName;
    const char* qualityName;
};

const Look kLooks[] = {
    {RenderMode::Normal, QualityLevel::Medium, "normal", "medium"},
    {RenderMode::FlatShaded, QualityLevel::Medium, "flat", "medium"},
    {RenderMode::Wireframe, QualityLevel::Medium, "wireframe", "medium"},
    {RenderMode::Normal, QualityLevel::High, "normal", "high"},
    {RenderMode::Normal, QualityLevel::Poor, "normal", "poor"},
};

// Each pose is shown in a modeler just started, as its position file is meant to be loaded.
class RenderMatchesModelerTest : public FigureTest, public testing::WithParamInterface<GoldenPose> {
  protected:
    std::vector<std::string> RenderArgs(const GoldenPose& pose, std::vector<std::string> args) {
        if (!pose.file.empty()) {
            args.insert(args.begin(), pose.file);
        }
        return args;
    }
};

TEST_P(RenderMatchesModelerTest, PicturesAreTheModelersInEveryModeAndQuality) {
    const GoldenPose& pose = GetParam();
    ShowPoseFile(pose.file);
    for (const Look& look : kLooks) {
        SCOPED_TRACE(std::string(look.modeName) + ", " + look.qualityName);
        SetRenderMode(look.mode);
        SetQualityLevel(look.quality);
        std::string ours = TestFilePath("modeler.bmp");
        std::string bmp = TestFilePath("render.bmp"), png = TestFilePath("render.png");
        ui->ExportViewBitmapTo(ours.c_str());
        ProgramRun run = RunPencilRender(
            RenderArgs(pose, {"-o", bmp, "--mode", look.modeName, "--quality", look.qualityName}));
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        ASSERT_EQ(RunPencilRender(RenderArgs(pose, {"-o", png, "--mode", look.modeName, "--quality",
                                                    look.qualityName}))
                      .status,
                  0);
        std::string modeler = ReadWholeFile(ours);
        ASSERT_EQ(modeler.size(), 54u + 340 * 296 * 3);
        EXPECT_TRUE(ReadWholeFile(bmp) == modeler) << "the BMP files differ";
        std::string pixels = PixelsByImageMagick(ours);
        EXPECT_EQ(PictureDifference(pixels, PixelsByImageMagick(png), 340), "");
        EXPECT_EQ(PictureDifference(pixels, PixelsByImageMagick(bmp), 340), "");
    }
}

TEST_P(RenderMatchesModelerTest, RayFileIsTheModelersExport) {
    const GoldenPose& pose = GetParam();
    ShowPoseFile(pose.file);
    std::string ours = TestFilePath("modeler.ray"), theirs = TestFilePath("render.ray");
    ui->ExportRaySceneTo(ours.c_str());
    ProgramRun run = RunPencilRender(RenderArgs(pose, {"--ray", theirs}));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "Ray file format output is buggy (qiro)\n");
    std::string exported = ReadWholeFile(ours);
    ASSERT_GT(exported.size(), 100000u);
    EXPECT_TRUE(ReadWholeFile(theirs) == exported) << "the ray files differ";
}

// A sweep of "Animation1" shows, frame by frame, what the modeler shows when the slider is
// moved there: the canned pose of that value.
TEST_F(FigureTest, SweepFramesAreTheModelersAnimationPoses) {
    ShowAndDraw();
    std::string pattern = TestFilePath("sweep-%d.bmp");
    ProgramRun run = RunPencilRender(
        {"--sweep-animation1", "10:70", "--frames", "3", "--jobs", "3", "-o", pattern});
    ASSERT_EQ(run.status, 0) << run.errors;
    const double values[] = {10, 40, 70};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        app->SetSliderValue(Animation1, values[frame]);
        Draw();
        EXPECT_EQ(app->SliderValue(RElbow), PoseValues(values[frame])[RElbow]);
        std::string ours = TestFilePath("modeler.bmp");
        ui->ExportViewBitmapTo(ours.c_str());
        std::string frameFile = TestFilePath("sweep-" + std::to_string(frame) + ".bmp");
        EXPECT_EQ(PictureDifference(PixelsByImageMagick(ours), PixelsByImageMagick(frameFile), 340),
                  "");
    }
}

// A pose file whose camera cannot be drawn from: the modeler, just started, keeps the view it
// showed, and pencil-render draws from that same start-up camera, and says so.
TEST_F(FigureTest, ACameraThatCannotBeUsedIsTheModelersStartUpViewInBothPrograms) {
    std::string pose = TestFilePath("dolly-0.pos");
    {
        std::ofstream file(pose);
        file << "0.5 2.5 0 0 1 1 1\n3 20\n10 100\n";
    }
    ShowPoseFile(pose);
    std::string ours = TestFilePath("modeler.bmp"), theirs = TestFilePath("render.bmp");
    ui->ExportViewBitmapTo(ours.c_str());
    ProgramRun run = RunPencilRender({pose, "-o", theirs});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "pencil-render: the camera of " + pose +
                              " cannot be used; the start-up camera stands in for it\n");
    EXPECT_TRUE(ReadWholeFile(theirs) == ReadWholeFile(ours)) << "the BMP files differ";
}

INSTANTIATE_TEST_SUITE_P(Poses, RenderMatchesModelerTest, testing::ValuesIn(kGoldenPoses),
                         [](const testing::TestParamInfo<GoldenPose>& info) {
                             return GoldenPoseTestName(info.param);
                         });

}  // namespace
