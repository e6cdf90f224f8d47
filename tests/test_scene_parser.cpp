// Reading ray files: the modeler's exports in full, white space anywhere, and every way a
// file can break the grammar or a limit, each reported at its line and column.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "tests/test_files.h"
#include "zul_trace/scene_parser.h"

namespace {

// Feeds scene text to ParseScene and scene files to ReadSceneFile, then compares the Scene that
// comes back, or the error text, with exact expectations. Parsed, ErrorOf and Outcome hide the
// out-parameters of the call: the first expects success, the second a refusal, and the third takes
// either. Many texts start with kHeader, so the line and column in an expected message count from
// a known place. The last test leaves text aside and checks the Affine arithmetic that places
// objects.
const std::string kGoldenFolder = GOLDEN_FOLDER;

// Ends in a blank line, so text appended to it begins at column 1 of a fresh line. Adding or
// removing a line break here moves the line numbers in the expected messages below.
const char kHeader[] =
    "ZUL-raytracer 1.0\n\n"
    "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
    "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n";

// The six numbers all differ, so a swapped channel, or diffuse taken for ambient, shows up in a
// comparison.
const char kMaterial[] = "material={\n    diffuse=(1,0.5,0.25);\n    ambient=(0.1,0.2,0.3);\n}\n";

// A failed parse is reported with its message but does not stop the test: GoogleTest's ASSERT
// macros need a function that returns void. The caller then gets the scene as the parser left it,
// which is why callers assert sizes before they index.
Scene Parsed(const std::string& text) {
    Scene scene;
    std::string error;
    EXPECT_TRUE(ParseScene(text, "t.ray", &scene, &error)) << error;
    return scene;
}

// A text that parses by mistake is printed whole, since there is no error to show for it. The
// default limits apply unless a test passes smaller ones.
std::string ErrorOf(const std::string& text, const SceneLimits& limits = SceneLimits()) {
    Scene scene;
    std::string error;
    EXPECT_FALSE(ParseScene(text, "t.ray", &scene, &error, limits)) << text;
    return error;
}

// What reading the text says: nothing when it reads.
std::string Outcome(const std::string& text, const SceneLimits& limits) {
    Scene scene;
    std::string error;
    return ParseScene(text, "t.ray", &scene, &error, limits) ? "" : error;
}

// Compares each coordinate on its own, so a failure names the one that is off. The tolerance is
// absolute and leaves room for rounding only.
void ExpectNear(Vec3 got, Vec3 expected, double tolerance = 1e-12) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

TEST(SceneParser, ReadsTheModelersExportInFull) {
    Scene scene = Parsed(ReadWholeFile(kGoldenFolder + "/start-up.ray"));
    EXPECT_EQ(scene.camera.fov, 30);
    ExpectNear(scene.camera.position, {0, 0.8, 5});
    ExpectNear(scene.camera.direction, {0, -0.8, -5});
    ASSERT_EQ(scene.lights.size(), 1u);
    ExpectNear(scene.lights[0].direction, {-1, -2, -1});
    ExpectNear(scene.lights[0].colour, {0.7, 0.7, 0.7});
    ASSERT_EQ(scene.objects.size(), 169u);
    // One slot for each of the four shapes, indexed by the enum's integer value. The four expected
    // counts add up to the 169 objects: 36 + 1 + 31 + 101.
    int counts[4] = {0, 0, 0, 0};
    for (const SceneObject& object : scene.objects) {
        ++counts[int(object.shape)];
    }
    EXPECT_EQ(counts[int(Shape::Sphere)], 36);
    EXPECT_EQ(counts[int(Shape::Box)], 1);
    EXPECT_EQ(counts[int(Shape::Cone)], 31);
    EXPECT_EQ(counts[int(Shape::Mesh)], 101);

    // The floor: the transform, then scale(5, 0.01, 5), then translate(0.5, 0.5, 0.5).
    const SceneObject& floor = scene.objects[0];
    EXPECT_EQ(floor.shape, Shape::Box);
    // This corner of the box is moved to (0, 0, 0) by the translation, and scaling leaves it
    // there, so what remains is the translation part of the transform alone.
    ExpectNear(floor.toScene.Point({-0.5, -0.5, -0.5}), {-2.5, 0.496673, -22.450169});
    // The opposite corner goes to (1, 1, 1), then to (5, 0.01, 5), and the transform's rotation
    // mixes y and z. For y that gives 0.496673 + 0.0098 - 0.9933, about -0.4869. Applying the
    // three steps in another order would miss this point.
    ExpectNear(floor.toScene.Point({0.5, 0.5, 0.5}),
               {-2.5 + 5, 0.496673 + 0.01 * 0.980067 - 5 * 0.198669,
                -22.450169 + 0.01 * 0.198669 + 5 * 0.980067});
    ExpectNear(floor.material.diffuse, {0.5, 0.5, 0});
    ExpectNear(floor.material.ambient, {0.5, 0.5, 0});

    const SceneObject& tip = scene.objects[1];
    EXPECT_EQ(tip.shape, Shape::Cone);
    EXPECT_EQ(tip.height, 1);
    EXPECT_EQ(tip.bottomRadius, 0);
    EXPECT_EQ(tip.topRadius, 0.5);
    ExpectNear(tip.material.diffuse, {0.85, 0.85, 0.655});

    const SceneObject& strip = scene.objects[2];
    EXPECT_EQ(strip.shape, Shape::Mesh);
    EXPECT_EQ(strip.points.size(), 14u);
    // Asserted, not just expected, because faces[1] is read next and must exist.
    ASSERT_EQ(strip.faces.size(), 12u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(strip.faces[1], (std::array<int, 3>{2, 1, 3}));
}

TEST(SceneParser, TakesWhiteSpaceAnywhereBetweenTokens) {
    // Holds no white space except after the two parts of the header line, so brackets, commas and
    // semicolons alone must separate the tokens.
    const std::string compact =
        "ZUL-raytracer 1.0 camera{fov=45;position=(1,2,3);direction=(0,0,-1);}"
        "translate(1,2,3,scale(2,2,2,sphere{material={diffuse=(1,0,0);ambient=(0,1,0);}}))"
        "polymesh{points=((0,0,0),(1,0,0),(0,1,0));faces=((0,1,2));}";
    std::string spread;
    for (char c : compact) {
        // These characters may belong to a name or a number, so no white space goes after them:
        // "1.0" and "fov" must stay whole. The cast matters because isalnum is undefined for
        // negative char values.
        bool token = std::isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_';
        spread += c;
        if (!token) {
            spread += " \n\t ";
        }
    }
    // White space ahead of the header must be skipped as well.
    spread.insert(0, "\n\n  ");
    for (const std::string& text : {compact, spread}) {
        Scene scene = Parsed(text);
        EXPECT_EQ(scene.camera.fov, 45);
        ExpectNear(scene.camera.position, {1, 2, 3});
        // A scene without a light is accepted.
        EXPECT_TRUE(scene.lights.empty());
        // The sphere and the two objects wrapped around it come out as one scene object with a
        // combined toScene, so with the mesh there are two.
        ASSERT_EQ(scene.objects.size(), 2u);
        // Translate after scale: the unit sphere's top (0, 1, 0) lands at (1, 4, 3).
        ExpectNear(scene.objects[0].toScene.Point({0, 1, 0}), {1, 4, 3});
        ExpectNear(scene.objects[0].material.ambient, {0, 1, 0});
        EXPECT_EQ(scene.objects[1].points.size(), 3u);
    }
}

TEST(SceneParser, ReadsTheConeAndATransformsRowsAsColumnVectorsMultiply) {
    Scene scene = Parsed(std::string(kHeader) +
                         "transform(\n    (0,-1,0,10),\n    (1,0,0,20),\n     (0,0,1,30),\n"
                         "    (0,0,0,1),\ncone { height=2; bottom_radius=0.75; top_radius=0.25;\n" +
                         kMaterial + "})\n");
    ASSERT_EQ(scene.objects.size(), 1u);
    const SceneObject& cone = scene.objects[0];
    EXPECT_EQ(cone.height, 2);
    EXPECT_EQ(cone.bottomRadius, 0.75);
    EXPECT_EQ(cone.topRadius, 0.25);
    // Each row is multiplied by the column (1, 2, 3, 1): the first gives 0*1 - 1*2 + 0*3 + 10 = 8.
    // Reading the 3x3 part by columns would give 12 and 19 for x and y in place of 8 and 21.
    ExpectNear(cone.toScene.Point({1, 2, 3}), {10 - 2, 20 + 1, 30 + 3});
    ExpectNear(cone.material.diffuse, {1, 0.5, 0.25});
    ExpectNear(cone.material.ambient, {0.1, 0.2, 0.3});
}

TEST(SceneParser, SaysWhereAFileBreaksTheGrammarAndWhatWasExpected) {
    const std::string h = kHeader;  // six lines; an object starts on line 7
    // Columns count from 1. A wrong token is reported where it stands, past any white space: in
    // "camera { fov=30 }" the brace is at column 17. A value that reads well but is not allowed is
    // reported at its field's name, as fov=200 is at column 10. For "0x1" the number ends after
    // the 0, so the x at column 35 is the surprise. Index 2147483648 does not fit an int and fails
    // at its own column, 40, while 2147483647 fits and fails at the bracket of its face, 37.
    const std::pair<std::string, std::string> cases[] = {
        {"", "t.ray:1:1: expected the header \"ZUL-raytracer 1.0\""},
        {"ZUL-raytracer 2.0\n", "t.ray:1:14: expected the version 1.0 after \"ZUL-raytracer\""},
        {"ZUL-raytracer1.0\n", "t.ray:1:14: expected the version 1.0 after \"ZUL-raytracer\""},
        {"ZUL-raytracer 1.0\ncamera { fov=30 }", "t.ray:2:17: expected ';' after the value of fov"},
        {"ZUL-raytracer 1.0\ncamera { fov=200; }",
         "t.ray:2:10: expected a field of view between 0 and 180 degrees"},
        {"ZUL-raytracer 1.0\ncamera { fov=180; }",
         "t.ray:2:10: expected a field of view between 0 and 180 degrees"},
        {"ZUL-raytracer 1.0\ncamera { fov=0; }",
         "t.ray:2:10: expected a field of view between 0 and 180 degrees"},
        {"ZUL-raytracer 1.0\ncamera { zoom=2; }",
         "t.ray:2:10: expected a camera field (fov, position, direction), not zoom"},
        {"ZUL-raytracer 1.0\ncamera { direction=(0,0,0); }",
         "t.ray:2:10: expected a camera direction of some length"},
        {"ZUL-raytracer 1.0\ndirectional_light { direction=(1,2); }",
         "t.ray:2:35: expected ',' between the numbers of the light's direction"},
        {"ZUL-raytracer 1.0\ndirectional_light { direction=(0,0,0); }",
         "t.ray:2:21: expected a light direction of some length"},
        {h + "teapot { }",
         "t.ray:7:1: expected camera, directional_light or an object (transform, scale, "
         "translate, sphere, box, cone, polymesh), not teapot"},
        {h + "42", "t.ray:7:1: expected camera, directional_light or an object"},
        {h + "sphere { material={ diffuse=(1,1,1e999); } }",
         "t.ray:7:34: expected a finite number for the diffuse colour"},
        {h + "sphere { material={ diffuse=(1,1,nan); } }",
         "t.ray:7:34: expected a number for the diffuse colour"},
        {h + "sphere { material={ diffuse=(1,1,0x1); } }",
         "t.ray:7:35: expected ')' to close the diffuse colour"},
        {h + "sphere { material={ shine=(1,1,1); } }",
         "t.ray:7:21: expected a material field (diffuse, ambient), not shine"},
        {h + "sphere { height=1; }",
         "t.ray:7:10: expected a field of the object (material), not height"},
        {h + "cone { radius=1; }",
         "t.ray:7:8: expected a field of the object (height, bottom_radius, top_radius, "
         "material), not radius"},
        {h + "scale(1,2,sphere{})", "t.ray:7:11: expected a number for the z of scale"},
        {h + "scale(1,2,3,sphere{}", "t.ray:7:21: expected ')' to close scale"},
        {h + "translate(1,2,3)", "t.ray:7:16: expected ',' after the z of translate"},
        {h + "translate(1,2,3,)", "t.ray:7:17: expected the object inside translate"},
        {h + "transform((1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,1,1),sphere{})",
         "t.ray:7:51: expected the object of an affine transform, whose last row is (0,0,0,1)"},
        {h + "transform((1,0,0,0),(0,1,0,0),(0,0,1,0),sphere{})",
         "t.ray:7:41: expected '(' to open row 4 of a transform"},
        {h + "polymesh { points=((0,0,0),(1,0,0),(0,1,0)); faces=((0,1,3)); }",
         "t.ray:7:53: expected faces whose points are among the mesh's 3"},
        {h + "polymesh { points=((0,0,0)); faces=((0,-1,0)); }",
         "t.ray:7:40: expected a point index, a whole number from 0"},
        {h + "polymesh { points=((0,0,0)); faces=((0,2147483648,0)); }",
         "t.ray:7:40: expected a point index, a whole number from 0"},
        {h + "polymesh { points=((0,0,0)); faces=((0,2147483647,0)); }",
         "t.ray:7:37: expected faces whose points are among the mesh's 1"},
        {h + "polymesh { points=((0,0,0)); faces=((0,0.5,0)); }",
         "t.ray:7:40: expected a point index, a whole number from 0"},
        {h + "polymesh { points=((0,0,0)); faces=((0,0)); }",
         "t.ray:7:41: expected ',' between the indices of a face"},
        {h + "polymesh { points=((0,0,0))", "t.ray:7:28: expected ';' after the points"},
        {h + "box {\n  material={\n",
         "t.ray:9:1: expected a material field (diffuse, ambient) or '}'"},
    };
    for (const auto& [text, error] : cases) {
        std::string got = ErrorOf(text);
        // Only the start of the message is compared, so a case may leave out its tail, as the one
        // for "42" does. A message shorter than the expected text still fails.
        EXPECT_EQ(got.substr(0, error.size()), error) << text;
    }
}

TEST(SceneParser, TakesAFieldOfViewJustInsideItsBounds) {
    // Both bounds are exclusive: 0 and 180 themselves are refused among the cases above. The two
    // values have three decimals, so the six that std::to_string writes lose nothing.
    for (double fov : {0.001, 179.999}) {
        Scene scene;
        std::string error;
        std::string text = "ZUL-raytracer 1.0\ncamera { fov=" + std::to_string(fov) + "; }";
        ASSERT_TRUE(ParseScene(text, "t.ray", &scene, &error)) << error;
        EXPECT_DOUBLE_EQ(scene.camera.fov, fov);
    }
}

TEST(SceneParser, RefusesWhatAFileMayNotAsk) {
    SceneLimits small;
    small.points = 4;
    small.faces = 2;
    small.objects = 3;
    small.depth = 3;
    const std::string h = kHeader;
    // The points stand 8 columns apart from column 18, so the fifth, one past the limit, is at 18
    // + 4*8 = 50.
    EXPECT_EQ(ErrorOf(h + "polymesh{points=((0,0,0),(0,0,0),(0,0,0),(0,0,0),(0,0,0));}", small),
              "t.ray:7:50: expected at most 4 points in one mesh and in the scene");
    // The limit also covers the scene's total: three points in the first mesh and two in the
    // second make five, though neither mesh has more than four. The second mesh starts at column
    // 44 and its second point is at 69.
    EXPECT_EQ(ErrorOf(h + "polymesh{points=((0,0,0),(0,0,0),(0,0,0));}"
                          "polymesh{points=((0,0,0),(0,0,0));}",
                      small),
              "t.ray:7:69: expected at most 4 points in one mesh and in the scene");
    EXPECT_EQ(ErrorOf(h + "polymesh{points=((0,0,0));faces=((0,0,0),(0,0,0),(0,0,0));}", small),
              "t.ray:7:50: expected at most 2 faces in one mesh and in the scene");
    // At the limits, across meshes: taken; one past: refused where it is passed.
    EXPECT_EQ(Outcome(h + "polymesh{points=((0,0,0),(0,0,0));faces=((0,0,0));}"
                          "polymesh{points=((0,0,0),(0,0,0));faces=((0,0,0));}",
                      small),
              "");
    EXPECT_EQ(Outcome(h + "polymesh{points=((0,0,0));faces=((0,0,0));}"
                          "polymesh{points=((0,0,0));faces=((0,0,0),(0,0,0));}",
                      small),
              "t.ray:7:85: expected at most 2 faces in one mesh and in the scene");
    EXPECT_EQ(Outcome(h + "sphere{} sphere{} box{}", small), "");
    // Three wrappers around one sphere pass with the object limit at 3, so the wrappers do not
    // count as objects, and an object may lie inside as many others as the depth limit says.
    EXPECT_EQ(Outcome(h + "scale(1,1,1,scale(1,1,1,scale(1,1,1,sphere{})))", small), "");
    EXPECT_EQ(ErrorOf(h + "sphere{} sphere{} box{} box{}", small),
              "t.ray:7:25: expected at most 3 objects");
    // Each "scale(1,1,1," takes 12 columns. The fourth scale lies inside three others and is
    // taken; the sphere lies inside four and is refused at column 4*12 + 1 = 49.
    EXPECT_EQ(ErrorOf(h + "scale(1,1,1,scale(1,1,1,scale(1,1,1,scale(1,1,1,sphere{})))))", small),
              "t.ray:7:49: expected objects nested at most 3 deep");
    // The text is never closed and nests 100000 deep, yet the error must come from the depth
    // limit. A reader that went down the whole way before checking could run out of stack.
    std::string deep = h;
    for (int i = 0; i < 100000; ++i) {
        deep += "translate(0,0,0,";
    }
    EXPECT_EQ(ErrorOf(deep).substr(0, 57), "t.ray:7:1041: expected objects nested at most 64 deep");
    // By default, a sphere may lie 64 deep in other objects, and no deeper.
    auto nested = [&](int depth) {
        std::string text = h;
        for (int i = 0; i < depth; ++i) {
            text += "translate(0,0,0,";
        }
        return text + "sphere{}" + std::string(depth, ')');
    };
    EXPECT_EQ(Outcome(nested(64), SceneLimits()), "");
    EXPECT_EQ(Outcome(nested(65), SceneLimits()),
              "t.ray:7:1041: expected objects nested at most 64 deep");
    // The limits a file meets by default, too large to build a file past in a test.
    SceneLimits limits;
    EXPECT_EQ(limits.points, 10000000u);
    EXPECT_EQ(limits.faces, 10000000u);
    EXPECT_EQ(limits.objects, 1000000u);
}

TEST(SceneParser, EveryCutOfAnExportEndsCleanly) {
    // Each prefix of a block is either a whole scene or an error at or before its end.
    std::string text = ReadWholeFile(kGoldenFolder + "/start-up.ray");
    // Takes the text up to the first transform that follows the first cone. Parsing each prefix
    // from the start makes the work grow with the square of the length, so a short stretch is
    // enough.
    std::string firstBlocks = text.substr(0, text.find("transform(", text.find("cone {")));
    // The bound is inclusive, so both the empty text and the whole stretch are tried.
    for (size_t cut = 0; cut <= firstBlocks.size(); ++cut) {
        Scene scene;
        std::string error;
        std::string prefix = firstBlocks.substr(0, cut);
        if (ParseScene(prefix, "cut.ray", &scene, &error)) {
            continue;
        }
        // The place the message gives, as line and column, lies within the cut or at its end.
        int line = 0, column = 0;
        // Both numbers must be read, or the search below would run on zeros.
        ASSERT_EQ(std::sscanf(error.c_str(), "cut.ray:%d:%d:", &line, &column), 2) << error;
        size_t lineStart = 0;
        // Finds the offset where the reported line begins by stepping past line - 1 line breaks. A
        // line number beyond the cut runs out of breaks and fails the assertion.
        for (int l = 1; l < line; ++l) {
            lineStart = prefix.find('\n', lineStart);
            ASSERT_NE(lineStart, std::string::npos) << cut << ": " << error;
            ++lineStart;
        }
        // Columns count from 1, hence the - 1. A report of 2:17 after an 18-character first line
        // gives 18 + 17 - 1 = 34. An offset equal to the cut is allowed: it means that the text
        // ended too soon.
        EXPECT_LE(lineStart + column - 1, cut) << error;
    }
}

TEST(SceneParser, ReadsFilesAndSaysWhyOneCannotBeRead) {
    Scene scene;
    std::string error;
    EXPECT_TRUE(ReadSceneFile(kGoldenFolder + "/bent-and-tilted.ray", &scene, &error)) << error;
    EXPECT_EQ(scene.objects.size(), 169u);
    std::string missing = TestFilePath("missing.ray");
    EXPECT_FALSE(ReadSceneFile(missing, &scene, &error));
    EXPECT_EQ(error, missing + ": No such file or directory");
    std::string bad = TestFilePath("bad.ray");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before it is read back.
    std::ofstream(bad) << kHeader << "sphere {\n  material={ diffuse=(1,1,1) }\n}\n";
    EXPECT_FALSE(ReadSceneFile(bad, &scene, &error));
    EXPECT_EQ(error, bad + ":8:30: expected ';' after the value of diffuse");
    EXPECT_EQ(SceneLimits().fileBytes, size_t(1) << 30);

    // What is not a file says what it is; a file past the cap says where reading stopped.
    std::string pipe = TestFilePath("pipe.ray"), folder = TestFilePath("folder.ray");
    // A pipe left by an earlier run would make mkfifo fail, so it is removed first. A folder left
    // behind does no harm, since it is still a folder.
    std::remove(pipe.c_str());
    mkfifo(pipe.c_str(), 0600);
    mkdir(folder.c_str(), 0700);
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. The refusal has to come without such a wait, or the test hangs.
    EXPECT_FALSE(ReadSceneFile(pipe, &scene, &error));
    EXPECT_EQ(error, pipe + ": is a named pipe, not a file");
    EXPECT_FALSE(ReadSceneFile(folder, &scene, &error));
    EXPECT_EQ(error, folder + ": is a folder");
    std::string sized = TestFilePath("sized.ray");
    std::string text = std::string(kHeader) + "sphere {\n}\n";
    std::ofstream(sized) << text;
    SceneLimits limits;
    // A file exactly as long as the cap is accepted.
    limits.fileBytes = text.size();
    EXPECT_TRUE(ReadSceneFile(sized, &scene, &error, limits)) << error;
    // One byte less cuts off only the final line break. What is left is a whole scene, yet the
    // file is still refused rather than read as if it ended there.
    limits.fileBytes = text.size() - 1;
    EXPECT_FALSE(ReadSceneFile(sized, &scene, &error, limits));
    // Reading stops after the last line's "}".
    EXPECT_EQ(error, sized + ":8:2: expected the end of the file within " +
                         std::to_string(text.size() - 1) + " bytes");
    // A file past the cap whose start is no scene is refused by its start, unread past it.
    std::string noise = TestFilePath("noise.ray");
    // 196608 bytes against a cap of 65536, so the file is too long and also wrong from its first
    // byte.
    std::ofstream(noise) << std::string(3 << 16, '\x9c');
    limits.fileBytes = 1 << 16;
    EXPECT_FALSE(ReadSceneFile(noise, &scene, &error, limits));
    EXPECT_EQ(error, noise + ":1:1: expected the header \"ZUL-raytracer 1.0\"");
    // A name's control characters are shown escaped, so that none acts on a terminal.
    std::string controls = TestFilePath("evil\x1b]0;x\x07\xc2\x9b.ray");
    std::ofstream(controls) << "x";
    EXPECT_FALSE(ReadSceneFile(controls, &scene, &error));
    // The escapes are written byte by byte, so the pair c2 9b appears as two of them.
    EXPECT_EQ(error, TestFilePath("evil\\x1b]0;x\\x07\\xc2\\x9b.ray") +
                         ":1:1: expected the header \"ZUL-raytracer 1.0\"");
    std::remove(noise.c_str());
    std::remove(controls.c_str());
    EXPECT_EQ(SizeInWords(size_t(1) << 30), "1 GiB");
    EXPECT_EQ(SizeInWords(3 << 20), "3 MiB");
    // 1536 is not a whole number of the larger units, so it is given in bytes rather than rounded.
    EXPECT_EQ(SizeInWords(1536), "1536 bytes");
}

TEST(SceneParser, MessagesQuoteLongTokensShort) {
    Scene scene;
    std::string error;
    // The message keeps the first 40 of the 300 letters and puts an ellipsis for the rest.
    std::string word(300, 'x');
    EXPECT_FALSE(ParseScene(std::string(kHeader) + word + " {", "w.ray", &scene, &error));
    EXPECT_EQ(error,
              "w.ray:7:1: expected camera, directional_light or an object (transform, "
              "scale, translate, sphere, box, cone, polymesh), not " +
                  std::string(40, 'x') + "\u2026");
    // 2 + 399 = 401 characters, one too many. Below, substr(1) drops the leading 0, which leaves
    // exactly 400 and a number that starts with its point, and that is taken.
    std::string number = "0." + std::string(399, '0');
    EXPECT_FALSE(ParseScene(std::string(kHeader) + "translate(" + number + ",0,0, sphere {})",
                            "n.ray", &scene, &error));
    EXPECT_EQ(error,
              "n.ray:7:11: expected a number of at most 400 characters for the x of "
              "translate");
    EXPECT_TRUE(
        ParseScene(std::string(kHeader) + "translate(" + number.substr(1) + ",0,0, sphere {})",
                   "n.ray", &scene, &error))
        << error;
}

TEST(Affine, ComposesAndInverts) {
    Affine a;
    // The entries not set here keep their defaults, which the expected values below show to be
    // zero off the diagonal.
    a.m[0][0] = 2, a.m[0][1] = 1, a.m[0][3] = 5;
    a.m[1][1] = 3, a.m[1][3] = -1;
    a.m[2][0] = 1, a.m[2][2] = 4, a.m[2][3] = 2;
    Affine inverse;
    ASSERT_TRUE(a.Inverse(&inverse));
    for (Vec3 p : {Vec3{1, 2, 3}, Vec3{-4, 0.5, 9}}) {
        ExpectNear(inverse.Point(a.Point(p)), p, 1e-12);
        ExpectNear(a.Then(inverse).Point(p), p, 1e-12);
    }
    // The first row gives 2 + 1 + 5 = 8. For the direction below, the translation 5 is left out,
    // so the same row gives 3.
    ExpectNear(a.Point({1, 1, 1}), {8, 2, 7});
    ExpectNear(a.Direction({1, 1, 1}), {3, 3, 5});
    Affine flat = a;
    // The second row's 3x3 part is now all zeros, so every point lands on one plane and no inverse
    // exists.
    flat.m[1][1] = 0;
    EXPECT_FALSE(flat.Inverse(&inverse));
    Affine huge;
    // The product of the three scales is 1e-600, far below the smallest double, and underflows to
    // zero. Such a matrix is refused like a flat one.
    huge.m[0][0] = huge.m[1][1] = huge.m[2][2] = 1e-200;
    EXPECT_FALSE(huge.Inverse(&inverse));
}

}  // namespace
