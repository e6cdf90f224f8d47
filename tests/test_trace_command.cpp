// The zul-trace command as a user runs it: its pictures read back by ImageMagick, its
// statuses and messages, and a picture that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/run_program.h"
#include "tests/test_files.h"
#include "tests/usage_check.h"
#include "zul_trace/trace_options.h"

namespace {

const std::string kGoldenFolder = GOLDEN_FOLDER;
// Looked for anywhere in the standard error of a refused command line, after the message that says
// what was wrong.
const char kUsageStart[] = "usage: zul-trace SCENE.ray -o OUT.png|OUT.bmp";

// A red sphere lit from the camera's side, filling the middle of the eye camera's view.
const char kSphereScene[] =
    "ZUL-raytracer 1.0\n"
    "directional_light { direction=(0,0,-1); color=(1,1,1); }\n"
    "translate(0,0,-4,sphere { material={ diffuse=(1,0,0); ambient=(0,0,1); } })\n";

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file,
// so a program started next reads the whole text. An existing file of that name is replaced.
std::string WriteScene(const std::string& name, const std::string& text) {
    std::string path = TestFilePath(name);
    std::ofstream(path) << text;
    return path;
}

TEST(TraceCommand, TracesPngAndBmpPicturesOfTheScene) {
    std::string scene = WriteScene("sphere.ray", kSphereScene);
    for (const char* name : {"sphere.png", "sphere.bmp"}) {
        std::string picture = TestFilePath(name);
        ProgramRun run = RunZulTrace(
            {scene, "-o", picture, "--camera", "eye", "--size", "40x30", "--threads", "2"});
        ASSERT_EQ(run.status, 0) << run.errors;
        // A successful run without --stats says nothing here; the progress bar is looked for only
        // in the test that runs the program on a terminal.
        EXPECT_EQ(run.errors, "");
        std::string pixels = PixelsByImageMagick(picture);
        // Three bytes a pixel, so 3600 in all. This has to be an ASSERT: with fewer bytes, substr
        // in the lambda below could start past the end and throw.
        ASSERT_EQ(pixels.size(), 40u * 30 * 3) << name;
        // Rows run from the top, 40 pixels each: pixel (20, 15) starts at byte 3 * (40 * 15 + 20)
        // = 1860. Its expected blue, 0x33, is 51, which is 0.2 of 255. The expected strings are
        // built with a length because a zero byte would end a plain literal early.
        auto pixel = [&pixels](int x, int y) { return pixels.substr(3 * (40 * y + x), 3); };
        // At the centre the sphere faces the light: ambient 0.2 blue plus full red.
        EXPECT_EQ(pixel(20, 15), std::string("\xff\x00\x33", 3)) << name;
        EXPECT_EQ(pixel(0, 0), std::string(3, '\0')) << "the black background";
    }
}

TEST(TraceCommand, DefaultsAndStatistics) {
    std::string picture = TestFilePath("start.png");
    // No --size and no --camera, so the defaults apply. --samples 2 means a 2 x 2 grid in each
    // pixel, hence 640 * 480 * 4 = 1228800 camera rays in the line expected below.
    ProgramRun run = RunZulTrace({kGoldenFolder + "/start-up.ray", "-o", picture, "--stats",
                                  "--threads", "2", "--samples", "2"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(PixelsByImageMagick(picture).size(), 640u * 480 * 3) << "640x480 by default";
    EXPECT_EQ(run.errors.find("zul-trace: 1218 triangles, 67 spheres and cones; 1228800 camera "
                              "rays and "),
              0u)
        << run.errors;
    // The rate differs from run to run, so only its unit and the end of the line are checked.
    EXPECT_NE(run.errors.find(" rays/s\n"), std::string::npos);
}

TEST(TraceCommand, ProgressBarShowsOnATerminal) {
    std::string scene = WriteScene("sphere.ray", kSphereScene);
    // A 64x64 picture makes 4 tiles, the total both ends of the bar must show.
    std::string shown = OnTerminal(ZulTraceProgram(), {scene, "-o", TestFilePath("bar.png"),
                                                       "--size", "64x64", "--threads", "2"});
    // The bar is 40 characters wide and starts with a carriage return, so each drawing covers the
    // one before. The empty bar must appear before any tile is done.
    EXPECT_NE(shown.find("\r[" + std::string(40, ' ') + "] 0/4 tiles"), std::string::npos) << shown;
    // The program's final newline arrives as "\r\n" because a terminal by default puts a carriage
    // return before each newline sent to it.
    EXPECT_NE(shown.find("\r[" + std::string(40, '#') + "] 4/4 tiles\r\n"), std::string::npos)
        << shown;
}

TEST(TraceCommandLine, TheUsageAgreesWithTheOptionTable) {
    // Every option of the table, by each of its names; the scene and -o required, as the
    // parser requires them.
    TraceCommand command;
    const std::string usage = TraceUsage();
    ExpectUsageNamesEveryOption(usage, TraceOptionTable(&command));
    // Only the first line of the usage is cut down to its required parts; substr stops before the
    // newline.
    std::string required = WithoutOptionalParts(usage.substr(0, usage.find('\n')));
    // The 47 characters are the 45 of the required text and two spaces, so a further required word
    // straight after the picture would fail here.
    EXPECT_EQ(required.substr(0, 47), "usage: zul-trace SCENE.ray -o OUT.png|OUT.bmp  ");
    std::string error;
    // The arrays hold the arguments alone, without the program's name that main gets first, so the
    // count of 1 is just the scene.
    const char* noPicture[] = {"a.ray"};
    EXPECT_EQ(ParseTraceCommand(1, noPicture, &command, &error), ParseOutcome::Usage);
    const char* noScene[] = {"-o", "a.png"};
    EXPECT_EQ(ParseTraceCommand(2, noScene, &command, &error), ParseOutcome::Usage);
}

TEST(TraceCommand, HelpReadsAsAManualPage) {
    ProgramRun run = RunZulTrace({"--help"});
    EXPECT_EQ(run.status, 0);
    // Filled to a terminal's 80 columns, as GNU programs fill theirs.
    EXPECT_LE(WidestLine(run.output), 80u);
    // The lower bound shows that the text is really filled: lines broken far too early would pass
    // the upper bound alone.
    EXPECT_GE(WidestLine(run.output), 77u);
    // -h is --help; --version gives the project's version, whatever else is asked.
    EXPECT_EQ(RunZulTrace({"-h"}).output, run.output);
    // A scene without -o is a usage error by itself, so status 0 here shows that --version wins
    // over the missing picture.
    ProgramRun version = RunZulTrace({"a.ray", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "zul-trace " PROJECT_VERSION "\n");
    EXPECT_NE(run.output.find("\n    -h, --help      this text\n"), std::string::npos);
    EXPECT_EQ(run.output.substr(0, 13), "ZUL-TRACE(1)\n");
    // Option lines come from the table, with the limits the reading checks.
    for (const char* line :
         {"\n    --samples N     an N x N grid of samples in each pixel, N from 1 to 16 (1)\n",
          "\n    --threads N     trace in N threads, N from 1 to 4096 (one per core)\n",
          "\n    --size WxH      the picture's size in pixels, at most 16384 a side (640x480)\n",
          "\n    --stats         say on standard error how many rays were traced, and how\n"
          "                    fast\n",
          "with a vertical field of view\n                    of 30 degrees (file)\n",
          "A mesh holds at\n    most 10000000 points and 10000000 faces, and so does a scene; a "
          "scene holds\n    at most 1000000 objects, nested at most 64 deep, in a file of at "
          "most 1 GiB.\n"}) {
        // The strings include their line breaks and indents, so a changed limit, default or
        // wrapping shows up here.
        EXPECT_NE(run.output.find(line), std::string::npos) << line;
    }
    for (const char* heading : {"NAME\n", "SYNOPSIS\n", "DESCRIPTION\n", "OPTIONS\n",
                                "THE FORMAT\n", "EXIT STATUS\n", "EXAMPLES\n"}) {
        EXPECT_NE(run.output.find(heading), std::string::npos) << heading;
    }
}

TEST(TraceCommandLine, TakesEachLimitAndRefusesOnePast) {
    // Puts a valid scene and picture before the arguments under test, so that a refusal can come
    // only from those arguments. The vector is taken by value because it is added to.
    auto parse = [](std::vector<const char*> args, TraceCommand* command, std::string* error) {
        args.insert(args.begin(), {"a.ray", "-o", "a.png"});
        return ParseTraceCommand(int(args.size()), args.data(), command, error);
    };
    TraceCommand c;
    std::string error;
    // The defaults, every limit at its most, and at its least.
    const struct {
        std::vector<const char*> args;
        // A threads value of 0 is what the command holds when --threads is not given, the help's
        // "one per core"; typed as a value, 0 is refused below.
        int width, height, samples, threads;
        bool eye, stats;
    } taken[] = {
        {{}, 640, 480, 1, 0, false, false},
        {{"--samples", "16", "--threads=4096", "--size", "16384x16384", "--camera", "eye",
          "--stats"},
         16384,
         16384,
         16,
         4096,
         true,
         true},
        {{"--samples=1", "--threads", "1", "--size", "1x1", "--camera=file"},
         1,
         1,
         1,
         1,
         false,
         false},
    };
    for (const auto& t : taken) {
        // A fresh command for each case: otherwise the eye camera and stats set by the second case
        // could carry over into the third, which expects both false.
        c = TraceCommand();
        ASSERT_EQ(parse(t.args, &c, &error), ParseOutcome::Run) << error;
        EXPECT_EQ(c.trace.width, t.width);
        EXPECT_EQ(c.trace.height, t.height);
        EXPECT_EQ(c.trace.samples, t.samples);
        EXPECT_EQ(c.trace.threads, t.threads);
        EXPECT_EQ(c.trace.eyeCamera, t.eye);
        EXPECT_EQ(c.stats, t.stats);
    }

    const std::pair<std::vector<const char*>, std::string> refused[] = {
        {{"--samples", "17"}, "bad value for --samples: \"17\", expected N from 1 to 16"},
        {{"--threads", "0"}, "bad value for --threads: \"0\", expected N from 1 to 4096"},
        {{"--threads", "4097"}, "bad value for --threads: \"4097\", expected N from 1 to 4096"},
        {{"--size", "16385x16384"},
         "bad value for --size: \"16385x16384\", expected WxH, at most 16384 a side"},
        {{"--stats=yes"}, "--stats takes no value"},
    };
    for (const auto& [args, message] : refused) {
        EXPECT_EQ(parse(args, &c, &error), ParseOutcome::Usage) << message;
        // The same error string serves every case, so this also shows that each message replaces
        // the last and is not added to it.
        EXPECT_EQ(error, message);
    }
    // The picture may not take the scene's place, by any name.
    const char* overwriting[] = {"scene.png", "-o", "./scene.png"};
    EXPECT_EQ(ParseTraceCommand(3, overwriting, &c, &error), ParseOutcome::Usage);
    EXPECT_EQ(error, "-o ./scene.png would overwrite SCENE.ray scene.png");
    // Nor may its name break over lines, or be only the ending.
    const char* broken[] = {"scene.ray", "-o", "two\nlines.png"};
    EXPECT_EQ(ParseTraceCommand(3, broken, &c, &error), ParseOutcome::Usage);
    EXPECT_EQ(error, "a file's name may hold no newline, tab or other control character");
    // This ends in .png as asked, but nothing stands between the folder and the ending.
    const char* ending[] = {"scene.ray", "-o", "pictures/.png"};
    EXPECT_EQ(ParseTraceCommand(3, ending, &c, &error), ParseOutcome::Usage);
    EXPECT_EQ(error, "the picture's name must end in .png or .bmp");
}

TEST(TraceCommand, BadOptionsGiveTheUsageAndStatus2) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a.ray", "-o", "x.png", "--bogus"}, "unknown option --bogus"},
        {{"a.ray", "-o", "x.png", "--size", "16385x2"},
         "bad value for --size: \"16385x2\", expected WxH, at most 16384 a side"},
        {{"a.ray", "-o", "x.png", "--samples", "17"},
         "bad value for --samples: \"17\", expected N from 1 to 16"},
        {{"a.ray", "-o", "x.png", "--samples", "0"},
         "bad value for --samples: \"0\", expected N from 1 to 16"},
        {{"a.ray", "-o", "x.png", "--camera", "top"},
         "bad value for --camera: \"top\", expected file or eye"},
        {{"a.ray", "-o", "x.jpg"}, "the picture's name must end in .png or .bmp"},
        {{"a.ray"}, "no picture to write: give -o OUT.png or -o OUT.bmp"},
        {{"-o", "x.png"}, "no SCENE.ray to trace"},
        {{"a.ray", "b.ray", "-o", "x.png"}, "more than one SCENE.ray"},
        {{"a.ray", "b.png"}, "more than one SCENE.ray: for the picture, give -o b.png"},
        {{"a.ray", "-o"}, "-o needs a value"},
        {{"a.ray", "-o", "x.png", "--samples", "2", "--samples=3"},
         "--samples is given more than once"},
    };
    for (const auto& [args, error] : cases) {
        // Status 2 is for a command line that is refused, status 1 for a scene or picture that
        // fails. The files named here are not created by this test: the options must be refused
        // before any scene is read.
        ProgramRun run = RunZulTrace(args);
        EXPECT_EQ(run.status, 2) << error;
        // Only the first line is compared whole; the usage follows it.
        EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), "zul-trace: " + error);
        EXPECT_NE(run.errors.find(kUsageStart), std::string::npos) << error;
    }
}

TEST(TraceCommand, BrokenScenesSayWhereAndWriteNothing) {
    std::string picture = TestFilePath("never.png");
    std::string broken = WriteScene("broken.ray", std::string(kSphereScene) + "sphere { ]\n");
    ProgramRun run = RunZulTrace({broken, "-o", picture});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "zul-trace: " + broken + ":4:10: expected a field of the object or '}'\n");
    std::string missing = TestFilePath("missing.ray");
    run = RunZulTrace({missing, "-o", picture});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "zul-trace: " + missing + ": No such file or directory\n");
    std::string fifo = TestFilePath("pipe.ray");
    // mkfifo fails if the name already exists, so a pipe left by an earlier run has to go first.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a program
    // that simply opened it would hang the test.
    run = RunZulTrace({fifo, "-o", picture});
    EXPECT_EQ(run.status, 1) << "a pipe is refused, not waited on";
    EXPECT_EQ(run.errors, "zul-trace: " + fifo + ": is a named pipe, not a file\n");
    // All three runs were given this same picture, so one check at the end covers them all.
    EXPECT_EQ(access(picture.c_str(), F_OK), -1);
}

TEST(TraceCommand, PictureThatCannotBeWrittenGivesStatus1) {
    std::string scene = WriteScene("sphere.ray", kSphereScene);
    std::string blocked = TestFilePath("no-such-folder/out.png");
    ProgramRun run = RunZulTrace({scene, "-o", blocked, "--size", "8x8"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "zul-trace: couldn't write picture file " + blocked +
                              ": No such file or directory\n");
    std::string full = TestFilePath("full.bmp");
    std::remove(full.c_str());
    // Every write to /dev/full fails for lack of space, though opening it succeeds. The link gives
    // it a name with the .bmp ending the command demands.
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    // The whole picture is only a few hundred bytes, so a writer that buffers may meet the failure
    // only when it flushes or closes the file.
    run = RunZulTrace({scene, "-o", full, "--size", "8x8"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "zul-trace: couldn't write picture file " + full + ": No space left on device\n");
}

TEST(TraceCommand, SignalsAndKillsLeaveNothingOrTheWholePicture) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "timed against a running program; the sanitizer build runs too slowly "
                    "for its delays, and the ordinary build runs it";
#endif
    std::string scene = TestFilePath("sphere.ray");
    std::ofstream(scene) << kSphereScene;
    // A BMP with 54 bytes of headers; a row of 6000 bytes is already a multiple of 4 and needs no
    // padding. The whole file is 12000054 bytes.
    const long long pictureBytes = 54 + 2000LL * 2000 * 3;
    // SIGKILL cannot be caught, so in that case no clean-up by the program can be what keeps the
    // folder free of partial files.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL}) {
        for (double delay : {0.3, 1.5}) {
            std::string folder = TestFilePath("picture-" + std::to_string(signal) + "-" +
                                              std::to_string(int(delay * 10)));
            // Each signal and delay has its own folder, such as picture-2-3 for SIGINT after 0.3
            // s, emptied first because anything left from an earlier run would be judged below.
            RunShell("rm -rf '" + folder + "'");
            mkdir(folder.c_str(), 0755);
            RunAndSignal(ZulTraceProgram(),
                         {scene, "--camera", "eye", "--size", "2000x2000", "--samples", "2",
                          "--threads", "2", "-o", folder + "/big.bmp"},
                         signal, delay, false);
            // An empty folder passes, as the loop then has nothing to check. Otherwise the one
            // name allowed is big.bmp at its full size, so a temporary file left behind fails as
            // much as a cut-off picture.
            for (const auto& [name, size] : FolderListing(folder)) {
                EXPECT_EQ(name, "big.bmp") << strsignal(signal) << " after " << delay << " s";
                EXPECT_EQ(size, pictureBytes) << strsignal(signal) << " after " << delay << " s";
            }
        }
    }
}

}  // namespace
