// The pencil-render command as a script runs it, with no display: exit statuses and
// messages, files written whole or not at all, sequences and their frames, and a sequence
// spread over processes by GNU parallel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/option_table.h"
#include "files/copy_beside.h"
#include "pencil_render/frame_workers.h"
#include "pencil_render/render_options.h"
#include "tests/run_program.h"
#include "tests/test_files.h"

namespace {

// Looked for anywhere in the error text, since the line that names the mistake comes before it.
const char kUsageStart[] = "usage: pencil-render [POSE.pos] [-o OUT.png|OUT.bmp]";

// Uses lstat, which does not follow links, so a dangling link counts as present, and so does a
// folder or a pipe.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before a program is given the path.
std::string WritePose(const std::string& name, const std::string& text) {
    std::string path = TestFilePath(name);
    std::ofstream(path) << text;
    return path;
}

// Two poses that differ in the camera's distance and the right elbow alone, and the pose
// halfway between them.
const char kPoseA[] = "0.2 3.141593 -20 0 0 0 0\n10 10\n";
const char kPoseB[] = "0.2 3.141593 -30 0 0 0 0\n10 90\n";
// Midway in both numbers that change: -20 and -30 give -25, and 10 and 90 give 50. The middle
// frame of three has to match the picture of this pose.
const char kHalfway[] = "0.2 3.141593 -25 0 0 0 0\n10 50\n";

TEST(RenderCommand, WritesThePictureAndRayFileWithNoDisplay) {
    std::string png = TestFilePath("start.png"), ray = TestFilePath("start.ray");
    ProgramRun run = RunPencilRender({"-o", png, "--ray", ray, "--size", "64x48"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // The notice is owed to --ray; runs that write a picture or a mesh alone are expected to print
    // nothing.
    EXPECT_EQ(run.errors, "Ray file format output is buggy (qiro)\n");
    EXPECT_EQ(run.output, "");
    std::string pixels = PixelsByImageMagick(png);
    ASSERT_EQ(pixels.size(), 64u * 48 * 3);
    // The pixels are three bytes each, row after row with no padding, so (20, 24) starts at byte 3
    // * (64 * 24 + 20) = 4668.
    auto pixel = [&pixels](int x, int y) { return pixels.substr(3 * (64 * y + x), 3); };
    // Built by length because a literal of zero bytes would end at its first one and compare as an
    // empty string.
    EXPECT_EQ(pixel(0, 0), std::string(3, '\0')) << "the black background";
    EXPECT_EQ(pixel(20, 24), "\x47\x47\x05") << "the floor";
    EXPECT_EQ(pixel(32, 8), "\xc8\xad\x0a") << "the body";
    EXPECT_EQ(ReadWholeFile(ray).substr(0, 19), "ZUL-raytracer 1.0\n\n");
}

// The same arguments run twice, first on a terminal and then with the output captured, where the
// bar must be absent altogether.
TEST(RenderCommand, ProgressBarShowsOnATerminalOnly) {
    // Numbered frames, and a video, whose bar counts the frames encoded.
    for (const std::string& output : {TestFilePath("bar-%d.bmp"), TestFilePath("bar.gif")}) {
        std::vector<std::string> args = {"--sweep-animation1",
                                         "0:90",
                                         "--frames",
                                         "4",
                                         "--jobs",
                                         "2",
                                         "--size",
                                         "64x48",
                                         "-o",
                                         output};
        std::string shown = OnTerminal(PencilRenderProgram(), args);
        // The bar is 40 characters wide and is redrawn in place after a carriage return. The
        // closing newline reads as "\r\n" because the terminal adds the return.
        EXPECT_NE(shown.find("\r[" + std::string(40, '#') + "] 4/4 frames\r\n"), std::string::npos)
            << shown;
        // Two frames of four fill 40 * 2 / 4 = 20 places. Finding this stage shows that the bar
        // moves during the run and is not drawn just once at the end.
        EXPECT_NE(shown.find("\r[" + std::string(20, '#') + std::string(20, ' ') + "] 2/4 frames"),
                  std::string::npos)
            << shown;
        ProgramRun run = RunPencilRender(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(RenderCommand, HelpReadsAsAManualPage) {
    ProgramRun run = RunPencilRender({"--help"});
    EXPECT_EQ(run.status, 0);
    // Filled to a terminal's 80 columns, as GNU programs fill theirs.
    EXPECT_LE(WidestLine(run.output), 80u);
    EXPECT_GE(WidestLine(run.output), 77u);
    EXPECT_EQ(run.errors, "");
    // -h is --help; --version gives the project's version, whatever else is asked.
    EXPECT_EQ(RunPencilRender({"-h"}).output, run.output);
    ProgramRun version = RunPencilRender({"--version", "-o", "x.png"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "pencil-render " PROJECT_VERSION "\n");
    EXPECT_EQ(version.errors, "");
    EXPECT_NE(run.output.find("\n    -h, --help      this text\n"
                              "    --version       the program's name and version\n"),
              std::string::npos);
    for (const char* heading : {"NAME\n", "SYNOPSIS\n", "DESCRIPTION\n", "OPTIONS\n", "SEQUENCES\n",
                                "VIDEOS\n", "ANIMATED MESHES\n", "EXIT STATUS\n", "EXAMPLES\n"}) {
        EXPECT_NE(run.output.find(heading), std::string::npos) << heading;
    }
    EXPECT_EQ(run.output.substr(0, 17), "PENCIL-RENDER(1)\n");
}

// The render farm's recipe in the help's examples, which the manual page is made of, is the
// README's, which the suite runs: from the folder it makes to its last frame.
TEST(RenderCommand, TheHelpsFarmRecipeIsTheReadmes) {
    std::string recipe =
        BlockIn(std::string(GOLDEN_FOLDER) + "/../../README.md", "mkdir -p frames");
    ASSERT_NE(recipe.find("parallel --sshloginfile hosts --workdir . "), std::string::npos)
        << recipe;
    std::string indented;
    std::istringstream lines(recipe);
    for (std::string line; std::getline(lines, line);) {
        indented += "    " + line + "\n";
    }
    const std::string help = RunPencilRender({"--help"}).output;
    EXPECT_NE(help.find("\nEXAMPLES\n"), std::string::npos);
    EXPECT_NE(help.find(indented), std::string::npos) << indented << "in\n" << help;
}

// Each limit the help gives is the reading's own: the most it says is taken and one more
// refused, the least taken and one less refused.
TEST(RenderCommand, TheHelpGivesTheLimitsTheReadingHolds) {
    const std::string help = RunPencilRender({"--help"}).output;
    auto parses = [](std::vector<std::string> args) {
        args.insert(args.begin(), "pencil-render");
        std::vector<const char*> words;
        for (const std::string& arg : args) {
            words.push_back(arg.c_str());
        }
        RenderCommand command;
        std::string error;
        return ParseRenderCommand(int(words.size()) - 1, words.data() + 1, &command, &error) ==
               ParseOutcome::Run;
    };
    auto sequence = [](std::vector<std::string> more) {
        more.insert(more.begin(), {"--turntable", "-o", "f%d.png"});
        return more;
    };
    auto video = [](const std::string& fps) {
        return std::vector<std::string>{"--turntable", "--frames", "2", "-o",
                                        "v.mp4",       "--fps",    fps};
    };
    struct Limit {
        std::string said;
        std::vector<std::vector<std::string>> taken, refused;
    };
    const Limit limits[] = {
        {"at most 16384 a side",
         {{"-o", "x.png", "--size", "16384x16384"}, {"-o", "x.png", "--size", "1x1"}},
         {{"-o", "x.png", "--size", "16385x1"}, {"-o", "x.png", "--size", "0x1"}}},
        {"the frames of a sequence, N from 1 to 1000000",
         {sequence({"--frames", "1000000"}), sequence({"--frames", "1"})},
         {sequence({"--frames", "1000001"}), sequence({"--frames", "0"})}},
        {"holds, N from 1 to 4096",
         {sequence({"--frames", "2", "--jobs", "4096"}),
          sequence({"--frames", "2", "--jobs", "1"})},
         {sequence({"--frames", "2", "--jobs", "4097"}),
          sequence({"--frames", "2", "--jobs", "0"})}},
        {"frames a second, N from 1 to\n                    240",
         {video("240"), video("1")},
         {video("241"), video("0")}},
        {"it holds 2400 frames at most",
         {{"--turntable", "--frames", "2400", "--mesh", "a.glb"}},
         {{"--turntable", "--frames", "2401", "--mesh", "a.glb"}}},
    };
    for (const Limit& limit : limits) {
        EXPECT_NE(help.find(limit.said), std::string::npos) << limit.said;
        for (const auto& args : limit.taken) {
            EXPECT_TRUE(parses(args)) << limit.said << ": " << args.back();
        }
        for (const auto& args : limit.refused) {
            EXPECT_FALSE(parses(args)) << limit.said << ": " << args.back();
        }
    }
    // A video's run holds at most so many pictures a process, as the drawing does.
    EXPECT_NE(help.find("holds at most " + std::to_string(kWaitingPicturesPerProcess) +
                        " pictures a process\n    (and " +
                        std::to_string(kWaitingPictureBytes >> 20) + " MB in all)"),
              std::string::npos);
}

// Status 2 stands for a command line that makes no sense; status 1, in the tests below, for a run
// that started and failed. Each message is the first line of the errors, with the usage after it.
TEST(RenderCommand, BadOptionsGiveTheUsageAndStatus2) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-o", "x.png", "--bogus"}, "unknown option --bogus"},
        {{"-o", "x.png", "--size", "0x0"},
         "bad value for --size: \"0x0\", expected WxH, at most 16384 a side"},
        {{"-o", "x.jpg"}, "the picture's name must end in .png or .bmp"},
        {{"-o", "x.gif"},
         "a video (-o ending in .mp4, .webm or .gif) needs a sequence of --frames N"},
        {{"--mesh", "x.fbx"}, "the mesh's name must end in .glb, .gltf, .obj or .stl"},
        {{"--mesh", "x.obj", "--sweep-animation1", "0:1", "--frames", "2"},
         "a sequence's file names need one frame number, such as %04d"},
        {{}, "nothing to write: give -o, --ray, --mesh or more than one"},
    };
    for (const auto& [args, error] : cases) {
        ProgramRun run = RunPencilRender(args);
        EXPECT_EQ(run.status, 2) << error;
        // Compares the first line alone, so the usage can grow without touching these cases.
        EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), "pencil-render: " + error);
        EXPECT_NE(run.errors.find(kUsageStart), std::string::npos) << error;
    }
    // Several of the refused commands name x.png as their output. Options are checked before any
    // file is made, so none may have appeared.
    EXPECT_FALSE(Exists("x.png"));
}

TEST(RenderCommand, UnreadablePoseFileWritesNothingAndGivesStatus1) {
    std::string missing = TestFilePath("missing.pos");
    std::string garbage = WritePose("garbage.pos", "not a camera line\n");
    std::string good = WritePose("good.pos", kPoseA);
    std::string out = TestFilePath("out.png"), ray = TestFilePath("out.ray");
    const std::vector<std::string> cases[] = {
        {missing, "-o", out, "--ray", ray},
        {garbage, "-o", out, "--ray", ray},
        {"--from", good, "--to", garbage, "--frames", "2", "-o", TestFilePath("f%d.png")},
        {"--from", missing, "--to", good, "--frames", "2", "-o", TestFilePath("f%d.png")},
    };
    for (const std::vector<std::string>& args : cases) {
        ProgramRun run = RunPencilRender(args);
        EXPECT_EQ(run.status, 1);
        const std::string& bad =
            args[0] == "--from" ? (args[1] == good ? garbage : missing) : args[0];
        std::string why = bad == missing ? "No such file or directory"
                                         : "the camera's seven numbers are not there (line 1)";
        EXPECT_EQ(run.errors, "Error: couldn't read position file " + bad + ": " + why + "\n");
    }
    for (const std::string& path : {out, ray, TestFilePath("f0.png"), TestFilePath("f1.png")}) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    // What is no file says what it is.
    std::string pipe = TestFilePath("pipe.pos"), folder = TestFilePath("folder.pos");
    std::remove(pipe.c_str());
    mkfifo(pipe.c_str(), 0600);
    mkdir(folder.c_str(), 0700);
    for (const auto& [path, what] :
         {std::pair{pipe, "is a named pipe, not a file"}, std::pair{folder, "is a folder"}}) {
        ProgramRun run = RunPencilRender({path, "-o", out});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "Error: couldn't read position file " + path + ": it " + what + "\n");
    }
    // A name's control characters (C0, DEL, C1 as UTF-8 writes them) are shown escaped, so
    // that none acts on the terminal.
    std::string evil = WritePose("evil\x1b]0;x\x07\x7f\xc2\x9b.pos", "not a camera line\n");
    ProgramRun run = RunPencilRender({evil, "-o", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "Error: couldn't read position file " +
                              TestFilePath("evil\\x1b]0;x\\x07\\x7f\\xc2\\x9b.pos") +
                              ": the camera's seven numbers are not there (line 1)\n");
    EXPECT_FALSE(Exists(out));
}

TEST(RenderCommand, OutputThatCannotBeWrittenGivesStatus1AndItsReason) {
    // Each kind of output into a folder that is not there, and onto a full disk (a link to
    // /dev/full, which takes a file but none of its bytes).
    const struct {
        const char* option;
        std::string name;
        bool full;
        const char* kind;
        const char* why;
    } cases[] = {
        {"-o", "no-such-folder/out.png", false, "picture", "No such file or directory"},
        {"-o", "full.bmp", true, "picture", "No space left on device"},
        {"-o", "full.png", true, "picture", "No space left on device"},
        {"--ray", "full.ray", true, "ray", "No space left on device"},
        {"--mesh", "full.glb", true, "mesh", "No space left on device"},
    };
    for (const auto& c : cases) {
        std::string path = TestFilePath(c.name);
        SCOPED_TRACE(path);
        if (c.full) {
            // symlink fails if the name is taken, so a leftover from an earlier run is removed.
            std::remove(path.c_str());
            // The program has to write through this link to meet the full disk. If it put a new
            // file in place of the name, the write would succeed and the case would fail.
            ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
        }
        ProgramRun run = RunPencilRender({c.option, path});
        EXPECT_EQ(run.status, 1);
        // Compared as a std::string, because two char pointers would be compared by address. The
        // ray notice is printed when the file is opened, so it comes before the error about the
        // full disk.
        std::string notice =
            c.option == std::string("--ray") ? "Ray file format output is buggy (qiro)\n" : "";
        EXPECT_EQ(run.errors, notice + "Error: couldn't write " + c.kind + " file " + path + ": " +
                                  c.why + "\n");
    }
}

TEST(RenderCommand, EveryFileThatCanBeWrittenIsAndEachThatCannotIsNamed) {
    // One output of three cannot be written, whichever it is, and then two: the others are
    // written whole, each failure is named with its reason, and the status is 1.
    std::string missing = TestFilePath("no-such-folder/"), pipe = TestFilePath("pipe.ray");
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string picture, ray, mesh;
        std::string errors;
    } cases[] = {
        {missing + "p.png", "ok.ray", "ok.glb",
         "Error: couldn't write picture file " + missing + "p.png: No such file or directory\n"},
        {"ok.png", missing + "r.ray", "ok.glb",
         "Error: couldn't write ray file " + missing + "r.ray: No such file or directory\n"},
        {"ok.png", "ok.ray", missing + "m.obj",
         "Error: couldn't write mesh file " + missing + "m.obj: No such file or directory\n"},
        {missing + "p.bmp", pipe, "ok.stl",
         "Error: couldn't write picture file " + missing + "p.bmp: No such file or directory\n" +
             "Error: couldn't write ray file " + pipe + ": it is a named pipe, not a file\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> written;
        auto named = [&](const std::string& path) {
            if (path.find('/') != std::string::npos) {
                return path;
            }
            written.push_back(TestFilePath(path));
            std::remove(written.back().c_str());
            return written.back();
        };
        ProgramRun run = RunPencilRender(
            {"-o", named(c.picture), "--ray", named(c.ray), "--mesh", named(c.mesh)});
        EXPECT_EQ(run.status, 1) << c.errors;
        EXPECT_EQ(run.errors, "Ray file format output is buggy (qiro)\n" + c.errors);
        for (const std::string& path : written) {
            EXPECT_TRUE(Exists(path)) << path << " was not written";
        }
    }
    EXPECT_TRUE(Exists(TestFilePath("ok.ray")));
    EXPECT_EQ(ReadWholeFile(TestFilePath("ok.ray")).substr(0, 18), "ZUL-raytracer 1.0\n");

    // A link to standard output, where that is a pipe: no file either, and no path of its
    // own to write beside.
    std::string out = TestFilePath("stdout.png"), said = TestFilePath("stdout.err");
    std::remove(out.c_str());
    ASSERT_EQ(symlink("/dev/stdout", out.c_str()), 0);
    std::string status = TestFilePath("stdout.status");
    RunShell("{ env -u DISPLAY '" + std::string(PencilRenderProgram()) + "' -o '" + out + "' 2>'" +
             said + "'; echo $? >'" + status + "'; } | cat >/dev/null");
    EXPECT_EQ(ReadWholeFile(status), "1\n");
    EXPECT_EQ(ReadWholeFile(said),
              "Error: couldn't write picture file " + out + ": it is a pipe, not a file\n");
}

// The triangles the window draws of the start-up figure at each quality.
const std::pair<const char*, uint32_t> kTrianglesAtQuality[] = {
    {"high", 255108}, {"medium", 99444}, {"low", 35988}, {"poor", 16356}};

// The search goes on one character after each match, so overlapping matches count too. Callers
// start the text with a newline to count whole lines of one kind, such as "\nf " for faces.
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// With no GL to be had (Mesa's drivers not found), a mesh alone is still written.
class WithoutGL {
  public:
    // Set in this process's environment, from which the programs it starts inherit it. It lasts as
    // long as the object, so the tests after this one get GL back.
    WithoutGL() { setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1); }
    ~WithoutGL() { unsetenv("LIBGL_DRIVERS_PATH"); }
};

// The four formats are written from the same pose, and their contents are checked against each
// other: the STL's triangle count and the OBJ's faces must both equal the table's number for the
// quality.
TEST(RenderCommand, MeshesAreWrittenByTheirEndingAtEachQualityWithNoGL) {
    WithoutGL noGL;
    for (const auto& [quality, triangles] : kTrianglesAtQuality) {
        SCOPED_TRACE(quality);
        std::string stem = TestFilePath(std::string("mesh-") + quality);
        for (const char* ending : {".glb", ".gltf", ".obj", ".stl"}) {
            ProgramRun run = RunPencilRender({"--mesh", stem + ending, "--quality", quality});
            ASSERT_EQ(run.status, 0) << ending << ": " << run.errors;
            EXPECT_EQ(run.errors + run.output, "");
        }
        std::string stl = ReadWholeFile(stem + ".stl");
        // A binary STL opens with an 80-byte header and a 4-byte triangle count, so anything
        // shorter than 84 bytes could not be read below.
        ASSERT_GE(stl.size(), 84u);
        // The sentence has 43 characters. Asking for 44 takes in the literal's closing zero, so
        // the byte after the text must be zero as well.
        EXPECT_EQ(stl.substr(0, 44),
                  std::string("the pencil figure, written by pencil-render", 44));
        EXPECT_EQ(LittleEndian32(stl, 80), triangles);
        // Each triangle takes 50 bytes: a normal and three corners of twelve bytes each, then two
        // bytes of attributes. At the poor quality that makes 84 + 50 * 16356 = 817884 bytes.
        EXPECT_EQ(stl.size(), 84 + 50 * size_t(triangles));
        std::string obj = ReadWholeFile(stem + ".obj");
        // The OBJ names its library without a folder, so the pair can be moved together; the
        // expected line therefore uses what follows the last slash.
        std::string name = stem.substr(stem.rfind('/') + 1);
        std::string opening = "# the pencil figure, written by pencil-render\nmtllib " + name +
                              ".mtl\no floor\nusemtl floor\nv -2.5 0 -2.5\n";
        EXPECT_EQ(obj.substr(0, opening.size()), opening);
        EXPECT_EQ(Count(obj, "\nf "), triangles);
        // The number of parts does not change with the quality, which alters the triangles alone.
        // The floor is one of the 169.
        EXPECT_EQ(Count(obj, "\no "), 169u);
        EXPECT_NE(obj.find("\no left_arm's_thumb's_tip\nusemtl arm\n"), std::string::npos);
        EXPECT_NE(obj.find("\no right_eye's_white\nusemtl eye\n"), std::string::npos);
        // The materials, named by what they colour, in the order they are first drawn.
        std::string mtl = ReadWholeFile(stem + ".mtl");
        EXPECT_EQ(Count(mtl, "newmtl "), 8u);
        // Each search starts where the last material was found, so the order is checked as well as
        // the names. Once one is missing, at stays npos and the names after it fail too.
        size_t at = 0;
        for (const char* material :
             {"floor", "tip", "body", "arm", "eye", "pupil", "band", "eraser"}) {
            at = mtl.find(std::string("newmtl ") + material + "\n", at);
            EXPECT_NE(at, std::string::npos) << material;
        }
        // The numbers have nine significant digits, enough to give back the same float: 0.86 is
        // stored as 0.860000014 and 0.2 as 0.200000003, while 1 and 0 are exact and stay short.
        EXPECT_NE(mtl.find("newmtl body\nKa 0.200000003 0.200000003 0.200000003\n"
                           "Kd 1 0.860000014 0\nKs 0 0 0\nillum 1\n"),
                  std::string::npos)
            << mtl;
        std::string glb = ReadWholeFile(stem + ".glb");
        // A GLB starts with twelve bytes, the magic word, the version and the whole file's length,
        // and then the eight-byte head of its first chunk.
        ASSERT_GE(glb.size(), 20u);
        EXPECT_EQ(glb.substr(0, 4), "glTF");
        EXPECT_EQ(LittleEndian32(glb, 4), 2u);
        EXPECT_EQ(LittleEndian32(glb, 8), glb.size());
        std::string gltf = ReadWholeFile(stem + ".gltf");
        EXPECT_EQ(gltf[0], '{');
        // The buffer is embedded in the text as base64, so a .gltf has no second file beside it
        // that could be lost.
        EXPECT_NE(gltf.find("\"uri\": \"data:application/octet-stream;base64,"), std::string::npos);
    }
    // A picture or a ray file needs GL, and says so.
    ProgramRun run =
        RunPencilRender({"--mesh", TestFilePath("with.glb"), "-o", TestFilePath("with.png")});
    // A mesh is asked for along with the picture, so being able to write the mesh without GL does
    // not turn the run into a success.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("pencil-render: EGL could not be started"), std::string::npos)
        << run.errors;
}

// The bounds of an STL's corners, lowest then highest on each axis.
std::array<float, 6> StlBounds(const std::string& stl) {
    // Each bound starts beyond any real coordinate on the wrong side, so the first corner replaces
    // all six. A file with no triangles gives these starting values back.
    std::array<float, 6> bounds = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (size_t at = 84; at + 50 <= stl.size(); at += 50) {
        // Counts from 1 because the first twelve bytes of a record are the normal. The second
        // corner's y, for example, is 12 * 2 + 4 * 1 = 28 bytes into its record.
        for (int corner = 1; corner <= 3; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                float v;
                // Copied byte by byte because the 50-byte records leave the floats unaligned: the
                // second record starts at byte 134. The copy also relies on a little-endian
                // machine, as STL stores its floats that way.
                std::memcpy(&v, stl.data() + at + 12 * corner + 4 * axis, 4);
                bounds[axis] = std::min(bounds[axis], v);
                bounds[3 + axis] = std::max(bounds[3 + axis], v);
            }
        }
    }
    return bounds;
}

TEST(RenderCommand, AnStlStandsAsSlicersStandItAndEveryMeshScales) {
    WithoutGL noGL;
    std::string stl = TestFilePath("standing.stl"), big = TestFilePath("100mm.stl");
    ASSERT_EQ(RunPencilRender({"--mesh", stl}).status, 0);
    // +z up: the floor's 5 x 5 square centred under the figure, its top at z = 0 and its
    // bottom 0.01 below; the start-up figure 5.97 tall above it.
    std::array<float, 6> b = StlBounds(ReadWholeFile(stl));
    // Compared exactly, since 2.5 has an exact float value; 0.01 and the figure's height do not,
    // and are given a tolerance.
    EXPECT_EQ(b[0], -2.5f);
    EXPECT_EQ(b[1], -2.5f);
    EXPECT_NEAR(b[2], -0.01, 1e-7);
    EXPECT_EQ(b[3], 2.5f);
    EXPECT_EQ(b[4], 2.5f);
    EXPECT_NEAR(b[5], 5.97087812, 1e-5);
    // The help's example prints it 100 mm tall.
    ASSERT_EQ(RunPencilRender({"--mesh", big, "--mesh-scale", "16.75"}).status, 0);
    b = StlBounds(ReadWholeFile(big));
    // The height from before, times the scale: 5.97087812 * 16.75 = 100.0122.
    EXPECT_NEAR(b[5], 100.012, 1e-3);
    EXPECT_NEAR(b[0], -2.5 * 16.75, 1e-4);
    // OBJ keeps +y up, scaled; glTF too, its camera as far again and its depth range with it.
    std::string obj = TestFilePath("twice.obj"), gltf = TestFilePath("twice.gltf");
    ASSERT_EQ(RunPencilRender({"--mesh", obj, "--mesh-scale", "2"}).status, 0);
    // The floor's corner, -2.5 in an unscaled OBJ, is doubled. It has its zero in the second
    // place, where the STL above has its height in the third.
    EXPECT_NE(ReadWholeFile(obj).find("\nv -5 0 -5\n"), std::string::npos);
    ASSERT_EQ(RunPencilRender({"--mesh", gltf, "--mesh-scale", "2"}).status, 0);
    std::string text = ReadWholeFile(gltf);
    EXPECT_NE(text.find("\"zfar\": 200"), std::string::npos);
    EXPECT_NE(text.find("\"znear\": 2"), std::string::npos);
    // The scale's limits, at each end and past it.
    for (const auto& [scale, status] :
         {std::pair{"0.000001", 0}, std::pair{"1000000", 0}, std::pair{"0.0000009", 2},
          std::pair{"1000001", 2}, std::pair{"-1", 2}, std::pair{"inf", 2}}) {
        // The scale may run from 0.000001 to 1000000, both included. A value just past either end,
        // a negative one or an infinite one is refused as a bad option, with status 2.
        EXPECT_EQ(RunPencilRender({"--mesh", stl, "--mesh-scale", scale}).status, status) << scale;
    }
}

// A sequence whose video, animated mesh or frames cannot be saved where they are named says
// so once, for each, and draws nothing: the frames that could be written are not either.
TEST(RenderCommand, ASequenceWhoseFilesCannotBeSavedSaysSoBeforeDrawing) {
    std::string folder = TestFilePath("targets");
    RunShell("rm -rf '" + folder + "'");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string missing = folder + "/no-such-folder", file = folder + "/a-file";
    std::ofstream(file) << "in the way\n";
    const std::string noFolder = ": No such file or directory\n",
                      notAFolder = ": Not a directory\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-o", missing + "/x.mp4"},
         "Error: couldn't write video file " + missing + "/x.mp4" + noFolder},
        {{"--mesh", missing + "/x.glb"},
         "Error: couldn't write mesh file " + missing + "/x.glb" + noFolder},
        {{"-o", missing + "/f-%03d.png"},
         "Error: couldn't write picture file " + missing + "/f-000.png" + noFolder},
        {{"-o", folder + "/f-%03d.png", "--ray", file + "/r-%d.ray"},
         "Error: couldn't write ray file " + file + "/r-0.ray" + notAFolder},
        {{"--mesh", missing + "/m-%d.obj", "--frame", "199", "-o", missing + "/x-%d.png"},
         "Error: couldn't write picture file " + missing + "/x-199.png" + noFolder +
             "Error: couldn't write mesh file " + missing + "/m-199.obj" + noFolder},
    };
    for (const auto& [args, errors] : cases) {
        std::vector<std::string> run = {"--sweep-animation1", "0:90", "--frames", "200"};
        run.insert(run.end(), args.begin(), args.end());
        ProgramRun done = RunPencilRender(run);
        EXPECT_EQ(done.status, 1) << errors;
        EXPECT_EQ(done.errors, errors);
        EXPECT_EQ(FolderListing(folder).size(), 1u) << "nothing beside " << file;
    }
}

// Goes from a folder that is not there, through an OBJ or its library that cannot be written, to a
// library that would land on an input. In each case the files already there must come through
// unchanged.
TEST(RenderCommand, AMeshThatCannotBeWrittenLeavesNothingAndGivesStatus1) {
    std::string missing = TestFilePath("no-such-folder/pose");
    for (const char* ending : {".glb", ".gltf", ".obj", ".stl"}) {
        ProgramRun run = RunPencilRender({"--mesh", missing + ending});
        EXPECT_EQ(run.status, 1) << ending;
        EXPECT_EQ(run.errors, "Error: couldn't write mesh file " + missing + ending +
                                  ": No such file or directory\n");
    }
    // An OBJ that cannot be written leaves no material library.
    std::string folder = TestFilePath("mesh-in-the-way");
    RunShell("rm -rf '" + folder + "'");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A folder under the OBJ's own name blocks that file while leaving pose.mtl free to be
    // written, which is the case where a library could be left behind alone.
    ASSERT_EQ(mkdir((folder + "/pose.obj").c_str(), 0700), 0);
    ProgramRun run = RunPencilRender({"--mesh", folder + "/pose.obj"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "Error: couldn't write mesh file " + folder + "/pose.obj: Is a directory\n");
    // The size of a folder depends on the file system, so it is taken from the listing itself.
    // What is really checked is that pose.obj is the one entry.
    EXPECT_EQ(FolderListing(folder), (std::vector<std::pair<std::string, long long>>{
                                         {"pose.obj", FolderListing(folder)[0].second}}));
    // The pair is written whole or neither changes: a library that was there before stays
    // as it was, and an OBJ whose library cannot be written stays too, and the library is
    // what the message names.
    std::ofstream(folder + "/pose.mtl") << "old\n";
    EXPECT_EQ(RunPencilRender({"--mesh", folder + "/pose.obj"}).status, 1);
    EXPECT_EQ(ReadWholeFile(folder + "/pose.mtl"), "old\n");
    std::ofstream(folder + "/kept.obj") << "mine\n";
    // Now the other way round: the OBJ could be replaced, but a folder stands where its library
    // should go.
    ASSERT_EQ(mkdir((folder + "/kept.mtl").c_str(), 0700), 0);
    run = RunPencilRender({"--mesh", folder + "/kept.obj"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "Error: couldn't write material library " + folder + "/kept.mtl: Is a directory\n");
    EXPECT_EQ(ReadWholeFile(folder + "/kept.obj"), "mine\n");
    // The library beside an OBJ must not be an input.
    std::string pose = WritePose("pose.mtl", kPoseA);
    // The library's name comes from the OBJ's with the ending changed, so pose.obj leads to
    // pose.mtl, the very file the pose is read from. The clash is refused as a bad command, with
    // status 2, before anything is written.
    run = RunPencilRender({pose, "--mesh", TestFilePath("pose.obj")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')),
              "pencil-render: --mesh's " + pose + " would overwrite POSE.pos " + pose);
    EXPECT_EQ(ReadWholeFile(pose), kPoseA);
}

TEST(RenderCommand, ASequenceWritesAMeshAFrameBesideItsPicturesAndRayFiles) {
    std::string folder = TestFilePath("mesh-frames");
    RunShell("rm -rf '" + folder + "'");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::vector<std::string> sweep = {"--sweep-animation1", "0:90", "--frames", "3", "--jobs", "2"};
    // Adds options to a copy of the sweep, so that the runs below share the same poses and differ
    // in their outputs alone.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = sweep;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    ProgramRun run =
        RunPencilRender(with({"--mesh", folder + "/pose-%03d.glb", "-o", folder + "/pose-%03d.png",
                              "--ray", folder + "/pose-%03d.ray", "--quality", "poor"}));
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> names;
    for (const auto& [name, size] : FolderListing(folder)) {
        names.push_back(name);
    }
    // The whole listing is compared, in name order, so a temporary file left beside the frames
    // would fail the test as much as a missing frame would.
    EXPECT_EQ(names, (std::vector<std::string>{"pose-000.glb", "pose-000.png", "pose-000.ray",
                                               "pose-001.glb", "pose-001.png", "pose-001.ray",
                                               "pose-002.glb", "pose-002.png", "pose-002.ray"}));
    // Frames of the sweep differ, and one frame alone is that frame.
    EXPECT_NE(ReadWholeFile(folder + "/pose-000.glb"), ReadWholeFile(folder + "/pose-002.glb"));
    // Frames count from 0, so --frame 2 is the last of the three. The total has to be given as
    // well, since it fixes where in the sweep that frame falls.
    ASSERT_EQ(RunPencilRender(
                  with({"--mesh", folder + "/only-%d.glb", "--frame", "2", "--quality", "poor"}))
                  .status,
              0);
    EXPECT_EQ(ReadWholeFile(folder + "/only-2.glb"), ReadWholeFile(folder + "/pose-002.glb"));
    // Nine files from the whole sequence and one from the single frame: --frame 2 must not write
    // its neighbours.
    EXPECT_EQ(FolderListing(folder).size(), 10u);
}

TEST(RenderCommand, SequenceRunsFromTheFirstPoseToTheLast) {
    std::string a = WritePose("a.pos", kPoseA), b = WritePose("b.pos", kPoseB);
    std::string halfway = WritePose("halfway.pos", kHalfway);
    std::string pattern = TestFilePath("frame-%02d.png");
    ProgramRun run =
        RunPencilRender({"--from", a, "--to", b, "--frames", "3", "--jobs", "3", "-o", pattern});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "") << "no progress bar off a terminal";
    // Three frames stand at the start, the middle and the end, so both end poses are drawn
    // themselves and not just approached.
    const std::string poses[] = {a, halfway, b};
    for (int frame = 0; frame < 3; ++frame) {
        std::string own = TestFilePath("own-" + std::to_string(frame) + ".png");
        // Each expected picture comes from an ordinary run on one pose file, which ties the
        // sequence's in-between pose to what a user would get by writing that pose by hand.
        ASSERT_EQ(RunPencilRender({poses[frame], "-o", own}).status, 0);
        std::string framePath = TestFilePath("frame-0" + std::to_string(frame) + ".png");
        std::string pixels = PixelsByImageMagick(framePath);
        // With no --size the picture is 340 x 296, three bytes a pixel.
        ASSERT_EQ(pixels.size(), 340u * 296 * 3) << framePath;
        // PictureDifference gives an empty text when the two pictures agree, so a failure shows
        // what it found.
        EXPECT_EQ(PictureDifference(PixelsByImageMagick(own), pixels, 340), "")
            << "frame " << frame;
    }
    // The comparisons above would still hold if changing the pose had no effect on the picture;
    // this one would not.
    EXPECT_NE(PixelsByImageMagick(TestFilePath("frame-00.png")),
              PixelsByImageMagick(TestFilePath("frame-01.png")));
    EXPECT_FALSE(Exists(TestFilePath("frame-03.png")));
}

// A frame must depend on its number and the sequence alone, not on which process draws it or what
// that process drew before. The same five frames are made with four jobs, with one, and by five
// separate programs, and compared byte for byte.
TEST(RenderCommand, OneFrameOfASequenceAndThroughGnuParallelIsTheSame) {
    std::string a = WritePose("a.pos", kPoseA), b = WritePose("b.pos", kPoseB);
    std::vector<std::string> sequence = {"--from", a, "--to", b, "--frames", "5"};
    auto args = [&](const std::string& pattern, std::vector<std::string> more) {
        std::vector<std::string> all = sequence;
        all.insert(all.end(), {"-o", TestFilePath(pattern + "-%d.bmp"), "--ray",
                               TestFilePath(pattern + "-%d.ray")});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    ASSERT_EQ(RunPencilRender(args("whole", {"--jobs", "4"})).status, 0);
    ASSERT_EQ(RunPencilRender(args("one", {"--jobs", "1"})).status, 0);
    ProgramRun single = RunPencilRender(args("only", {"--frame", "3"}));
    ASSERT_EQ(single.status, 0) << single.errors;
    for (int k : {0, 1, 2, 4}) {
        // Frame 3 was asked for alone, so the other four must be absent.
        EXPECT_FALSE(Exists(TestFilePath("only-" + std::to_string(k) + ".bmp")));
    }

    // What a user types to spread the frames over machines, here over local processes.
    std::string command = "env -u DISPLAY parallel --halt now,fail=1 -j 3 " +
                          std::string(PencilRenderProgram()) + " --from " + a + " --to " + b +
                          " --frames 5 -o " + TestFilePath("parallel-%d.bmp") + " --ray " +
                          TestFilePath("parallel-%d.ray") + " --frame {} ::: 0 1 2 3 4 2>/dev/null";
    // parallel puts each number from 0 to 4 in place of {}. With --halt now,fail=1 it stops at the
    // first failure and returns a non-zero status, so one bad frame fails the test here.
    ASSERT_EQ(RunShell(command), 0);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        for (const char* kind : {".bmp", ".ray"}) {
            std::string whole = ReadWholeFile(TestFilePath("whole-" + std::to_string(k) + kind));
            // Makes sure there is something to compare, since two files that are missing or empty
            // could otherwise pass as equal.
            ASSERT_GT(whole.size(), 1000u);
            for (const char* other : {"one-", "parallel-"}) {
                // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both files in full on a
                // failure.
                EXPECT_TRUE(ReadWholeFile(TestFilePath(other + std::to_string(k) + kind)) == whole)
                    << other << kind;
            }
        }
    }
    EXPECT_TRUE(ReadWholeFile(TestFilePath("only-3.bmp")) ==
                ReadWholeFile(TestFilePath("whole-3.bmp")));
}

TEST(RenderCommand, ACameraThatCannotBeDrawnFromGivesWayToTheStartUpCameraAndSaysSo) {
    // The start-up camera, in the numbers a file holds, with the same control moved.
    std::string startUp = WritePose("start-up.pos", "0.2 3.14159265 -20 0 0 0 0\n3 20\n");
    std::string expected = TestFilePath("expected.bmp");
    ASSERT_EQ(RunPencilRender({startUp, "-o", expected}).status, 0);
    // Both have 0 where the start-up camera has its distance, -20; the second has moved its last
    // three numbers as well.
    const char* cameras[] = {"0.2 3.14159265 0 0 0 0 0", "0.2 3.14159265 0 0 5 5 5"};
    for (const char* camera : cameras) {
        std::string pose = WritePose("bad.pos", std::string(camera) + "\n3 20\n");
        std::string picture = TestFilePath("bad.bmp");
        ProgramRun run = RunPencilRender({pose, "-o", picture});
        // An unusable camera is a warning, not an error: the picture is still drawn and the status
        // stays 0.
        EXPECT_EQ(run.status, 0) << camera;
        EXPECT_EQ(run.errors, "pencil-render: the camera of " + pose +
                                  " cannot be used; the start-up camera stands in for it\n")
            << camera;
        // The pose's own control line, "3 20", is in the expected pose too, so the camera alone is
        // replaced and the rest of the file is still used.
        EXPECT_TRUE(ReadWholeFile(picture) == ReadWholeFile(expected)) << camera;
    }
}

TEST(RenderCommand, PicturesLargerThanThePbufferAreDrawnInTiles) {
    // Tiles of 300 pixels against the whole picture: each tile's projection is the whole
    // one's cut down, and differs from it only by rounding, which moves a few pixels on the
    // edges of parts (and of lines in Wireframe), wherever they are.
    std::string pose = std::string(GOLDEN_FOLDER) + "/bent-and-tilted.pos";
    const struct {
        const char* mode;
        size_t mostDiffering;  // of 800,000 pixels
    } modes[] = {{"normal", 80}, {"flat", 80}, {"wireframe", 400}};
    for (const auto& m : modes) {
        std::string whole = TestFilePath(std::string("whole-") + m.mode + ".bmp");
        std::string tiled = TestFilePath(std::string("tiled-") + m.mode + ".bmp");
        ASSERT_EQ(
            RunPencilRender({pose, "--mode", m.mode, "--size", "1000x800", "-o", whole}).status, 0);
        // The variable is set in front of the command, so it reaches this one program alone. At
        // 300 pixels a side, 1000 x 800 needs at least four tiles across and three down.
        ASSERT_EQ(RunShell(std::string("PENCIL_RENDER_TILE_SIDE=300 ") + PencilRenderProgram() +
                           " " + pose + " --mode " + m.mode + " --size 1000x800 -o " + tiled),
                  0);
        std::string a = PixelsByImageMagick(whole), b = PixelsByImageMagick(tiled);
        ASSERT_EQ(a.size(), 1000u * 800 * 3);
        // The loop below reads both pictures by the same index, so the sizes have to agree before
        // it starts.
        ASSERT_EQ(b.size(), a.size());
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); i += 3) {
            // A pixel counts once, whether one of its three bytes differs or all of them.
            differing += a.compare(i, 3, b, i, 3) != 0;
        }
        EXPECT_LE(differing, m.mostDiffering) << m.mode;
    }
    // Past the driver's largest pbuffer, 4096 pixels a side.
    std::string wide = TestFilePath("wide.bmp");
    ProgramRun run = RunPencilRender({pose, "--size", "5000x64", "-o", wide});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Just the size is checked here: the picture has to come out at its full 5000 pixels of width
    // although no single pbuffer is that wide.
    EXPECT_EQ(PixelsByImageMagick(wide).size(), 5000u * 64 * 3);
}

// With three jobs more than one process may open ray files, and with one job a single process
// opens three. Either way the notice must appear once for the run and not once a file.
TEST(RenderCommand, ASequenceOfRayFilesGivesTheFormatsNoticeOnce) {
    for (const char* jobs : {"1", "3"}) {
        ProgramRun run =
            RunPencilRender({"--sweep-animation1", "0:90", "--frames", "3", "--jobs", jobs, "--ray",
                             TestFilePath(std::string("r-") + jobs + "-%d.ray")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "Ray file format output is buggy (qiro)\n") << jobs;
    }
}

TEST(RenderCommand, AFrameThatCannotBeWrittenCostsOnlyItself) {
    std::string a = WritePose("a.pos", kPoseA), b = WritePose("b.pos", kPoseB);
    for (const char* jobs : {"1", "4"}) {
        // Folders where frames 2 and 5 would go.
        std::string prefix = TestFilePath(std::string("jobs-") + jobs + "-f-");
        for (int k : {2, 5}) {
            // A folder under a frame's name makes writing that frame fail while its neighbours can
            // still be written. If the folder is left from an earlier run, mkdir fails and the
            // case is set up all the same.
            mkdir((prefix + std::to_string(k) + ".png").c_str(), 0755);
        }
        ProgramRun run = RunPencilRender(
            {"--from", a, "--to", b, "--frames", "8", "--jobs", jobs, "-o", prefix + "%d.png"});
        EXPECT_EQ(run.status, 1);
        // Each failure is reported twice: on its own line as a file, and in one summary that
        // gathers the frames sharing a reason. The texts are searched for separately, so the order
        // in which the lines arrive does not matter.
        for (int k : {2, 5}) {
            EXPECT_NE(run.errors.find("Error: couldn't write picture file " + prefix +
                                      std::to_string(k) + ".png: Is a directory\n"),
                      std::string::npos)
                << run.errors;
        }
        EXPECT_NE(
            run.errors.find(
                "pencil-render: frames 2, 5 were not written: a file could not be written (Is a "
                "directory)\n"),
            std::string::npos)
            << run.errors;
        for (int k : {0, 1, 3, 4, 6, 7}) {
            std::string frame = prefix + std::to_string(k) + ".png";
            // Six of the eight frames must be complete pictures, including those that come after a
            // failed one, even with a single job.
            EXPECT_EQ(PixelsByImageMagick(frame).size(), 340u * 296 * 3) << frame;
        }
    }
}

// The frames that lines "pencil-render: frames 3-5, 9 were not written: why" name, and why.
std::map<int, std::string> FramesNamedNotWritten(const std::string& errors) {
    std::map<int, std::string> named;
    std::regex line("pencil-render: frames? ([0-9, -]+) (?:was|were) not written: (.*)");
    std::istringstream lines(errors);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        // The whole line has to match, so other messages, such as those about single files, are
        // passed over.
        if (!std::regex_match(text, match, line)) {
            continue;
        }
        std::istringstream runs(match[1].str());
        for (std::string run; std::getline(runs, run, ',');) {
            int first = 0, last = 0;
            char dash = 0;
            // For "3-5" this reads 3, the dash and 5. For " 9" it skips the space, reads 9 and
            // finds nothing more, so dash does not become '-' and the loop below covers the one
            // frame.
            std::istringstream(run) >> first >> dash >> last;
            for (int frame = first; frame <= (dash == '-' ? last : first); ++frame) {
                // A frame named on two lines keeps the later reason.
                named[frame] = match[2].str();
            }
        }
    }
    return named;
}

TEST(RenderCommand, AFrameWhoseWorkerIsKilledGoesToAnotherOnceAndIsNamedTheSecondTime) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "timed against a running program; the sanitizer build runs too slowly "
                    "for its delays, and the ordinary build runs it";
#endif
    // Frames of 2048 x 2048 pixels, so that a worker is killed, as the out-of-memory killer
    // would, while it draws one, and enough of them to last well past the second before it. Once:
    // the worker started in its place draws that frame, and every frame is written. Twice, the
    // second time the worker that took the first one's frame: that frame alone is named, and the
    // status is 1. Status 99 says that no worker was there to kill.
    const int frames = 120;
    for (int kills : {1, 2}) {
        SCOPED_TRACE(std::to_string(kills) + " kills");
        std::string folder = TestFilePath("killed-" + std::to_string(kills));
        RunShell("rm -rf '" + folder + "'");
        mkdir(folder.c_str(), 0755);
        // The errors go to a file beside the folder, not into it, so that the folder's listing
        // holds frames alone. The shell notes the program's children with a space around each
        // number, so a later search for " $c " cannot match part of a longer number, and then
        // kills the newest.
        std::string command = std::string("env -u DISPLAY ") + PencilRenderProgram() +
                              " --sweep-animation1 0:90 --frames " + std::to_string(frames) +
                              " --jobs 2 --size 2048x2048 -o " + folder + "/f-%03d.png 2>" +
                              folder +
                              ".err & parent=$!; sleep 1; first=$(pgrep -P $parent -n) || { wait "
                              "$parent; exit 99; }; "
                              "old=\" $(pgrep -P $parent | tr '\\n' ' ') \"; kill -KILL $first; ";
        if (kills == 2) {
            // The worker started after the kill is given the killed one's frame as it starts,
            // and is killed while it starts up (making its GL context alone takes longer than
            // the wait), before it can be done with the frame, however fast frames are. It is
            // the child that was not there before the kill: after a long run, process numbers
            // may have come round again and a new one be the smaller.
            command +=
                "next=; for i in $(seq 500); do for c in $(pgrep -P $parent); do "
                "case \"$old\" in *\" $c \"*) ;; *) next=$c ;; esac; done; "
                "[ -n \"$next\" ] && break; sleep 0.01; done; "
                "sleep 0.02; kill -KILL $next; ";
        }
        // wait hands the program's own exit status to the shell, which returns it as its own.
        int status = RunShell(command + "wait $parent");
        ASSERT_NE(status, 99) << "the sequence ended before a worker could be killed";
        std::string errors = ReadWholeFile(folder + ".err");
        std::map<int, std::string> named = FramesNamedNotWritten(errors);
        std::vector<std::pair<std::string, long long>> written = FolderListing(folder);
        if (kills == 1) {
            // One loss is made good without a word: the status is 0, no error is printed and all
            // 120 frames are there.
            EXPECT_EQ(status, 0) << errors;
            EXPECT_EQ(errors, "");
            EXPECT_EQ(written.size(), size_t(frames));
        } else {
            EXPECT_EQ(status, 1) << errors;
            // Losing the second worker costs the one frame that both were drawing; the other 119
            // must still be written.
            ASSERT_EQ(named.size(), 1u) << errors;
            EXPECT_EQ(named.begin()->second,
                      "the process drawing it was ended by signal 9 (Killed)");
            EXPECT_EQ(written.size(), size_t(frames - 1));
        }
        // Every frame there is whole: a PNG of the size asked for, to its last chunk.
        for (const auto& [name, size] : written) {
            std::string png = ReadWholeFile(folder + "/" + name);
            // The names have the form f-007.png, so the frame's number is the three characters
            // from the third on.
            int frame = std::stoi(name.substr(2, 3));
            EXPECT_EQ(named.count(frame), 0u) << name << " is named but there";
            // The PNG signature takes 8 bytes and the IHDR chunk 25, so a file longer than 33
            // bytes holds the whole header read below.
            ASSERT_GT(png.size(), 33u) << name;
            EXPECT_EQ(png.compare(12, 4, "IHDR"), 0) << name;
            // The width is a big-endian number in bytes 16 to 19 and the height follows in 20 to
            // 23; the two low bytes are enough for 2048, which is 8 * 256 + 0. The casts keep a
            // byte above 127 from turning negative where char is signed.
            EXPECT_EQ(uint8_t(png[18]) * 256 + uint8_t(png[19]), 2048) << name;
            EXPECT_EQ(uint8_t(png[22]) * 256 + uint8_t(png[23]), 2048) << name;
            // The closing chunk is twelve bytes, a length, the name and a checksum, so its name
            // starts eight bytes from the end. A picture cut short would not have it there.
            EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0) << name;
        }
    }
}

// Stops a long sequence at two moments with several signals, sent to one process or to the whole
// group. Whatever stops it, the folder may hold just finished frames under their final names.
TEST(RenderCommand, SignalsAndKillsLeaveOnlyWholeFrames) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "timed against a running program; the sanitizer build runs too slowly "
                    "for its delays, and the ordinary build runs it";
#endif
    // Frames of 1024 x 1024 pixels, each a BMP file of this many bytes, written over and over.
    const long long frameBytes = 54 + 1024LL * 1024 * 3;
    const struct {
        int signal;
        bool group;  // to every process, as Ctrl-C on a terminal, or to pencil-render alone
        const char* jobs;
    } cases[] = {{SIGINT, true, "2"},   {SIGTERM, true, "2"}, {SIGTERM, false, "2"},
                 {SIGTERM, false, "1"}, {SIGHUP, true, "2"},  {SIGPIPE, false, "2"},
                 {SIGKILL, true, "2"}};
    for (const auto& c : cases) {
        for (double delay : {0.4, 1.2}) {
            // The folder's name carries the signal, the group flag, the jobs and the delay in
            // tenths of a second, so each combination has its own: 1.2 seconds gives 12.
            std::string folder =
                TestFilePath("frames-" + std::to_string(c.signal) + "-" + std::to_string(c.group) +
                             "-" + c.jobs + "-" + std::to_string(int(delay * 10)));
            RunShell("rm -rf '" + folder + "'");
            mkdir(folder.c_str(), 0755);
            std::string errors = folder + ".err";
            int ended = RunAndSignal(PencilRenderProgram(),
                                     {"--sweep-animation1", "0:90", "--frames", "300", "--size",
                                      "1024x1024", "--jobs", c.jobs, "-o", folder + "/f-%04d.bmp"},
                                     c.signal, delay, c.group, errors);
            // A program ended by a signal is reported as 128 plus its number, as a shell does: 137
            // for SIGKILL, which is 9.
            EXPECT_EQ(ended, 128 + c.signal) << strsignal(c.signal);
            std::set<int> present;
            for (const auto& [name, size] : FolderListing(folder)) {
                // A final name is ten characters, such as f-0042.bmp. Anything else in the folder
                // would be a half-written frame left under a temporary name.
                EXPECT_TRUE(name.size() == 10 && name.compare(0, 2, "f-") == 0 &&
                            name.compare(6, 4, ".bmp") == 0)
                    << strsignal(c.signal) << " after " << delay << " s left " << name;
                // Each frame must be 54 bytes of header and 1024 * 1024 * 3 of pixels, 3145782 in
                // all. The rows need no padding, as 3072 bytes is a multiple of four.
                EXPECT_EQ(size, frameBytes) << name;
                present.insert(std::stoi(name.substr(2, 4)));
            }
            // An interruption names, before the run ends, every frame that is not there.
            bool told = c.signal == SIGINT || c.signal == SIGTERM || c.signal == SIGHUP;
            std::map<int, std::string> named = FramesNamedNotWritten(ReadWholeFile(errors));
            if (!told) {
                EXPECT_TRUE(named.empty()) << ReadWholeFile(errors);
                continue;
            }
            std::string interrupted = "the run was interrupted by signal " +
                                      std::to_string(c.signal) + " (" + strsignal(c.signal) + ")";
            // If no frame were named, all 300 would have been finished before the signal came, and
            // the case would have tested nothing.
            EXPECT_FALSE(named.empty()) << strsignal(c.signal) << " after " << delay << " s";
            for (int frame = 0; frame < 300; ++frame) {
                // Both counts are 0 or 1, so unequal means exactly one of them: a frame is either
                // in the folder or named as not written. Both at once, or neither, is a failure.
                EXPECT_NE(present.count(frame), named.count(frame))
                    << "frame " << frame << " is " << (present.count(frame) ? "" : "not ")
                    << "there, and is " << (named.count(frame) ? "" : "not ") << "named";
                if (named.count(frame)) {
                    // Guarded by the count above, because indexing the map with a frame that is
                    // not in it would add an empty entry.
                    EXPECT_EQ(named[frame], interrupted) << frame;
                }
            }
        }
    }
}

// An animated mesh, made in this process a frame at a time, says so when an interruption
// ends it, and leaves no file.
// A frame's files are saved and told before an interruption ends its worker: however the
// interruptions fall, the frames named not written are exactly those whose picture and mesh
// are not both there (a frame saved whole and then named was seen once in 40 such runs).
TEST(RenderCommand, AnInterruptionNamesExactlyTheFramesNotThereWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "timed against a running program; the ordinary build runs it";
#endif
    for (int run = 0; run < 24; ++run) {
        std::string folder = TestFilePath("exact-" + std::to_string(run));
        RunShell("rm -rf '" + folder + "'");
        mkdir(folder.c_str(), 0755);
        std::string errors = folder + ".err";
        int ended = RunAndSignal(
            PencilRenderProgram(),
            {"--sweep-animation1", "0:90", "--frames", "150", "--quality", "high", "--jobs", "4",
             "-o", folder + "/f-%03d.png", "--mesh", folder + "/f-%03d.glb"},
            SIGINT, 0.05 * run, true, errors, true);
        EXPECT_EQ(ended, 128 + SIGINT);
        std::string said = ReadWholeFile(errors);
        std::map<int, std::string> named = FramesNamedNotWritten(said);
        for (int frame = 0; frame < 150; ++frame) {
            char stem[16];
            std::snprintf(stem, sizeof stem, "/f-%03d", frame);
            bool there = Exists(folder + stem + ".png") && Exists(folder + stem + ".glb");
            EXPECT_NE(there, named.count(frame) == 1)
                << "frame " << frame << " of run " << run << ": " << said;
        }
        RunShell("rm -rf '" + folder + "'");
    }
}

// A file of other names is written in place; its old contents are kept beside it, whole, as
// NAME.before-save until the new are all written and synced. Killed at any moment of such a
// save, the file is whole, old or new, or its old contents are whole beside it.
TEST(RenderCommand, AKilledInPlaceSaveLeavesTheFileOrItsOldContentsWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "timed against a running program; the ordinary build runs it";
#endif
    std::string folder = TestFilePath("in-place");
    RunShell("rm -rf '" + folder + "'");
    mkdir(folder.c_str(), 0755);
    std::string target = folder + "/pose.bmp", copy = target + ".before-save";
    std::string pose = WritePose("in-place.pos", kPoseA), size = "2048x2048";
    ASSERT_EQ(RunPencilRender({"-o", target, "--size", size}).status, 0);
    const std::string old = ReadWholeFile(target);
    ASSERT_EQ(RunPencilRender({pose, "-o", folder + "/new.bmp", "--size", size}).status, 0);
    const std::string fresh = ReadWholeFile(folder + "/new.bmp");
    ASSERT_EQ(link(target.c_str(), (folder + "/other-name.bmp").c_str()), 0);
    int copies = 0;
    for (int run = 0; run < 24; ++run) {
        {
            std::ofstream(target, std::ios::binary | std::ios::in) << old;  // the same inode
        }
        std::remove(copy.c_str());
        std::remove((copy + ".part").c_str());
        pid_t child = fork();
        if (child == 0) {
            int none = open("/dev/null", O_RDWR);
            dup2(none, 1), dup2(none, 2);
            execl(PencilRenderProgram(), PencilRenderProgram(), pose.c_str(), "-o", target.c_str(),
                  "--size", size.c_str(), nullptr);
            _exit(127);
        }
        // From the moment the save begins to copy or to write (the file's time changes), at a
        // later moment each run.
        struct stat before, now;
        stat(target.c_str(), &before);
        auto begun = [&] {
            return Exists(copy) || Exists(copy + ".part") ||
                   (stat(target.c_str(), &now) == 0 &&
                    (now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                     now.st_mtim.tv_nsec != before.st_mtim.tv_nsec));
        };
        while (waitpid(child, nullptr, WNOHANG) == 0 && !begun()) {
            usleep(200);
        }
        usleep(useconds_t(run) * 2000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string left = ReadWholeFile(target);
        copies += Exists(copy);
        EXPECT_TRUE(left == old || left == fresh || (Exists(copy) && ReadWholeFile(copy) == old))
            << "run " << run;
    }
    // The next save of a file that a cut-short save left a copy beside says so, and removes
    // the copy once it has written whole; a file of the user's of that name stays.
    std::remove(copy.c_str());
    std::ofstream(copy) << "the user's own\n";
    ProgramRun mine = RunPencilRender({pose, "-o", target, "--size", size});
    EXPECT_EQ(mine.status, 0);
    EXPECT_EQ(mine.errors, "");
    EXPECT_EQ(ReadWholeFile(copy), "the user's own\n");
    std::remove(copy.c_str());
    {
        int file = open(target.c_str(), O_WRONLY), at = open(folder.c_str(), O_RDONLY);
        struct stat info;
        ASSERT_EQ(fstat(file, &info), 0);
        ASSERT_TRUE(KeepOldContents(file, info, at, "pose.bmp.before-save", {1, 2}));
        close(file);
        close(at);
    }
    ProgramRun again = RunPencilRender({pose, "-o", target, "--size", size});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.errors, "Note: " + copy + ", the contents " + target +
                                " had before a save that was cut short, is removed now that " +
                                target + " is saved whole\n");
    EXPECT_FALSE(Exists(copy));
    EXPECT_TRUE(ReadWholeFile(target) == fresh);
    EXPECT_EQ(ReadWholeFile(folder + "/other-name.bmp"), ReadWholeFile(target)) << "in place";
    RecordProperty("kills that left a copy", copies);
    RunShell("rm -rf '" + folder + "'");
}

// The most processes a run may ask for: as many draw as there are frames, within what the
// memory holds, and every frame is written.
TEST(RenderCommand, ARunThatAsksForTheMostProcessesDrawsEveryFrame) {
    std::string folder = TestFilePath("most-jobs");
    RunShell("rm -rf '" + folder + "'");
    mkdir(folder.c_str(), 0755);
    ProgramRun run = RunPencilRender({"--sweep-animation1", "0:90", "--frames", "12", "--size",
                                      "1x1", "--jobs", "4096", "-o", folder + "/f-%02d.bmp"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(FolderListing(folder).size(), 12u);
    RunShell("rm -rf '" + folder + "'");
}

TEST(RenderCommand, AnInterruptedAnimatedMeshSaysItWasNotWritten) {
    std::string mesh = TestFilePath("interrupted.glb"), errors = TestFilePath("interrupted.err");
    std::remove(mesh.c_str());
    int ended = RunAndSignal(
        PencilRenderProgram(),
        {"--sweep-animation1", "0:90", "--frames", "2400", "--quality", "high", "--mesh", mesh},
        SIGTERM, 0.5, false, errors);
    EXPECT_EQ(ended, 128 + SIGTERM);
    EXPECT_EQ(ReadWholeFile(errors), "Error: couldn't write mesh file " + mesh +
                                         ": the run was interrupted by signal 15 (Terminated)\n");
    EXPECT_FALSE(Exists(mesh));
}

TEST(RenderCommand, DrawsWithinALimitedAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#endif
    // 400 MB, where the driver's threads would fail or draw parts wrong; and 1 GB for a
    // 4096 x 4096 picture. Each picture is the same as with no limit.
    const struct {
        const char* kilobytes;
        const char* size;
    } limits[] = {{"400000", "340x296"}, {"1000000", "4096x4096"}};
    for (const auto& limit : limits) {
        // The picture drawn with no limit is the reference. It is made first, by the same program
        // at the same size.
        std::string free = TestFilePath(std::string("free-") + limit.size + ".bmp");
        ASSERT_EQ(RunPencilRender({"--size", limit.size, "-o", free}).status, 0);
        std::string limited = TestFilePath(std::string("limited-") + limit.size + ".bmp");
        // ulimit counts in kilobytes and holds for the shell that runs this command and the
        // program it starts, so the test's own process is not limited. The errors are kept in a
        // file to be shown if the run fails.
        std::string command = std::string("ulimit -v ") + limit.kilobytes + "; env -u DISPLAY " +
                              PencilRenderProgram() + " --size " + limit.size + " -o " + limited +
                              " 2>" + limited + ".err";
        EXPECT_EQ(RunShell(command), 0)
            << limit.kilobytes << " KB: " << ReadWholeFile(limited + ".err");
        // A status of 0 is not enough, because a driver short of memory may still finish with
        // parts drawn wrong; the two files must be the same byte for byte.
        EXPECT_TRUE(ReadWholeFile(limited) == ReadWholeFile(free)) << limit.kilobytes << " KB";
    }
}

}  // namespace
