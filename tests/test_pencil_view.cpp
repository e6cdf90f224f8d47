// The figure in the real shell and a real GL context: the pose at start-up and when
// "Animation1" moves, restored controls, which parts follow which controls, and draws that
// stay finite for every shape the sliders reach.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "drawing/draw_settings.h"
#include "drawing/ray_file.h"
#include "files/bitmap_file.h"
#include "model/pencil_main.h"
#include "model/pencil_pose.h"
#include "model/pencil_view.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "tests/figure_fixture.h"
#include "tests/gl_context.h"
#include "tests/test_files.h"

namespace {

// Block indices of the exported figure: the floor, the tip, 66 strips, each arm's 30 parts,
// 30 strips, two eyes of two discs each, 5 strips, the band and the eraser.
const int kRightArm = 68, kLeftArm = 98, kArmParts = 30, kEyes = 158, kBand = 167;
// The sum of the parts: 1 + 1 + 66 = 68 starts the right arm, 98 the left, 128 the next 30 strips,
// 158 the eyes, 162 the last 5 strips, and 167 and 168 are the band and the eraser. A part added
// or left out shifts all indices after it.
const int kBlocks = 169;

class PencilViewTest : public FigureTest {
  protected:
    // The figure exported as it stands, without the pose check rewriting the controls.
    RayScene Export() {
        std::string path = TestFilePath("figure.ray");
        // Marks the present Animation1 as already posed, so the draw below finds no change and
        // exports the sliders just as the test set them.
        view->lastAnimation = app->SliderValue(Animation1);
        // Keeps what is written to stderr out of the test's output. A capture has to be ended
        // before another starts, as googletest allows only one at a time.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(BeginRayFile(path.c_str()));
        testing::internal::GetCapturedStderr();
        // Drawing between the begin and end calls sends the figure to the file, which is read only
        // after it has been ended.
        DrawNow();
        EXPECT_TRUE(EndRayFile());
        return ParseRayScene(ReadWholeFile(path));
    }
};

TEST_F(PencilViewTest, ControlListShowsThe31NamesInOrder) {
    ASSERT_EQ(ui->controlList->size(), 31);
    const char* first[] = {"X Position", "Y Position", "Z Position", "Tilt", "Tilt Azimuth"};
    const char* last[] = {"CurveHipY", "CurveTopZ", "CurveArmZ", "CurveHipZ", "Animation1"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(ui->controlList->text(i + 1), first[i]);
        EXPECT_STREQ(ui->controlList->text(27 + i), last[i]);
    }
    for (int i = 0; i < 31; ++i) {
        EXPECT_STREQ(ui->controlList->text(i + 1), table[i].name);
    }
}

TEST_F(PencilViewTest, FirstPictureShowsThePoseForItsAnimation1) {
    // Until the first draw the sliders hold the table's values; the pose is written by drawing,
    // not by creating the window.
    EXPECT_EQ(app->SliderValue(RArmUpDown), double(45.0f)) << "the table's values before";
    ShowAndDraw();
    // The animation starts from a float, so it is widened here too: PoseValues(0.4) could differ
    // in the last digits, and the loop compares exactly.
    std::array<double, 30> pose = PoseValues(double(0.4f));
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(app->SliderValue(i), pose[i]) << "control " << i;
    }
    EXPECT_EQ(app->SliderValue(Animation1), double(0.4f));
    EXPECT_EQ(view->lastAnimation, double(0.4f));
}

TEST_F(PencilViewTest, PoseFollowsOnlyChangesOfAnimation1) {
    ShowAndDraw();
    app->SetSliderValue(RElbow, 100);
    // A camera move gives the redraw a reason that has nothing to do with Animation1.
    view->camera->AssignAzimuth(1);
    Draw();
    Draw();
    EXPECT_EQ(app->SliderValue(RElbow), 100) << "redraws that keep Animation1 write nothing";

    app->SetSliderValue(Animation1, 45);
    Draw();
    // At 45 the moving controls stand halfway between their values at 0 and 90, so the 100 set by
    // hand is overwritten.
    EXPECT_NEAR(app->SliderValue(RElbow), 68.5000005, 1e-9);
    EXPECT_NEAR(app->SliderValue(CurveHipY), -1.47, 1e-9);
    EXPECT_EQ(app->SliderValue(Animation1), 45);

    // The value goes to 60 and returns to 45 with no draw between, so the next draw compares 45
    // with 45 and leaves the left elbow at 3.
    app->SetSliderValue(Animation1, 60);
    app->SetSliderValue(Animation1, 45);
    app->SetSliderValue(LElbow, 3);
    Draw();
    EXPECT_EQ(app->SliderValue(LElbow), 3) << "only the value at draw time counts";
}

// NaN is unequal to everything, itself included, so comparing it with the last animation reports a
// change at each draw.
TEST_F(PencilViewTest, NanAnimation1CountsAsChangedAndIsNeverWritten) {
    ShowAndDraw();
    double nan = std::numeric_limits<double>::quiet_NaN();
    app->SetSliderValue(Animation1, nan);
    for (int draw = 0; draw < 2; ++draw) {
        // Set again in each pass to show that the second draw poses too. This control does not
        // move with the animation, so its posed value is finite even for NaN.
        app->SetSliderValue(RArmInOut, 1);
        Draw();
        EXPECT_EQ(app->SliderValue(RArmInOut), 84.000001) << "draw " << draw;
        // Posing writes the 30 controls before Animation1 and not Animation1 itself.
        EXPECT_TRUE(std::isnan(app->SliderValue(Animation1)));
    }
}

TEST_F(PencilViewTest, RestoredControlsSurviveTheNextDraw) {
    ShowAndDraw();
    app->SetSliderValue(Animation1, 12.3f);
    app->SetSliderValue(RElbow, 100);
    // The flag tells the next draw to accept the controls as they are. Without it the change to
    // 12.3 would pose the figure and overwrite the elbow's 100.
    app->controlsRestored = true;
    Draw();
    EXPECT_EQ(app->SliderValue(RElbow), 100);
    // The flag serves for one draw, which clears it and records 12.3 as the last animation; that
    // is why the later change to 20 poses again.
    EXPECT_FALSE(app->controlsRestored);
    EXPECT_EQ(view->lastAnimation, double(12.3f));

    app->SetSliderValue(Animation1, 20);
    Draw();
    EXPECT_NEAR(app->SliderValue(RElbow), PoseValues(20)[RElbow], 1e-12)
        << "moving Animation1 afterwards poses again";
}

TEST_F(PencilViewTest, ExportHoldsEveryPartInDrawingOrder) {
    ShowAndDraw();
    RayScene scene = Export();
    // Stops the test if the count is wrong, because the checks below index the blocks directly.
    ASSERT_EQ(int(scene.blocks.size()), kBlocks);
    EXPECT_TRUE(scene.allFinite);
    auto kind = [&](int i) { return scene.blocks[i].kind; };
    EXPECT_EQ(kind(0), "box");
    EXPECT_EQ(kind(1), "cone");
    for (int i = 2; i < kRightArm; ++i) {
        EXPECT_EQ(kind(i), "polymesh") << i;
    }
    EXPECT_EQ(kind(kRightArm), "sphere") << "the right shoulder";
    EXPECT_EQ(kind(kLeftArm), "sphere") << "the left shoulder";
    EXPECT_EQ(kind(kEyes - 1), "polymesh");
    // A flat disc is exported as a cone, so each eye takes two cone blocks: 158 to 161 for both.
    for (int i = kEyes; i < kEyes + 4; ++i) {
        EXPECT_EQ(kind(i), "cone") << i;
    }
    EXPECT_EQ(kind(kBand - 1), "polymesh");
    EXPECT_EQ(kind(kBand), "cone");
    EXPECT_EQ(kind(kBand + 1), "cone");
    EXPECT_NE(scene.blocks[kBand + 1].text.find("diffuse=(1.000000,0.000000,0.000000)"),
              std::string::npos)
        << "the eraser is red";
    EXPECT_NE(scene.blocks[2].text.find("diffuse=(1.000000,0.860000,0.000000)"), std::string::npos)
        << "the body is yellow";
}

// Determinant of the upper left 3 by 3 part, leaving out any translation. Only its sign is used,
// negative for a mirrored part, and the sign is the same whether the matrix is stored by rows or
// by columns.
double Determinant3(const double (&m)[4][4]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST_F(PencilViewTest, EachArmFollowsItsOwnControlsAndTheLeftIsMirrored) {
    ShowAndDraw();
    RayScene before = Export();
    for (int i = 0; i < kArmParts; ++i) {
        EXPECT_GT(Determinant3(before.blocks[kRightArm + i].transform), 0);
        EXPECT_LT(Determinant3(before.blocks[kLeftArm + i].transform), 0);
    }
    struct Case {
        // Inclusive range of blocks that the control may change. The right elbow, for example, may
        // touch blocks 71 to 97: the first three parts of that arm, the body and the other arm
        // must stay the same.
        int control, firstChanged, lastChanged;
    } cases[] = {{RElbow, kRightArm + 3, kRightArm + kArmParts - 1},
                 {LElbow, kLeftArm + 3, kLeftArm + kArmParts - 1},
                 {RFingerCurl, kRightArm + 5, kRightArm + kArmParts - 1},
                 {LArmInOut, kLeftArm + 1, kLeftArm + kArmParts - 1}};
    for (const Case& c : cases) {
        double original = app->SliderValue(c.control);
        app->SetSliderValue(c.control, original + 30);
        RayScene after = Export();
        // Put back before the checks, so that each case differs from the first export by one
        // control only.
        app->SetSliderValue(c.control, original);
        ASSERT_EQ(after.blocks.size(), before.blocks.size());
        int changed = 0;
        for (size_t i = 0; i < after.blocks.size(); ++i) {
            // Comparing the whole text of a block catches a change of transform, shape or colour
            // alike.
            if (after.blocks[i].text != before.blocks[i].text) {
                ++changed;
                EXPECT_GE(int(i), c.firstChanged) << "control " << c.control;
                EXPECT_LE(int(i), c.lastChanged) << "control " << c.control;
            }
        }
        // The range checks run only for blocks that differ, so a control with no effect at all
        // would pass without this one.
        EXPECT_GT(changed, 0) << "control " << c.control;
    }
}

TEST_F(PencilViewTest, DegenerateShapesDrawFiniteGeometry) {
    ShowAndDraw();
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> controls;
    } cases[] = {
        {"height 0", {{Height, 0}}},
        {"width 0", {{PencilWidth, 0}}},
        {"coinciding points", {{Height, 0}, {CurveArmY, 0}, {CurveHipY, 0}, {CurveTopY, 0}}},
        {"first chord along y",
         {{CurveTopZ, 0}, {CurveArmZ, 0}, {CurveHipZ, 0}, {CurveHipY, 1}, {CurveArmY, 2}}},
        {"tangent straight down",
         {{CurveTopZ, -1}, {CurveArmZ, -0.66}, {CurveHipZ, -0.33}, {CurveArmY, 0}, {CurveHipY, 0}}},
    };
    for (const Case& c : cases) {
        // Each case starts again from the full pose, so the zeros of one case do not carry over
        // into the next.
        std::array<double, 30> pose = PoseValues(app->SliderValue(Animation1));
        for (int i = 0; i < 30; ++i) {
            app->SetSliderValue(i, pose[i]);
        }
        for (auto [control, value] : c.controls) {
            app->SetSliderValue(control, value);
        }
        for (RenderMode mode : {RenderMode::Normal, RenderMode::Wireframe}) {
            SetRenderMode(mode);
            // GL calls act on the current context, so the view's must be made current before the
            // feedback is recorded.
            view->make_current();
            Feedback drawn = RecordFeedback([&] { DrawNow(); });
            EXPECT_TRUE(drawn.allFinite) << c.name;
            // Wireframe may yield lines and no polygons, so either kind counts as something drawn.
            EXPECT_FALSE(drawn.polygons.empty() && drawn.lines == 0) << c.name;
        }
        SetRenderMode(RenderMode::Normal);
        RayScene scene = Export();
        EXPECT_TRUE(scene.allFinite) << c.name;
        // The floor and the tip, plus one strip for each of the 101 samples (66 + 30 + 5). Even a
        // body of no height or width must keep all its strips.
        EXPECT_GE(scene.blocks.size(), 2u + 101u) << c.name;
    }
}

// Probe pixels of each part in the saved picture, in each draw mode: every part shows its
// own colour, flat or smooth. The start-up pose is seen from further back, so that the
// eraser is in the picture; the posed figure from its file's camera. Wireframe probes sit
// on a line of the part.
TEST_F(PencilViewTest, PartsKeepTheirColoursInEveryMode) {
    struct Probe {
        const char* part;
        int x, y;                          // from the picture's top left
        unsigned normal, flat, wireframe;  // 0xRRGGBB
    };
    // The start-up pose has to come first, because loading a position file for the second scene
    // replaces the controls it would be drawn from.
    struct Scene {
        const char* name;
        const char* poseFile;  // in the golden folder, or null for the start-up pose
        std::vector<Probe> probes;
    } scenes[] = {
        {"start-up pose",
         nullptr,
         {
             {"floor", 140, 159, 0x474705, 0x474705, 0x797905},
             {"tip", 170, 137, 0x909070, 0xc5c599, 0xafaf88},
             {"body", 170, 75, 0xe2c40a, 0xbaa005, 0xbaa005},
             {"band", 170, 18, 0x737373, 0x797979, 0x828282},
             {"eraser", 170, 13, 0xe20505, 0xee0505, 0xff0505},
             {"white of the eye on the left", 162, 39, 0xeeeeee, 0xeeeeee, 0xeeeeee},
             {"pupil on the left", 165, 41, 0x050505, 0x050505, 0x050505},
             {"white of the eye on the right", 176, 39, 0xeeeeee, 0xeeeeee, 0xeeeeee},
             {"pupil on the right", 174, 41, 0x050505, 0x050505, 0x050505},
             {"hand on the left", 137, 65, 0xf9f9f9, 0xfafafa, 0xf4f4f4},
         }},
        {"posed figure",
         "every-control-moved",
         {
             {"floor", 189, 239, 0x797905, 0x797905, 0x797905},
             {"tip", 172, 184, 0xafaf88, 0xa4a480, 0xa4a480},
             {"body", 189, 100, 0xd5b90a, 0xebcb05, 0xceb205},
             {"band", 204, 40, 0x838383, 0x797979, 0x838383},
             {"eraser", 205, 36, 0xff0505, 0xff0505, 0xff0505},
             {"white of the eye on the left", 196, 63, 0xffffff, 0xffffff, 0xffffff},
             {"pupil on the left", 195, 66, 0x050505, 0x050505, 0x050505},
             {"white of the eye on the right", 203, 63, 0xffffff, 0xffffff, 0xffffff},
             {"pupil on the right", 202, 67, 0x050505, 0x050505, 0x050505},
             {"hand on the left", 182, 95, 0xf6f6f6, 0xf8f8f8, 0xf8f8f8},
         }},
    };
    ShowAndDraw();
    for (const Scene& scene : scenes) {
        if (scene.poseFile) {
            std::string pose = std::string(GOLDEN_FOLDER) + "/" + scene.poseFile + ".pos";
            // Stops on failure, since probing the previous scene's figure would only report
            // misleading colours.
            ASSERT_TRUE(ui->LoadPositionsFrom(pose.c_str()));
        } else {
            view->camera->AssignDolly(-25);
        }
        for (RenderMode mode :
             {RenderMode::Normal, RenderMode::FlatShaded, RenderMode::Wireframe}) {
            SetRenderMode(mode);
            // The mode's number in the name gives each picture a file of its own, so one does not
            // overwrite another.
            std::string path = TestFilePath(std::string(scene.poseFile ? scene.poseFile : "start") +
                                            "-" + std::to_string(int(mode)) + ".bmp");
            ui->ExportViewBitmapTo(path.c_str());
            int width = 0, height = 0;
            // The pixels come as an array owned by the caller; the unique_ptr frees it at the end
            // of each mode, also when an assertion returns early.
            std::unique_ptr<unsigned char[]> pixels(ReadBitmapFile(path.c_str(), &width, &height));
            ASSERT_TRUE(pixels);
            // The probes are pixel positions for this width, so in a picture of another size they
            // would fall on other parts.
            ASSERT_EQ(width, 340);
            for (const Probe& probe : scene.probes) {
                unsigned expected = mode == RenderMode::Normal       ? probe.normal
                                    : mode == RenderMode::FlatShaded ? probe.flat
                                                                     : probe.wireframe;
                // Rows are stored from the bottom up with three bytes a pixel, while probes count
                // from the top. In a picture 296 high, the floor probe at (140, 159) is in row 136
                // and starts at byte 3 * (136 * 340 + 140) = 139140.
                const unsigned char* pixel =
                    &pixels[3 * (size_t(height - 1 - probe.y) * width + probe.x)];
                for (int channel = 0; channel < 3; ++channel) {
                    // Shifts of 16, 8 and 0 pick red, green and blue in turn: for 0xe2c40a,
                    // channel 1 gives 0xc4, which is 196.
                    int wanted = int(expected >> (16 - 8 * channel)) & 0xff;
                    // Close enough for rounding, not for the pupils' 5 against the black.
                    EXPECT_NEAR(pixel[channel], wanted, 3)
                        << scene.name << ", " << probe.part << " in mode " << int(mode)
                        << ", channel " << channel;
                }
            }
        }
    }
}

// A ray file's frame draws nothing in GL: the picture after it, in any mode, is the one
// after a frame that drew (the floor once came out red in Flat Shaded after a ray file).
TEST_F(PencilViewTest, APictureAfterARayFileIsThePictureAfterADrawnFrame) {
    ShowAndDraw();
    const RenderMode modes[] = {RenderMode::Normal, RenderMode::FlatShaded, RenderMode::Wireframe};
    std::string ray = TestFilePath("between.ray"), picture = TestFilePath("after.bmp");
    // Returns the bytes of a picture exported in the given mode. Both pictures of a pair use the
    // same file, so the first must be read into memory before the second is written.
    auto pictureIn = [&](RenderMode mode) {
        SetRenderMode(mode);
        ui->ExportViewBitmapTo(picture.c_str());
        return ReadWholeFile(picture);
    };
    // All nine pairs are tried, since a setting left over from one mode may show only in another.
    for (RenderMode before : modes) {
        for (RenderMode after : modes) {
            SetRenderMode(before);
            Draw();
            std::string afterDrawn = pictureIn(after);
            SetRenderMode(before);
            // The same start as for the first picture, so the ray file is the only difference
            // between the two.
            Draw();
            testing::internal::CaptureStderr();
            ui->ExportRaySceneTo(ray.c_str());
            testing::internal::GetCapturedStderr();
            // Compared inside EXPECT_TRUE so that a failure prints the two modes and not the bytes
            // of two bitmaps.
            EXPECT_TRUE(pictureIn(after) == afterDrawn)
                << "mode " << int(after) << " after a ray file in mode " << int(before);
        }
    }
    SetRenderMode(RenderMode::Normal);
}

// The picture is read back with settings of its own; whatever GL had before stays.
TEST_F(PencilViewTest, BitmapSaveLeavesGlReadSettingsAsTheyWere) {
    ShowAndDraw();
    view->make_current();
    // Three settings that differ from GL's defaults, where alignment is 4 and row length 0. Code
    // that merely reset them to the defaults would be caught by the checks at the end.
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 17);
    std::string path = TestFilePath("view.bmp");
    ui->ExportViewBitmapTo(path.c_str());
    // A header of 54 bytes plus 340 * 296 pixels of 3 bytes. A row is 1020 bytes, already a
    // multiple of four, so no padding is added.
    EXPECT_EQ(ReadWholeFile(path).size(), 301974u);
    // The queries below answer for whichever context is current, so the view's is selected again
    // after the export.
    view->make_current();
    GLint readBuffer, alignment, rowLength;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(readBuffer, GL_FRONT);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 17);
}

// Values a file may hold where the figure's single-precision transforms overflow or lose
// their inverse: each control alone at each value, then all at once. The export holds every
// transform and number the figure hands to GL; what GL's own clipping makes of coordinates
// near a float's range is GL's, so the draw is checked for errors and for a picture.
TEST_F(PencilViewTest, ExtremeValuesLeaveOutWhatIsNotFinite) {
    ShowAndDraw();
    // As floats, 1e-40 is subnormal and 1.4e-45 rounds to the smallest positive value, so their
    // reciprocals overflow. 1e20 fits but its square does not, and 3.4e38 is just below the
    // largest float.
    const double values[] = {1e-40, -1e-40, 1e20, -1e20, 3.4e38, -3.4e38, 1.4e-45};
    std::vector<double> start = Controls();
    for (double value : values) {
        // The pass at -1 gives the value to all controls at once; the others change one control
        // each, 32 passes for each value.
        for (int control = -1; control < PencilControlCount; ++control) {
            SCOPED_TRACE(testing::Message() << "control " << control << " at " << value);
            for (int i = 0; i < PencilControlCount; ++i) {
                // Writes every control each time, so nothing remains from the pass before.
                app->SetSliderValue(i, control < 0 || i == control ? value : start[i]);
            }
            // The export also records Animation1 as posed, so the recorded draw below keeps these
            // values even when Animation1 is the control that changed.
            RayScene scene = Export();
            EXPECT_TRUE(scene.allFinite);
            // Parts whose numbers are not finite may be missing here, so the full count of 169
            // blocks cannot be asked for.
            EXPECT_GE(scene.blocks.size(), 1u) << "the floor stays";
            view->make_current();
            Feedback drawn = RecordFeedback([&] { DrawNow(); });
            EXPECT_FALSE(drawn.polygons.empty());
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
}

}  // namespace
