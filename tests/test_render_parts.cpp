// pencil-render's parts that need no GL: its options, the poses of a sequence, frame names
// and the PNG writer, read back by real image readers.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/cores.h"
#include "cli/picture_file.h"
#include "model/pencil_pose.h"
#include "pencil_render/frame_sequence.h"
#include "pencil_render/frame_workers.h"
#include "pencil_render/render_options.h"
#include "tests/run_program.h"
#include "tests/test_files.h"
#include "tests/usage_check.h"
#include "viewing/orbit_camera.h"

namespace {

// Bundles what one call of the parser gives back, so a test can check the outcome, read the
// options and print the error text when an outcome is not the expected one.
struct Parsed {
    ParseOutcome outcome;
    RenderCommand options;
    std::string error;
};

// Takes the arguments without a program name, so args[0] is already the first option or file. The
// vector is passed by value so that a braced list can be written at the call. The options and the
// error start fresh on each call, and nothing carries over from an earlier parse.
Parsed Parse(std::vector<const char*> args) {
    Parsed parsed;
    parsed.outcome =
        ParseRenderCommand(int(args.size()), args.data(), &parsed.options, &parsed.error);
    return parsed;
}

TEST(RenderCommandLine, TheUsageAgreesWithTheOptionTable) {
    // Every option of the table, by each of its names, and none of the outputs required.
    RenderCommand command;
    const std::string usage = RenderUsage();
    ExpectUsageNamesEveryOption(usage, RenderOptionTable(&command));
    // The usage text is checked line by line, because the brackets that mark optional parts are
    // matched within one line.
    std::istringstream lines(usage);
    // The forms of the command, each without its optional parts; the last line says what
    // the brackets cannot.
    for (std::string line;
         std::getline(lines, line) && line.find("(at least") == std::string::npos;) {
        // The space before -o keeps it from matching inside a longer word that merely contains
        // those two characters, as --o... would.
        for (const char* output : {" -o", "--ray", "--mesh"}) {
            EXPECT_EQ(WithoutOptionalParts(line).find(output), std::string::npos) << line;
        }
    }
    // The loop above stops at this line, or runs to the end of the text if it is absent, so its
    // presence needs a check of its own.
    EXPECT_NE(usage.find("(at least one of -o, --ray and --mesh)"), std::string::npos);
    // As the parser has it: any one of them alone is a call, none is none.
    for (const auto& [output, name] :
         {std::pair{"-o", "x.png"}, std::pair{"--ray", "x.ray"}, std::pair{"--mesh", "x.glb"}}) {
        EXPECT_EQ(Parse({output, name}).outcome, ParseOutcome::Run) << output;
    }
    // An empty list gives a count of zero and a data pointer that may be null, so the parser must
    // not read a first argument before looking at the count.
    EXPECT_EQ(Parse({}).outcome, ParseOutcome::Usage);
}

TEST(RenderCommandLine, DefaultsAreTheModelWindowsStartUp) {
    Parsed p = Parse({"-o", "out.png"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.picturePath, "out.png");
    EXPECT_EQ(p.options.posePath, "");
    EXPECT_EQ(p.options.width, 340);
    EXPECT_EQ(p.options.height, 296);
    EXPECT_EQ(p.options.renderMode, RenderMode::Normal);
    EXPECT_EQ(p.options.qualityLevel, QualityLevel::Medium);
    EXPECT_FALSE(p.options.IsSequence());
    EXPECT_EQ(p.options.sequence, SequenceKind::Still);
    EXPECT_EQ(p.options.onlyFrame, -1);
    EXPECT_EQ(p.options.jobs, 0);
}

TEST(RenderCommandLine, ReadsEveryOptionInEitherSpelling) {
    Parsed p = Parse({"pose.pos", "-o", "a.BMP", "--ray=a.ray", "--size", "1920x1080",
                      "--mode=wireframe", "--quality", "poor"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.posePath, "pose.pos");
    EXPECT_EQ(p.options.picturePath, "a.BMP");
    EXPECT_EQ(p.options.rayPath, "a.ray");
    EXPECT_EQ(p.options.width, 1920);
    EXPECT_EQ(p.options.height, 1080);
    EXPECT_EQ(p.options.renderMode, RenderMode::Wireframe);
    EXPECT_EQ(p.options.qualityLevel, QualityLevel::Poor);

    // Names in UTF-8 are taken up to the C1 controls' edges: U+00A0 just past them, 0xC2
    // before a byte below them, and a byte of another encoding alone.
    for (const char* name : {"caf\xc3\xa9.png", "\xc2\xa0.png", "\xc2\x7e.png", "\x85.png"}) {
        EXPECT_EQ(Parse({"-o", name}).outcome, ParseOutcome::Run) << name;
    }

    const std::pair<const char*, RenderMode> modes[] = {{"normal", RenderMode::Normal},
                                                        {"flat", RenderMode::FlatShaded},
                                                        {"wireframe", RenderMode::Wireframe}};
    for (auto [name, mode] : modes) {
        EXPECT_EQ(Parse({"-o", "a.png", "--mode", name}).options.renderMode, mode) << name;
    }
    const std::pair<const char*, QualityLevel> qualities[] = {{"high", QualityLevel::High},
                                                              {"medium", QualityLevel::Medium},
                                                              {"low", QualityLevel::Low},
                                                              {"poor", QualityLevel::Poor}};
    for (auto [name, quality] : qualities) {
        EXPECT_EQ(Parse({"-o", "a.png", "--quality", name}).options.qualityLevel, quality) << name;
    }

    p = Parse({"--from", "a.pos", "--to", "b.pos", "--frames", "12", "-o", "f-%03d.png", "--frame",
               "11", "--jobs", "3"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.sequence, SequenceKind::FromTo);
    EXPECT_EQ(p.options.fromPath, "a.pos");
    EXPECT_EQ(p.options.toPath, "b.pos");
    EXPECT_EQ(p.options.frames, 12);
    EXPECT_EQ(p.options.onlyFrame, 11);
    EXPECT_EQ(p.options.jobs, 3);

    p = Parse({"cam.pos", "--sweep-animation1", "-10.5:90", "--frames", "2", "--ray", "r%d.ray"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.sequence, SequenceKind::Sweep);
    EXPECT_EQ(p.options.sweepFrom, -10.5);
    EXPECT_EQ(p.options.sweepTo, 90);
    EXPECT_EQ(Parse({"-o", "x.png", "--help"}).outcome, ParseOutcome::Help);

    // The largest values each option takes.
    p = Parse({"--sweep-animation1", "0:1", "--frames", "1000000", "--frame", "999999", "--jobs",
               "4096", "--size", "16384x16384", "-o", "f%d.png"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.frames, 1000000);
    EXPECT_EQ(p.options.onlyFrame, 999999);
    EXPECT_EQ(p.options.jobs, 4096);
    EXPECT_EQ(p.options.width, 16384);
    EXPECT_EQ(p.options.height, 16384);

    // A video of a turntable, at each end of the rates, in any case of its ending.
    for (const auto& [name, fps] : {std::pair{"turn.MP4", "1"}, std::pair{"turn.webm", "240"},
                                    std::pair{"t/turn.gif", "50"}, std::pair{"g.gif", "1"}}) {
        p = Parse({"posed.pos", "--turntable", "--frames", "5", "-o", name, "--fps", fps});
        ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
        EXPECT_EQ(p.options.sequence, SequenceKind::Turntable);
        EXPECT_TRUE(p.options.IsVideo()) << name;
        EXPECT_EQ(p.options.fps, std::atoi(fps));
    }
    // The largest pictures FFmpeg takes, an MP4's odd side grown even.
    for (const char* size : {"16384x16128", "16383x16127", "16128x16384"}) {
        for (const char* video : {"big.webm", "big.mp4", "big.gif"}) {
            p = Parse({"--turntable", "--frames", "1", "--size", size, "-o", video});
            EXPECT_EQ(p.outcome, ParseOutcome::Run) << size << " " << video << ": " << p.error;
        }
    }
    p = Parse({"--keys", "a.pos", "b.pos", "c.pos", "--frames", "3", "-o", "k.gif", "--jobs", "2"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.sequence, SequenceKind::Keys);
    EXPECT_EQ(p.options.keyPaths, (std::vector<std::string>{"a.pos", "b.pos", "c.pos"}));
    EXPECT_EQ(p.options.jobs, 2);
    // The first frame of the shortest sequence, and as few frames as keys.
    p = Parse({"--turntable", "--frames", "1", "--frame", "0", "-o", "f-%d.png"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_EQ(p.options.onlyFrame, 0);
    EXPECT_EQ(p.options.frames, 1);
    p = Parse({"--keys", "a.pos", "b.pos", "--frames", "2", "-o", "f-%d.png"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    p = Parse({"--turntable", "--frames", "5", "-o", "f-%d.png"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
    EXPECT_FALSE(p.options.IsVideo());
    EXPECT_EQ(p.options.fps, 0) << "a video's rate unless told: kDefaultFramesPerSecond";
}

TEST(RenderCommandLine, RefusesWhatItCannotDoAndSaysWhy) {
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{}, "nothing to write: give -o, --ray, --mesh or more than one"},
        {{"-o", "a.jpg"}, "the picture's name must end in .png or .bmp"},
        {{"-o", ".png"}, "the picture's name must end in .png or .bmp"},
        {{"-o"}, "-o needs a value"},
        {{"-o", "a.png", "--bogus"}, "unknown option --bogus"},
        {{"-o", "a.png", "-x"}, "unknown option -x"},
        {{"a.pos", "b.pos", "-o", "a.png"}, "more than one POSE.pos"},
        {{"a.pos", "b.BMP"}, "more than one POSE.pos: for the picture, give -o b.BMP"},
        {{"-o", "a.png", "--size", "0x10"},
         "bad value for --size: \"0x10\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--size", "16385x10"},
         "bad value for --size: \"16385x10\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--size", "340"},
         "bad value for --size: \"340\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--size", "+3x4"},
         "bad value for --size: \"+3x4\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--size", "3x4x"},
         "bad value for --size: \"3x4x\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--mode", "Flat"},
         "bad value for --mode: \"Flat\", expected normal, flat or wireframe"},
        {{"-o", "a.png", "--quality", "best"},
         "bad value for --quality: \"best\", expected high, medium, low or poor"},
        {{"-o", "a.png", "--frames", "3"}, "--frames needs a sequence"},
        {{"--from", "a.pos", "-o", "f%d.png", "--frames", "3"}, "--from and --to go together"},
        {{"--from", "a", "--to", "b", "-o", "f%d.png"}, "a sequence needs --frames N"},
        {{"--from", "a", "--to", "b", "--frames", "0", "-o", "f%d.png"},
         "bad value for --frames: \"0\", expected N from 1 to 1000000"},
        {{"p.pos", "--from", "a", "--to", "b", "--frames", "2", "-o", "f%d.png"},
         "--from and --to take no POSE.pos and no --sweep-animation1"},
        {{"--sweep-animation1", "0:90", "--frames", "3", "-o", "f.png"},
         "a sequence's file names need one frame number, such as %04d"},
        {{"--sweep-animation1", "0:90", "--frames", "3", "-o", "f%d.png", "--ray", "r.ray"},
         "a sequence's file names need one frame number, such as %04d"},
        {{"--sweep-animation1", "0", "--frames", "3", "-o", "f%d.png"},
         "bad value for --sweep-animation1: \"0\", expected two numbers FROM:TO"},
        {{"--sweep-animation1", "0:nan", "--frames", "3", "-o", "f%d.png"},
         "bad value for --sweep-animation1: \"0:nan\", expected two numbers FROM:TO"},
        {{"--sweep-animation1", "0:90", "--frames", "3", "--frame", "3", "-o", "f%d.png"},
         "--frame K needs a sequence of more than K frames"},
        {{"-o", "a.png", "--frame", "0"}, "--frame K needs a sequence of more than K frames"},
        {{"-o", "a.png", "--jobs", "0"}, "bad value for --jobs: \"0\", expected N from 1 to 4096"},
        {{"-o", "a.png", "--jobs", "4097"},
         "bad value for --jobs: \"4097\", expected N from 1 to 4096"},
        {{"--sweep-animation1", "0:1", "--frames", "1000001", "-o", "f%d.png"},
         "bad value for --frames: \"1000001\", expected N from 1 to 1000000"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frame", "1000000", "-o", "f%d.png"},
         "bad value for --frame: \"1000000\", expected K from 0 to 999999"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frame", "-1", "-o", "f%d.png"},
         "bad value for --frame: \"-1\", expected K from 0 to 999999"},
        {{"-o", "a.png", "--size", "0x1"},
         "bad value for --size: \"0x1\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--size", "1x0"},
         "bad value for --size: \"1x0\", expected WxH, at most 16384 a side"},
        {{"-o", "a.png", "--size", "16384x16385"},
         "bad value for --size: \"16384x16385\", expected WxH, at most 16384 a side"},
        {{"-o=a.png", "--ray", "a.ray"}, "unknown option -o=a.png"},
        // An option given again would replace the first, or add to its list: it is refused,
        // a flag and a list as a value.
        {{"-o", "a.png", "-o", "b.png"}, "-o is given more than once"},
        {{"-o", "a.png", "--size=3x4", "--size", "3x4"}, "--size is given more than once"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frames", "3", "-o", "f%d.png"},
         "--frames is given more than once"},
        {{"--keys", "a.pos", "b.pos", "--keys", "c.pos", "d.pos", "--frames", "4", "-o", "f%d.png"},
         "--keys is given more than once"},
        {{"--mesh", "a.stl", "--printable", "--printable"}, "--printable is given more than once"},
        // A name that is only the ending, in a folder or not.
        {{"--mesh", ".glb"}, "the mesh's name must end in .glb, .gltf, .obj or .stl"},
        {{"--mesh", "./.glb"}, "the mesh's name must end in .glb, .gltf, .obj or .stl"},
        {{"-o", "frames/.png"}, "the picture's name must end in .png or .bmp"},
        {{"-o", "a.png", "--ray", "out/.ray"}, "the ray file's name must end in .ray"},
        // No output's name breaks over lines, nor holds another control character.
        {{"--mesh", "two\nlines.obj"},
         "a file's name may hold no newline, tab or other control character"},
        {{"-o", "tab\there.png"},
         "a file's name may hold no newline, tab or other control character"},
        {{"-o", "a.png", "--ray", "bell\a.ray"},
         "a file's name may hold no newline, tab or other control character"},
        {{"-o", "a.png", "--mesh", "del\x7f.glb"},
         "a file's name may hold no newline, tab or other control character"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "f%d\r.png"},
         "a file's name may hold no newline, tab or other control character"},
        // The C1 controls as UTF-8, U+0080 to U+009F, are controls too.
        {{"--mesh", "m\xc2\x85.obj"},
         "a file's name may hold no newline, tab or other control character"},
        {{"-o", "\xc2\x80.png"},
         "a file's name may hold no newline, tab or other control character"},
        {{"-o", "a.png", "--ray", "r\xc2\x9f.ray"},
         "a file's name may hold no newline, tab or other control character"},
        {{"-o", "a.png", "--help=1"}, "--help takes no value"},
        // A video is a whole sequence's, at a rate of 1 to 240 frames a second.
        {{"-o", "a.mp4"},
         "a video (-o ending in .mp4, .webm or .gif) needs a sequence of --frames N"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "a.mkv"},
         "the picture's name must end in .png or .bmp, or a video's in .mp4, .webm or .gif"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "a-%d.mp4"},
         "the picture's name must end in .png or .bmp"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frame", "1", "-o", "a.webm"},
         "--frame K draws one frame, which a video cannot be: give -o a pattern of frames such "
         "as f-%04d.png"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frame", "0", "-o", "a.gif"},
         "--frame K draws one frame, which a video cannot be: give -o a pattern of frames such "
         "as f-%04d.png"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "f%d.png", "--fps", "30"},
         "--fps needs a video (-o ending in .mp4, .webm or .gif) or an animated mesh (--mesh "
         "ending in .glb or .gltf)"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--mesh", "f%d.glb", "--fps", "30"},
         "--fps needs a video (-o ending in .mp4, .webm or .gif) or an animated mesh (--mesh "
         "ending in .glb or .gltf)"},
        // An animated mesh is a whole sequence's too; OBJ and STL hold no animation.
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frame", "1", "--mesh", "a.glb"},
         "--frame K draws one frame, which an animated mesh cannot be: give --mesh a pattern of "
         "frames such as f-%04d.glb"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--frame", "0", "--mesh", "a.gltf"},
         "--frame K draws one frame, which an animated mesh cannot be: give --mesh a pattern of "
         "frames such as f-%04d.glb"},
        {{"--sweep-animation1", "0:1", "--frames", "2401", "--mesh", "a.gltf"},
         "an animated mesh holds 2400 frames at most: give --mesh a pattern of frames such as "
         "f-%04d.glb"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--mesh", "a.obj"},
         "a sequence's file names need one frame number, such as %04d"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "--mesh", "a.stl"},
         "a sequence's file names need one frame number, such as %04d"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "a.gif", "--fps", "0"},
         "bad value for --fps: \"0\", expected N from 1 to 240"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "a.gif", "--fps", "241"},
         "bad value for --fps: \"241\", expected N from 1 to 240"},
        {{"--sweep-animation1", "0:1", "--frames", "2", "-o", "a.GIF", "--fps", "51"},
         "a GIF plays 50 frames a second at most (its frames last whole hundredths, and readers "
         "take less than two as ten): give --fps 50 or less, or an .mp4 or .webm"},
        // FFmpeg takes pictures up to (w + 128)(h + 128) < INT_MAX / 8, an MP4's grown even.
        {{"--turntable", "--frames", "1", "--size", "16384x16129", "-o", "a.webm"},
         "a video's picture of 16384x16129 is larger than FFmpeg takes: (width + 128) x (height "
         "+ 128) must stay below 268435455, 16128 rows at this width"},
        {{"--turntable", "--frames", "1", "--size", "16383x16129", "-o", "a.mp4"},
         "a video's picture of 16384x16130 is larger than FFmpeg takes: (width + 128) x (height "
         "+ 128) must stay below 268435455, 16128 rows at this width"},
        // A frame number names a sequence's frames; with no sequence it is refused.
        {{"-o", "f-%02d.png"},
         "f-%02d.png holds a frame number, which only a sequence's names take"},
        {{"-o", "a.png", "--ray", "r%d.ray"},
         "r%d.ray holds a frame number, which only a sequence's names take"},
        {{"--mesh", "m%d.glb"}, "m%d.glb holds a frame number, which only a sequence's names take"},
        {{"--turntable", "--sweep-animation1", "0:1", "--frames", "2", "-o", "a.gif"},
         "--turntable turns the camera of POSE.pos or the start-up camera, with no --from, --to "
         "or --sweep-animation1"},
        {{"--turntable", "--from", "a.pos", "--to", "b.pos", "--frames", "2", "-o", "a.gif"},
         "--turntable turns the camera of POSE.pos or the start-up camera, with no --from, --to "
         "or --sweep-animation1"},
        {{"--turntable", "-o", "a.gif"}, "a sequence needs --frames N"},
        // Keys, two or more, a frame for each.
        {{"--keys", "a.pos", "--frames", "2", "-o", "f%d.png"},
         "--keys takes two position files or more"},
        {{"--keys", "a.pos", "b.pos", "c.pos", "--frames", "2", "-o", "f%d.png"},
         "--keys of 3 poses need as many --frames at least, one for each"},
        {{"--keys", "a.pos", "b.pos", "--turntable", "--frames", "2", "-o", "f%d.png"},
         "--keys takes no POSE.pos, --from, --to, --sweep-animation1 or --turntable"},
        {{"p.pos", "--keys", "a.pos", "b.pos", "--frames", "2", "-o", "f%d.png"},
         "--keys takes no POSE.pos, --from, --to, --sweep-animation1 or --turntable"},
        {{"--keys", "a.pos", "b.pos", "-o", "f%d.png"}, "a sequence needs --frames N"},
        {{"--keys", "a.pos", "f1.png", "--frames", "2", "-o", "f%d.png"},
         "-o f1.png would overwrite --keys f1.png"},
    };
    for (const auto& c : cases) {
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.outcome, ParseOutcome::Usage) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

// Fixes when a mesh counts as animated: it needs a sequence, a .glb or .gltf name and no frame
// number in that name. With %d in the name each frame gets its own mesh, and without a sequence
// there is a single pose. 2400 frames is the longest animation taken; the table of refusals above
// has 2401.
TEST(RenderCommandLine, AGltfWithNoFrameNumberIsOneAnimationOfTheSequence) {
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{"--sweep-animation1", "0:1", "--frames", "2400", "--mesh", "a.glb", "--fps", "30"}, true},
        {{"--turntable", "--frames", "2", "--mesh", "a.gltf", "-o", "f%d.png"}, true},
        {{"--turntable", "--frames", "2", "--mesh", "f%d.glb"}, false},
        {{"--mesh", "a.glb"}, false},
    };
    for (const auto& [args, animated] : cases) {
        Parsed p = Parse(args);
        ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.error;
        EXPECT_EQ(p.options.IsAnimatedMesh(), animated) << p.options.meshPath;
        // A picture per frame may be written beside an animated mesh, as in the second case, and
        // neither of them makes the call a video.
        EXPECT_FALSE(p.options.IsVideo());
    }
    // Parses the first case again, because the loop's result is gone by now. It shows that an
    // animated mesh takes a rate of its own without any video in the call.
    EXPECT_EQ(Parse(cases[0].first).options.fps, 30);
}

// Builds real files and links in the test folder, then checks that the parser sees through them
// before anything is drawn. The names alone do not reveal these clashes: one file can be reached
// by a hard link, a symbolic link, a chain of links or a frame number.
TEST(RenderCommandLine, RefusesAnOutputThatWouldOverwriteAnInputOrTheOtherOutput) {
    std::string pose = TestFilePath("pose.pos"), other = TestFilePath("other.pos");
    // Both files must exist, because a hard link can be made only to an existing file.
    for (const std::string& path : {pose, other}) {
        std::ofstream(path) << "0.2 3.14 -20 0 0 0 0\n";
    }
    std::string linkedRay = TestFilePath("linked.ray"), linkedPicture = TestFilePath("link.png");
    std::string frame1 = TestFilePath("f1.png"), picture = TestFilePath("x.png");
    std::string pictureRay = TestFilePath("x.ray");
    // Clears what an earlier run left, as link and symlink fail when the new name is already
    // taken.
    for (const std::string& path : {linkedRay, linkedPicture, frame1, picture, pictureRay}) {
        std::remove(path.c_str());
    }
    // A hard link is the same file under a second name with nothing to follow, so this clash is
    // found by comparing the files' identity and not by resolving paths.
    ASSERT_EQ(link(pose.c_str(), linkedRay.c_str()), 0);
    ASSERT_EQ(symlink(pose.c_str(), linkedPicture.c_str()), 0);
    // Makes f1.png, which is frame 1 of the pattern f%d.png, the same file as the --to pose.
    ASSERT_EQ(link(other.c_str(), frame1.c_str()), 0);
    // The temporary stream closes at the end of this statement, so x.png exists when the next line
    // links x.ray to it.
    std::ofstream(picture) << "x";
    ASSERT_EQ(link(picture.c_str(), pictureRay.c_str()), 0);
    // Dangling links to another output of the call, directly and through another link, and
    // through the .mtl beside an .obj.
    std::string dangling = TestFilePath("dangling.glb"), twice = TestFilePath("twice.ray");
    std::string library = TestFilePath("library.mtl"), fresh = TestFilePath("fresh.png");
    // fresh.png is removed as well and not created again: the links made to it below must point at
    // nothing, so there is no file whose identity could be compared and the link's target has to
    // be worked out.
    for (const std::string& path : {dangling, twice, library, fresh}) {
        std::remove(path.c_str());
    }
    ASSERT_EQ(symlink(fresh.c_str(), dangling.c_str()), 0);
    // The link holds just the bare name of dangling.glb, which counts from the folder the link is
    // in and not from the working folder. The chain is twice.ray to dangling.glb to fresh.png.
    ASSERT_EQ(symlink(dangling.substr(dangling.rfind('/') + 1).c_str(), twice.c_str()), 0);
    ASSERT_EQ(symlink(fresh.c_str(), library.c_str()), 0);
    // The .obj itself is never created. What clashes is library.mtl, the second file that goes
    // with it, so the check must cover files that the command line does not name.
    std::string libraryObj = TestFilePath("library.obj");
    // In a sequence of a million frames, one frame far in: a link to an input, two outputs
    // that are one file, and an input named as a frame.
    std::string far = TestFilePath("far777777.png"), same = TestFilePath("same123456.png");
    std::string sameRay = TestFilePath("same123456.ray"), named = TestFilePath("named42.png");
    for (const std::string& path : {far, same, sameRay, named}) {
        std::remove(path.c_str());
    }
    // Frame 777777 lies within the 0 to 999999 of a million frames, so writing far%d.png would
    // reach the --from pose through this link.
    ASSERT_EQ(symlink(pose.c_str(), far.c_str()), 0);
    std::ofstream(same) << "x";
    // Here two outputs meet: picture 123456 and ray file 123456 are one file, although their
    // endings differ.
    ASSERT_EQ(link(same.c_str(), sameRay.c_str()), 0);
    // An ordinary file this time, given as the --to pose and also the name that frame 42 of
    // named%d.png would take.
    std::ofstream(named) << "0.2 3.14 -20 0 0 0 0\n";
    const std::string million = "1000000";
    // Holds std::string, unlike the table of the previous refusals, because the paths are made at
    // run time and the table must own them. The first two rows show that a wrong ending is
    // reported before a clash of files.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{pose, "--ray", pose}, "the ray file's name must end in .ray"},
        {{"-o", "x.png", "--ray", "x.png"}, "the ray file's name must end in .ray"},
        {{pose, "-o", pose + ".png", "--ray", linkedRay},
         "--ray " + linkedRay + " would overwrite POSE.pos " + pose},
        {{pose, "-o", linkedPicture}, "-o " + linkedPicture + " would overwrite POSE.pos " + pose},
        {{"-o", picture, "--ray", pictureRay},
         "--ray " + pictureRay + " is the same file as -o " + picture},
        {{"--from", pose, "--to", other, "--frames", "3", "-o", TestFilePath("f%d.png")},
         "-o " + frame1 + " would overwrite --to " + other},
        {{"-o", fresh, "--mesh", dangling},
         "--mesh " + dangling + " is the same file as -o " + fresh},
        {{"-o", fresh, "--ray", twice}, "--ray " + twice + " is the same file as -o " + fresh},
        {{"-o", fresh, "--mesh", libraryObj},
         "--mesh's " + library + " is the same file as -o " + fresh},
        {{"--from", pose, "--to", other, "--frames", million, "-o", TestFilePath("far%d.png")},
         "-o " + far + " would overwrite --from " + pose},
        {{"--from", pose, "--to", other, "--frames", million, "-o", TestFilePath("same%d.png"),
          "--ray", TestFilePath("same%d.ray")},
         "--ray " + sameRay + " is the same file as -o " + same},
        {{"--from", pose, "--to", named, "--frames", million, "-o", TestFilePath("named%d.png")},
         "-o " + named + " would overwrite --to " + named},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args;
        // The reference matters: the pointers collected here lead into the strings of the table,
        // while a copy of each string would be gone after its turn of the loop.
        for (const std::string& arg : c.args) {
            args.push_back(arg.c_str());
        }
        Parsed p = Parse(args);
        EXPECT_EQ(p.outcome, ParseOutcome::Usage) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
    // Frames the link does not touch are drawn.
    std::vector<const char*> args = {"--from",   pose.c_str(), "--to",    other.c_str(),
                                     "--frames", "3",          "--frame", "2"};
    // Kept in a variable because args stores a pointer to its characters, which must stay valid
    // until the parse is over.
    std::string pattern = TestFilePath("f%d.png");
    args.push_back("-o");
    args.push_back(pattern.c_str());
    // The second parse fetches the message and is evaluated only if the expectation fails.
    EXPECT_EQ(Parse(args).outcome, ParseOutcome::Run) << Parse(args).error;
}

// No more processes draw than half of the memory free holds, at what each takes by its
// picture's size, and at least one.
TEST(FrameWorkers, NoMoreDrawThanTheMemoryHolds) {
    const size_t MB = size_t(1) << 20;
    EXPECT_EQ(WorkerBytes(1, 1, true), 32 * MB + 24);
    EXPECT_EQ(WorkerBytes(1920, 1080, true), 32 * MB + 24 * 1920 * 1080);
    EXPECT_EQ(WorkerBytes(4096, 4096, true), 32 * MB + 24 * 4096 * 4096);
    EXPECT_EQ(WorkerBytes(8192, 4096, true), 32 * MB + 24 * 4096 * 4096 + 6 * 4096 * 4096);
    EXPECT_EQ(WorkerBytes(16384, 16384, false), 4 * MB);
    const struct {
        int asked;
        size_t available, each;
        int drawing;
        size_t beside;
    } cases[] = {
        {4096, 16384 * MB, 32 * MB, 256, 0},  // half of 16 GB in 32 MB each
        {4096, 16384 * MB + 32 * MB, 32 * MB, 256, 0},
        {4096, 16384 * MB + 64 * MB, 32 * MB, 257, 0},
        {100, 16384 * MB, 32 * MB, 100, 0},  // what is asked, where it fits
        {256, 16384 * MB, 32 * MB, 256, 0},
        {257, 16384 * MB, 32 * MB, 256, 0},
        {8, 10 * MB, 32 * MB, 1, 0},  // one however little is free
        {1, 0, 32 * MB, 1, 0},
        // Beside a video's encoder, which takes of the same half.
        {4096, 16384 * MB, 32 * MB, 192, 2048 * MB},
        {4096, 16384 * MB, 32 * MB, 191, 2049 * MB},
        {4096, 16384 * MB, 32 * MB, 1, 8192 * MB},
        {4096, 16384 * MB, 32 * MB, 1, 9000 * MB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkersMemoryHolds(c.asked, c.available, c.each, c.beside), c.drawing)
            << c.asked << " asked, " << (c.available >> 20) << " MB free";
    }
}

// What a video's encoding takes, by its format and its picture's size (an MP4's grown even).
TEST(FrameWorkers, ACollectingRunHoldsTwoPicturesAProcessAndHandsThemOverInOrder) {
    // Frame 0 is slow and the others quick, so that the processes drawing race ahead of it
    // as far as they are let; frame 7's first process dies. Each process says on a pipe
    // which frame it begins.
    constexpr int kJobs = 3, kFrames = 24, kDying = 7;
    const int window = kWaitingPicturesPerProcess * kJobs;
    int begun[2];
    ASSERT_EQ(pipe(begun), 0);
    std::string died = TestFilePath("worker-died");
    std::remove(died.c_str());
    StartDrawing start = [&]() -> FrameDrawer {
        return [&](int frame, std::vector<unsigned char>* pixels) {
            int32_t said = frame;
            if (write(begun[1], &said, sizeof said) != ssize_t(sizeof said)) {
                _exit(4);
            }
            if (frame == kDying && access(died.c_str(), F_OK) != 0) {
                std::fclose(std::fopen(died.c_str(), "w"));
                _exit(3);
            }
            usleep(frame == 0 ? 300000 : 1000 * (frame % 3));
            pixels->assign(12, (unsigned char)frame);
            return FrameResult{FrameOutcome::Written};
        };
    };
    std::vector<int> frames(kFrames), taken;
    for (int k = 0; k < kFrames; ++k) {
        frames[k] = k;
    }
    int furthest = -1, furthestAtFirst = -1;
    FrameSink sink = [&](int frame, const std::vector<unsigned char>& pixels) {
        // Every frame begun so far has been said: each is said before it is drawn.
        int32_t said;
        while (poll(std::array{pollfd{begun[0], POLLIN, 0}}.data(), 1, 0) > 0 &&
               read(begun[0], &said, sizeof said) == ssize_t(sizeof said)) {
            furthest = std::max(furthest, int(said));
        }
        EXPECT_LE(furthest, frame + window - 1) << "when frame " << frame << " was taken";
        if (frame == 0) {
            furthestAtFirst = furthest;
        }
        EXPECT_EQ(pixels, std::vector<unsigned char>(12, (unsigned char)frame));
        taken.push_back(frame);
        return true;
    };
    EXPECT_TRUE(DrawFramesInProcesses(frames, kJobs, start, sink));
    close(begun[0]);
    close(begun[1]);
    EXPECT_EQ(taken, frames);
    // While frame 0 was drawn, the others went as far as the window lets them, and no further.
    EXPECT_EQ(furthestAtFirst, window - 1);
    EXPECT_EQ(access(died.c_str(), F_OK), 0) << "a process died and its frame was drawn again";
}

TEST(VideoMemory, AnEncodingTakesAFixedPartAndSoMuchAPixel) {
    const size_t MB = size_t(1) << 20;
    EXPECT_EQ(VideoEncodingBytes(VideoFormat::Mp4, 1, 1), 128 * MB + 16 * 2 * 2);
    EXPECT_EQ(VideoEncodingBytes(VideoFormat::Mp4, 1920, 1080), 128 * MB + 16 * 1920 * 1080);
    EXPECT_EQ(VideoEncodingBytes(VideoFormat::Webm, 1, 1), 128 * MB + 76);
    EXPECT_EQ(VideoEncodingBytes(VideoFormat::Webm, 16384, 16128),
              128 * MB + 76 * size_t(16384) * 16128);
    EXPECT_EQ(VideoEncodingBytes(VideoFormat::Gif, 7, 5), 128 * MB + 26 * 7 * 5);
}

// Checks the expansion of the pattern against printf's rules: a width is a minimum, a leading 0
// pads with zeros, otherwise spaces pad, and %% gives one percent sign. So %5d makes three spaces
// and 42, while %01d makes plain 42.
TEST(FramePath, PutsTheFrameNumberWhereThePatternSays) {
    const std::pair<const char*, const char*> cases[] = {
        {"frames/frame-%04d.png", "frames/frame-0042.png"},
        {"%d.png", "42.png"},
        {"f%5d.bmp", "f   42.bmp"},
        {"f%01d.bmp", "f42.bmp"},
        {"100%%-%03d.png", "100%-042.png"},
        {"f%12d.bmp", "f          42.bmp"},
    };
    for (auto [pattern, path] : cases) {
        EXPECT_EQ(FramePath(pattern, 42).value_or("(none)"), path) << pattern;
    }
    // Six digits do not fit a width of four, and the number must then be written in full: cutting
    // it would give several frames the same name.
    EXPECT_EQ(FramePath("f%04d.png", 123456).value_or("(none)"), "f123456.png");
    // Two digits of width at most: the widest, with the last frame of the longest sequence.
    EXPECT_EQ(FramePath("f%099d.png", 999999).value_or("(none)"),
              "f" + std::string(93, '0') + "999999.png");
    // Refused are patterns with no number or two, conversions other than d, a width of three
    // digits, the - flag, and a conversion cut off by the end of the name. In %%d.png the percent
    // signs pair up to a literal one, which leaves a plain d and no number.
    for (const char* pattern :
         {"frame.png", "%d-%d.png", "%s.png", "%x.png", "%", "f%", "%123d.png", "%0123d.png",
          "%-4d.png", "%04", "%n.png", "%%d.png"}) {
        EXPECT_FALSE(FramePath(pattern, 1)) << pattern;
    }
}

// Fixes the pose that the other poses in these tests build on. Comparisons are exact, so the
// controls must come from the same function and the same argument.
TEST(FrameSequence, StartUpPoseIsTheModelersFirstPicture) {
    FramePose pose = StartUpPose();
    // The float is widened on purpose: 0.4f as a double is about 0.400000006, and starting from
    // the double 0.4 could give values that differ in their last digits.
    std::array<double, 30> canned = PoseValues(double(0.4f));
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(pose.controls[i], canned[i]) << i;
    }
    EXPECT_EQ(pose.controls[Animation1], double(0.4f));
    EXPECT_EQ(pose.camera.elevation, 0.2f);
    EXPECT_EQ(pose.camera.azimuth, 3.1415927f);
    EXPECT_EQ(pose.camera.dolly, -20);
    EXPECT_EQ(pose.camera.twist, 0);
}

TEST(FrameSequence, FileValuesReplaceOnlyTheControlsTheyName) {
    std::vector<std::optional<float>> controls(31);
    controls[RElbow] = 12.5f;
    controls[Animation1] = 60;
    CameraPlacement camera = {1, 2, -30, 4, {5, 6, 7}};
    FramePose pose = PoseWithPositions(camera, controls);
    FramePose start = StartUpPose();
    for (int i = 0; i < PencilControlCount; ++i) {
        double expected = i == RElbow ? 12.5 : i == Animation1 ? 60 : start.controls[i];
        EXPECT_EQ(pose.controls[i], expected) << i;
    }
    EXPECT_EQ(pose.camera.dolly, -30);
    EXPECT_EQ(pose.camera.target.z, 7);
}

TEST(FrameSequence, FramesRunLinearlyFromTheFirstPoseToTheLast) {
    PoseSequence sequence;
    sequence.first = StartUpPose();
    sequence.last = sequence.first;
    sequence.first.controls[Tilt] = -1e30;  // far beyond the slider, and still exact at the ends
    sequence.last.controls[Tilt] = 0.1;
    sequence.first.camera = {0.2f, 0.3f, -20, 0, {0, 0, 0}};
    sequence.last.camera = {0.4f, -0.3f, -30, 1, {1, 2, -3}};
    sequence.kind = SequenceKind::FromTo;
    sequence.frames = 5;
    EXPECT_EQ(sequence.Frame(0).controls[Tilt], -1e30);
    EXPECT_EQ(sequence.Frame(4).controls[Tilt], 0.1);
    EXPECT_EQ(sequence.Frame(4).camera.azimuth, -0.3f);
    EXPECT_EQ(sequence.Frame(0).camera.elevation, 0.2f);
    FramePose middle = sequence.Frame(2);
    EXPECT_DOUBLE_EQ(middle.controls[Tilt], -5e29);
    EXPECT_FLOAT_EQ(middle.camera.elevation, 0.3f);
    EXPECT_FLOAT_EQ(middle.camera.azimuth, 0);
    EXPECT_EQ(middle.camera.dolly, -25);
    EXPECT_EQ(middle.camera.twist, 0.5f);
    EXPECT_EQ(middle.camera.target.y, 1);
    EXPECT_EQ(middle.camera.target.z, -1.5f);
    EXPECT_EQ(sequence.Frame(1).camera.dolly, -22.5f);
    EXPECT_EQ(middle.controls[RElbow], sequence.first.controls[RElbow]);
    EXPECT_EQ(FrameFraction(0, 1), 0);
    EXPECT_EQ(FrameFraction(3, 4), 1);
    EXPECT_EQ(FrameFraction(1, 4), 1.0 / 3);
}

TEST(FrameSequence, ATurntableTurnsTheAzimuthAloneByEqualSteps) {
    PoseSequence sequence;
    sequence.first = StartUpPose();
    sequence.kind = SequenceKind::Turntable;
    sequence.frames = 4;
    for (int frame = 0; frame < 4; ++frame) {
        FramePose pose = sequence.Frame(frame);
        EXPECT_EQ(pose.camera.azimuth, float(3.1415927 + M_PI / 2 * frame)) << frame;
        EXPECT_EQ(pose.camera.elevation, 0.2f);
        EXPECT_EQ(pose.camera.dolly, -20);
        EXPECT_EQ(pose.controls, sequence.first.controls);
    }
}

TEST(FrameSequence, KeysAreReachedAtTheirFramesAlongASmoothCurve) {
    // Keys spread evenly, a half-way key rounded away from the first: 0, 5, 9 of 10 frames.
    EXPECT_EQ(KeyFrame(0, 3, 10), 0);
    EXPECT_EQ(KeyFrame(1, 3, 10), 5);
    EXPECT_EQ(KeyFrame(2, 3, 10), 9);
    EXPECT_EQ(KeyFrame(1, 2, 2), 1);

    FramePose a = StartUpPose(), b = StartUpPose();
    a.camera.dolly = -20;
    b.camera.dolly = -30;
    // The shorter way round: from 3 to -3 radians through pi, not through 0.
    a.camera.azimuth = 3;
    b.camera.azimuth = -3;
    b.controls[Animation1] = 0;
    a.controls[Animation1] = 90;
    std::vector<FramePose> two = {a, b};
    EXPECT_EQ(PoseAlongKeys(two, 0, 5).camera.azimuth, 3);
    EXPECT_EQ(PoseAlongKeys(two, 4, 5).camera.azimuth, -3) << "each key itself, not turned";
    EXPECT_NEAR(PoseAlongKeys(two, 2, 5).camera.azimuth, M_PI, 1e-6);
    // Two keys start and end gently: a quarter of the way in time, 0.203125 of the way.
    EXPECT_EQ(PoseAlongKeys(two, 1, 5).camera.dolly, -22.03125f);
    EXPECT_EQ(PoseAlongKeys(two, 2, 5).camera.dolly, -25);
    EXPECT_EQ(PoseAlongKeys(two, 3, 5).camera.dolly, -27.96875f);
    EXPECT_DOUBLE_EQ(PoseAlongKeys(two, 1, 5).controls[Animation1], 90 - 90 * 0.203125);

    // A curve that would pass a control's largest value holds at it.
    const auto controls = PencilControls();
    double low = controls[0].minimum, high = controls[0].maximum;
    std::vector<FramePose> three = {a, a, a};
    three[0].controls[0] = low;
    three[1].controls[0] = low + 0.9 * (high - low);
    three[2].controls[0] = high;
    EXPECT_EQ(PoseAlongKeys(three, 2, 5).controls[0], three[1].controls[0]);
    EXPECT_EQ(PoseAlongKeys(three, 3, 5).controls[0], high)
        << "not " << high + 0.00625 * (high - low);
    EXPECT_LT(PoseAlongKeys(three, 1, 5).controls[0], three[1].controls[0]);
    // And one that would pass its smallest, at it.
    std::vector<FramePose> falling = {three[2], three[1], three[0]};
    falling[1].controls[0] = low + 0.1 * (high - low);
    EXPECT_EQ(PoseAlongKeys(falling, 2, 5).controls[0], falling[1].controls[0]);
    EXPECT_EQ(PoseAlongKeys(falling, 3, 5).controls[0], low)
        << "not " << low - 0.00625 * (high - low);

    PoseSequence sequence;
    sequence.kind = SequenceKind::Keys;
    sequence.keys = three;
    sequence.frames = 5;
    EXPECT_EQ(sequence.Frame(4).controls[0], high);
}

// Where a frame's camera looks from round its target, seen from above, and its up, as the
// window's camera has them.
std::pair<Vector3, Vector3> EyeAndUp(const FramePose& pose) {
    OrbitCamera camera;
    PlaceCamera(pose.camera, &camera);
    camera.RecomputeEyeAndUp();
    Vector3 around = camera.Eye() - camera.Target();
    around.y = 0;
    return {around, camera.Up()};
}

double AngleBetween(Vector3 a, Vector3 b) {
    double lengths = std::sqrt(double(a.LengthSquared()) * double(b.LengthSquared()));
    return std::acos(std::clamp(double(Dot(a, b)) / lengths, -1.0, 1.0));
}

// Angles of many turns are taken within a turn before a curve or a step goes from them: the
// frames between keys keep the keys' up and turn smoothly, a turntable steps evenly, and
// each key's own frame, and a turntable's first, is the pose as given.
TEST(FrameSequence, AnglesOfManyTurnsAreTakenWithinATurn) {
    FramePose a = StartUpPose(), b = StartUpPose();
    // Below two turns under none: the camera adds one turn, and holds -1.7168 upright.
    b.camera.elevation = -8;
    std::vector<FramePose> keys = {a, b};
    EXPECT_EQ(PoseAlongKeys(keys, 40, 41).camera.elevation, -8);
    for (int frame = 0; frame < 41; ++frame) {
        EXPECT_GT(EyeAndUp(PoseAlongKeys(keys, frame, 41)).second.y, 0) << "frame " << frame;
    }
    // 1e30 radians, a turn's worth of digits lost to a float's: the frames between go by
    // even steps of the shorter way round.
    b = a;
    b.camera.azimuth = 1e30f;
    keys = {a, b};
    std::vector<Vector3> eyes;
    for (int frame = 0; frame < 9; ++frame) {
        eyes.push_back(EyeAndUp(PoseAlongKeys(keys, frame, 9)).first);
    }
    double whole = AngleBetween(eyes.front(), eyes.back());
    for (int frame = 1; frame < 9; ++frame) {
        EXPECT_LE(AngleBetween(eyes[frame - 1], eyes[frame]), whole / 4 + 1e-6) << frame;
    }
    EXPECT_EQ(PoseAlongKeys(keys, 8, 9).camera.azimuth, 1e30f);
    // A turntable from 1e7 radians, where a float steps by whole radians, turns a quarter
    // turn a frame.
    PoseSequence turntable;
    turntable.first = StartUpPose();
    turntable.first.camera.azimuth = 1e7f;
    turntable.kind = SequenceKind::Turntable;
    turntable.frames = 4;
    EXPECT_EQ(turntable.Frame(0).camera.azimuth, 1e7f);
    for (int frame = 1; frame <= 4; ++frame) {
        EXPECT_NEAR(AngleBetween(EyeAndUp(turntable.Frame(frame - 1)).first,
                                 EyeAndUp(turntable.Frame(frame % 4)).first),
                    M_PI / 2, 1e-5)
            << frame;
    }
}

TEST(FrameSequence, SweepShowsTheCannedPoseOfEachValue) {
    PoseSequence sequence;
    sequence.first = StartUpPose();
    sequence.first.camera.dolly = -40;
    sequence.kind = SequenceKind::Sweep;
    sequence.sweepFrom = 90;
    sequence.sweepTo = 0;
    sequence.frames = 4;
    EXPECT_EQ(sequence.Frame(0).controls[Animation1], 90);
    EXPECT_EQ(sequence.Frame(3).controls[Animation1], 0);
    for (int frame = 0; frame < 4; ++frame) {
        FramePose pose = sequence.Frame(frame);
        double a = pose.controls[Animation1];
        EXPECT_NEAR(a, 90 - 30 * frame, 1e-12) << frame;
        std::array<double, 30> canned = PoseValues(a);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(pose.controls[i], canned[i]) << frame << ", control " << i;
        }
        EXPECT_EQ(pose.camera.dolly, -40);
    }
}

TEST(PictureFile, PngAndBmpHoldThePixelsTopRowFirst) {
    // Three rows of two pixels, bottom row first, each pixel its own colour.
    std::vector<unsigned char> pixels;
    // For i from 0 to 5 the red runs up to 200, the green from 255 down to 105 and the blue from 1
    // to 36. All fit a byte without wrapping, and swapped channels, rows or pixels would change
    // the picture.
    for (int i = 0; i < 6; ++i) {
        pixels.insert(pixels.end(), {(unsigned char)(40 * i), (unsigned char)(255 - 30 * i),
                                     (unsigned char)(7 * i + 1)});
    }
    std::string topFirst;
    // The writer is given the bottom row first, while the image reader returns the top row first,
    // so the expected bytes are put together with the rows reversed. Six is the bytes of a row,
    // two pixels of three; as it is no multiple of four, a BMP of such rows needs padding, which
    // the test covers too.
    for (int row = 2; row >= 0; --row) {
        topFirst.append(reinterpret_cast<const char*>(pixels.data()) + row * 6, 6);
    }
    // The format follows the ending, and the capital letters check that its case does not matter.
    for (const char* name : {"picture.png", "picture.PNG", "picture.bmp"}) {
        std::string path = TestFilePath(name);
        ASSERT_TRUE(WritePictureFile(path, 2, 3, pixels)) << name;
        EXPECT_EQ(PictureDifference(topFirst, PixelsByImageMagick(path), 2), "") << name;
    }
    // A PNG file starts with one byte that is not text and then the letters PNG, hence the offset
    // of 1. Together with BM this shows that the two endings really give two formats, which
    // comparing pixels alone would not.
    EXPECT_EQ(ReadWholeFile(TestFilePath("picture.png")).substr(1, 3), "PNG");
    EXPECT_EQ(ReadWholeFile(TestFilePath("picture.bmp")).substr(0, 2), "BM");
}

TEST(PictureFile, APngDeflatedInStripesHoldsThePictureAndIsNoLarger) {
    // Rows of noise that come again every third row: after its first four rows the picture
    // deflates to next to nothing, and each stripe's first rows only when its deflate refers
    // back into the stripe above. A row of 12000 pixels is wider than what deflate looks back
    // on.
    struct Case {
        int width, height, stripes;
        size_t wholeAtMost;  // bytes of the file in one stripe
    };
    // Stripes asked for below one are one, and beyond one a row are one a row.
    for (Case c : {Case{1000, 60, 0, 15000}, Case{1000, 60, 1, 15000}, Case{1000, 60, 2, 15000},
                   Case{1000, 60, 7, 15000}, Case{1000, 60, 60, 15000}, Case{1000, 60, 61, 15000},
                   Case{12000, 6, 3, 220000}}) {
        SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.stripes));
        size_t rowBytes = size_t(c.width) * 3;
        std::vector<unsigned char> pixels(rowBytes * c.height);
        unsigned noise = 12345;
        for (size_t i = 0; i < 3 * rowBytes; ++i) {
            noise = noise * 1103515245 + 12345;
            pixels[i] = (unsigned char)(noise >> 16);
        }
        for (size_t i = 3 * rowBytes; i < pixels.size(); ++i) {
            pixels[i] = pixels[i - 3 * rowBytes];
        }
        std::string topFirst;
        for (int row = c.height - 1; row >= 0; --row) {
            topFirst.append(reinterpret_cast<const char*>(&pixels[row * rowBytes]), rowBytes);
        }
        std::string path = TestFilePath("stripes.png"), whole = TestFilePath("whole.png");
        ASSERT_TRUE(WritePngFile(whole, c.width, c.height, pixels, 1));
        ASSERT_TRUE(WritePngFile(path, c.width, c.height, pixels, c.stripes));
        EXPECT_TRUE(PngcheckFindsItSound(path));
        EXPECT_EQ(PictureDifference(topFirst, PixelsByImageMagick(path), c.width), "");
        size_t size = ReadWholeFile(path).size(), wholeSize = ReadWholeFile(whole).size();
        EXPECT_LE(wholeSize, c.wholeAtMost);
        EXPECT_LE(size, wholeSize + 40 * size_t(c.stripes));
    }
}

// The expected count is the size of the raw rows divided by 524288 and rounded down, but at least
// 1, and at most the number of rows and of cores.
TEST(PictureFile, APngIsDeflatedOnACoreForEachHalfMegabyte) {
    // A row is its three bytes a pixel and its filter's byte.
    struct Case {
        int width, height, stripes;
    };
    // Asked at run time, so the expectations for larger pictures hold on a machine with few cores
    // too.
    int cores = CoresAvailable();
    // A width of 1365 makes a row of 3 * 1365 + 1 = 4096 bytes, so 256 rows are exactly two half
    // megabytes and 255 rows fall short of the second. 1920x1080 is 5761 * 1080 = 6221880 bytes,
    // 11 whole halves. The last picture has over three megabytes in a single row, and a row is not
    // split.
    for (Case c : {Case{340, 296, 1}, Case{1365, 256, std::min(cores, 2)}, Case{1365, 255, 1},
                   Case{1920, 1080, std::min(cores, 11)}, Case{1365, 128 * 64, std::min(cores, 64)},
                   Case{1 << 20, 1, 1}}) {
        EXPECT_EQ(PngStripesFor(c.width, c.height), c.stripes) << c.width << "x" << c.height;
    }
}

// A stripe's deflated rows go out in IDAT chunks of a megabyte at most: noise, which deflate
// cannot shrink, of 1.47 MB in one stripe is a chunk of exactly 1 MB and one of the rest.
TEST(PictureFile, APngsChunksHoldAMegabyteAtMost) {
    const int side = 700;
    std::vector<unsigned char> pixels(size_t(side) * side * 3);
    unsigned noise = 99;
    for (unsigned char& byte : pixels) {
        noise = noise * 1103515245 + 12345;
        byte = (unsigned char)(noise >> 16);
    }
    std::string path = TestFilePath("chunks.png");
    ASSERT_TRUE(WritePngFile(path, side, side, pixels, 1));
    std::string png = ReadWholeFile(path);
    std::vector<size_t> idat;
    for (size_t at = 8; at + 8 <= png.size();) {
        size_t length = size_t(uint8_t(png[at])) << 24 | size_t(uint8_t(png[at + 1])) << 16 |
                        size_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            idat.push_back(length);
        }
        at += 12 + length;
    }
    ASSERT_EQ(idat.size(), 2u);
    EXPECT_EQ(idat[0], size_t(1) << 20);
    EXPECT_GT(idat[1], 0u);
    EXPECT_LT(idat[1], size_t(1) << 20);
    EXPECT_TRUE(PngcheckFindsItSound(path));
    std::string topFirst;
    for (int row = side - 1; row >= 0; --row) {
        topFirst.append(reinterpret_cast<const char*>(&pixels[size_t(row) * side * 3]), side * 3);
    }
    EXPECT_EQ(PictureDifference(topFirst, PixelsByImageMagick(path), side), "");
}

// Covers the ways a write can fail: a folder that does not exist, a picture without area, and a
// device that accepts the opening but no data.
TEST(PictureFile, FailedWriteLeavesNothingBehind) {
    std::vector<unsigned char> pixels(3 * 4 * 4, 200);
    EXPECT_FALSE(WritePictureFile(TestFilePath("no-such-folder/picture.png"), 4, 4, pixels));
    // A PNG of no rows or no columns is no PNG.
    for (auto [width, height] : {std::pair{0, 4}, std::pair{4, 0}}) {
        // The pixel buffer is not empty, so it is the width or height of 0 that has to be refused,
        // and no file may be created on the way.
        EXPECT_FALSE(WritePictureFile(TestFilePath("empty.png"), width, height, pixels));
        EXPECT_NE(access(TestFilePath("empty.png").c_str(), F_OK), 0);
    }
    // A full device is written in place, and its failure is reported.
    std::string link = TestFilePath("full.png");
    // Removes the link of an earlier run, not what it points to; symlink would fail if the name
    // were still there.
    std::remove(link.c_str());
    // /dev/full can be opened, but writing to it fails as on a full disk. The error may come only
    // when buffered data is flushed, so the writer has to check that as well. The link supplies
    // the .png ending by which the format is chosen.
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    EXPECT_FALSE(WritePictureFile(link, 4, 4, pixels));
}

}  // namespace
