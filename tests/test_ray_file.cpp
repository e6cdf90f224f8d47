// The ray file's exact text: preamble, each primitive's block, the body's strip meshes, and
// what happens with no file, a null path or a file that cannot be written.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "drawing/draw_settings.h"
#include "drawing/primitives.h"
#include "drawing/ray_file.h"
#include "tests/clean_state.h"
#include "tests/gl_context.h"
#include "tests/test_files.h"

namespace {

// Ends with a blank line. It is an array, not a pointer, so the strip test can cut it off by
// sizeof kPreamble - 1.
const char kPreamble[] =
    "ZUL-raytracer 1.0\n\n"
    "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
    "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n";

// The third row is indented by five spaces where the others have four. The tests compare the text
// exactly, so the uneven row has to stay. The bracket opened here is closed at the end of each
// block.
const char kIdentity[] =
    "transform(\n"
    "    (1.000000,0.000000,0.000000,0.000000),\n"
    "    (0.000000,1.000000,0.000000,0.000000),\n"
    "     (0.000000,0.000000,1.000000,0.000000),\n"
    "    (0.000000,0.000000,0.000000,1.000000),\n";

// What a block carries when the test sets no colour before drawing: the same grey in both lines.
const char kGreyMaterial[] =
    "material={\n"
    "    diffuse=(0.500000,0.500000,0.500000);\n"
    "    ambient=(0.500000,0.500000,0.500000);\n"
    "}\n";

// Gives each test a GL context, because the transform in a block follows the modelview matrix, and
// a path of its own to export to.
class RayFileTest : public GlContextTest {
  protected:
    void SetUp() override {
        // Goes first, as the GL calls after it need a current context.
        GlContextTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        path = TestFilePath("scene.ray");
    }

    // Writes what draw issues into a fresh ray file and returns the file's text.
    template <typename Draw>
    std::string Written(Draw draw) {
        // The capture covers the opening alone and ends before draw runs, so a draw function may
        // start a capture of its own; gtest allows one at a time.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(BeginRayFile(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Ray file format output is buggy (qiro)\n");
        draw();
        // The file is closed before it is read back, so that no text still waiting in a buffer is
        // missed.
        EXPECT_TRUE(EndRayFile());
        return ReadWholeFile(path);
    }

    std::string path;
};

TEST_F(RayFileTest, EmptyModelWritesThePreambleOnly) {
    EXPECT_EQ(Written([] {}), kPreamble);
    EXPECT_EQ(DrawSettings::Singleton()->rayFile, nullptr);
}

// The radius becomes the three scale factors. The closing "}))" ends the sphere, the scale and the
// transform in turn.
TEST_F(RayFileTest, SphereUnderTheIdentity) {
    EXPECT_EQ(Written([] { RenderSphere(0.5); }),
              std::string(kPreamble) + kIdentity + "scale(0.500000,0.500000,0.500000,sphere {\n" +
                  kGreyMaterial + "}))\n");
}

// The box closes with one bracket more than the sphere, for its translate; the cone and the
// polymesh, which have no scale, close with the transform's alone. The lambdas capture nothing, so
// they convert to the plain function pointers of the table.
TEST_F(RayFileTest, EachPrimitiveWritesItsOwnBlock) {
    struct Case {
        void (*draw)();
        const char* opening;
        const char* closing;
    } cases[] = {
        {[] { RenderBox(1, 2, 3.5); },
         "scale(1.000000,2.000000,3.500000,translate(0.5,0.5,0.5,box {\n", "})))\n"},
        {[] { RenderCylinder(2, 0.5, 0.25); },
         "cone { height=2.000000; bottom_radius=0.500000; top_radius=0.250000;\n", "})\n"},
        {[] { RenderTriangle(0, 0, 0, 1, 0, 0, 0, -1, 2); },
         "polymesh { points=((0.000000,0.000000,0.000000),(1.000000,0.000000,0.000000),"
         "(0.000000,-1.000000,2.000000)); faces=((0,1,2));\n",
         "})\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.draw),
                  std::string(kPreamble) + kIdentity + c.opening + kGreyMaterial + c.closing);
    }
}

// GL keeps a matrix column by column, with the translation in its last column; the file writes
// rows, so 1, 2 and 3 each end a row.
TEST_F(RayFileTest, TranslationStandsAtTheEndOfTheFirstThreeRows) {
    std::string text = Written([] {
        glTranslated(1, 2, 3);
        RenderSphere(1);
    });
    EXPECT_NE(text.find("    (1.000000,0.000000,0.000000,1.000000),\n"
                        "    (0.000000,1.000000,0.000000,2.000000),\n"
                        "     (0.000000,0.000000,1.000000,3.000000),\n"
                        "    (0.000000,0.000000,0.000000,1.000000),\n"),
              std::string::npos);
}

// Ambient is set to white and diffuse to red, so a block that wrote the ambient colour would show
// up as a difference.
TEST_F(RayFileTest, MaterialIsTheDiffuseColourTwice) {
    std::string text = Written([] {
        SetMaterialAmbient(1, 1, 1);
        SetMaterialDiffuse(1, 0, 0);
        RenderSphere(1);
    });
    EXPECT_NE(text.find("material={\n    diffuse=(1.000000,0.000000,0.000000);\n"
                        "    ambient=(1.000000,0.000000,0.000000);\n}\n"),
              std::string::npos);
}

// Both exports go to the same path, but Written returns the text itself, so the first is still
// there to compare after the second replaces its file.
TEST_F(RayFileTest, BothCylinderKindsWriteTheSameConeAtEveryQuality) {
    for (QualityLevel level :
         {QualityLevel::High, QualityLevel::Medium, QualityLevel::Low, QualityLevel::Poor}) {
        SetQualityLevel(level);
        std::string hex = Written([] { RenderHexCylinder(1, 0.5, 0.25); });
        std::string smooth = Written([] { RenderCylinder(1, 0.5, 0.25); });
        EXPECT_EQ(hex, smooth);
        EXPECT_NE(hex.find("cone { height=1.000000; bottom_radius=0.500000; top_radius=0.250000;"),
                  std::string::npos);
    }
}

// Lower and upper points alternate, so pair i has the indices 2i and 2i + 1. Each second face
// swaps its first two corners, (2,1,3) and not (1,2,3), which keeps the winding the same along the
// strip: three pairs give six points and four faces.
TEST_F(RayFileTest, StripWritesAMeshThatKeepsItsOrientation) {
    Vector3 lower[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Vector3 upper[3] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0.5f}};
    Vector3 normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    std::string text = Written([&] {
        SetMaterialDiffuse(1, 0.86f, 0);
        RenderTriangleStrip(lower, upper, normals, 3);
    });
    EXPECT_EQ(text.substr(sizeof kPreamble - 1),
              std::string(kIdentity) +
                  "polymesh { points=((0.000000,0.000000,0.000000),(0.000000,1.000000,0.000000),"
                  "(1.000000,0.000000,0.000000),(1.000000,1.000000,0.000000),"
                  "(2.000000,0.000000,0.000000),(2.000000,1.000000,0.500000)); "
                  "faces=((0,1,2),(2,1,3),(2,3,4),(4,3,5));\n"
                  "material={\n    diffuse=(1.000000,0.860000,0.000000);\n"
                  "    ambient=(1.000000,0.860000,0.000000);\n}\n"
                  "})\n");
}

// The second text is shorter than the first, so a file opened without being emptied would still
// hold part of the sphere.
TEST_F(RayFileTest, SecondExportToTheSameNameReplacesTheFirst) {
    Written([] { RenderSphere(1); });
    EXPECT_EQ(Written([] {}), kPreamble);
}

// The notice is printed even when the path is null. A null path given while a file is open returns
// false but does not close that file: the sphere drawn afterwards still lands in it, as its one
// block.
TEST_F(RayFileTest, NullPathWarnsAndLeavesAnOpenFileOpen) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BeginRayFile(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ray file format output is buggy (qiro)\n");

    testing::internal::CaptureStderr();
    ASSERT_TRUE(BeginRayFile(path.c_str()));
    EXPECT_FALSE(BeginRayFile(nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(DrawSettings::Singleton()->rayFile, nullptr);
    RenderSphere(1);
    EXPECT_TRUE(EndRayFile());
    EXPECT_EQ(ParseRayScene(ReadWholeFile(path)).blocks.size(), 1u);
}

TEST_F(RayFileTest, FileThatCannotBeCreatedLeavesRayModeOff) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BeginRayFile("/nonexistent-folder/scene.ray"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(DrawSettings::Singleton()->rayFile, nullptr);
}

// On Linux /dev/full opens normally and fails each write with "no space left". Whether the failure
// comes while drawing or at the close, EndRayFile has to return false, and it still clears
// rayFile.
TEST_F(RayFileTest, FullDiskIsReportedWhenTheFileCloses) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(BeginRayFile("/dev/full"));
    testing::internal::GetCapturedStderr();
    for (int i = 0; i < 100; ++i) {
        RenderSphere(1);
    }
    EXPECT_FALSE(EndRayFile());
    EXPECT_EQ(DrawSettings::Singleton()->rayFile, nullptr);
}

TEST_F(RayFileTest, BlockWithNoFileOpenEndsTheProgram) {
    // The dying child starts afresh rather than as a fork of this process, whose threads
    // (the tracer's, from the tests that trace in process) a fork would not take along.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The expected message is a regular expression, in which each full stop matches any character.
    EXPECT_EXIT(WriteRayTransform(identity), testing::ExitedWithCode(255),
                "No .ray file opened for writing, bailing out.\n");
    EXPECT_EXIT(WriteRayMaterial(DrawSettings::Singleton()->diffuse), testing::ExitedWithCode(255),
                "No .ray file opened for writing, bailing out.\n");
}

}  // namespace
