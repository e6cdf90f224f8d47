// pencil-render's videos and turntables, read back by the tools people use on them: ffprobe
// for what a video holds, ffmpeg for its frames, held against the PNG frames of the same
// sequence.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cores.h"
#include "cli/video_file.h"
#include "pencil_render/render_options.h"
#include "tests/run_program.h"
#include "tests/test_files.h"

namespace {

// The path of a program on PATH, as a shell finds it.
std::string OnPath(const std::string& name) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string path = folder + "/" + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return "";
}

// What ffprobe says of a video's stream, counting its frames by decoding them.
std::map<std::string, std::string> Probed(const std::string& path) {
    ProgramRun run =
        RunProgram(OnPath("ffprobe").c_str(),
                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate", "-of",
                    "default=noprint_wrappers=1", path});
    EXPECT_EQ(run.status, 0) << run.errors;
    std::map<std::string, std::string> entries;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        entries[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return entries;
}

// The video's frames as ffmpeg decodes them: rows of red, green, blue, top row first.
std::vector<std::string> Decoded(const std::string& path, int width, int height) {
    ProgramRun run = RunProgram(OnPath("ffmpeg").c_str(), {"-v", "error", "-i", path, "-f",
                                                           "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(run.status, 0) << run.errors;
    size_t bytes = size_t(width) * height * 3;
    std::vector<std::string> frames;
    for (size_t at = 0; at + bytes <= run.output.size(); at += bytes) {
        frames.push_back(run.output.substr(at, bytes));
    }
    return frames;
}

// The part width x height at the top left of a frame videoWidth wide.
std::string Cropped(const std::string& frame, int videoWidth, int width, int height) {
    std::string part;
    for (int y = 0; y < height; ++y) {
        part += frame.substr(size_t(y) * videoWidth * 3, size_t(width) * 3);
    }
    return part;
}

// How near two pictures are: their peak signal-to-noise ratio in dB, and the largest
// difference of any colour of any pixel.
struct Nearness {
    double psnr;
    int largest;
};

Nearness Compare(const std::string& a, const std::string& b) {
    double squares = 0;
    int largest = 0;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        int difference = std::abs(int((unsigned char)a[k]) - int((unsigned char)b[k]));
        squares += double(difference) * difference;
        largest = std::max(largest, difference);
    }
    double mean = squares / double(std::max<size_t>(a.size(), 1));
    return {mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean), largest};
}

// A folder of the test's own.
std::string Folder(const std::string& name) {
    std::string folder = TestFilePath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

const char* const kSweep[] = {"--sweep-animation1", "0:90", "--frames", "12"};

std::vector<std::string> Sweep(std::vector<std::string> more) {
    more.insert(more.begin(), std::begin(kSweep), std::end(kSweep));
    return more;
}

TEST(RenderVideos, NoRunButAVideoLoadsFfmpegNorButAPrintableMeshOpenVdb) {
    // The dynamic loader names each library it loads, those a module brings among them.
    std::string folder = Folder("loads");
    struct Case {
        std::vector<std::string> args;
        bool loadsVideo, loadsSolids;
    };
    const Case cases[] = {
        {{"-o", folder + "/a.png", "--ray", folder + "/a.ray", "--mesh", folder + "/a.glb"},
         false,
         false},
        {Sweep({"-o", folder + "/f%d.bmp", "--mesh", folder + "/f%d.obj", "--size", "8x8"}), false,
         false},
        {Sweep({"--mesh", folder + "/all.gltf", "--fps", "30"}), false, false},
        {{"--mesh", folder + "/drawn.stl"}, false, false},
        {{"--help"}, false, false},
        {Sweep({"-o", folder + "/v.gif", "--size", "8x8"}), true, false},
        {{"--mesh", folder + "/printable.stl", "--printable", "--mesh-scale", "2"}, false, true},
    };
    setenv("LD_DEBUG", "libs", 1);
    for (const Case& c : cases) {
        ProgramRun run = RunPencilRender(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1];
        EXPECT_EQ(run.errors.find("libavcodec.so") != std::string::npos, c.loadsVideo) << c.args[1];
        EXPECT_EQ(run.errors.find("libopenvdb.so") != std::string::npos, c.loadsSolids)
            << c.args[1];
    }
    unsetenv("LD_DEBUG");
}

TEST(RenderVideos, AModuleThatIsNotThereIsSaidAndNothingIsWritten) {
    // The program alone in a folder, with neither module beside it nor in a library folder.
    std::string folder = Folder("alone");
    std::string program = folder + "/pencil-render";
    std::filesystem::copy_file(PencilRenderProgram(), program);
    const struct {
        std::vector<std::string> args;
        std::string kind, output, module;
    } cases[] = {
        {Sweep({"-o", folder + "/v.gif"}), "video file", folder + "/v.gif", "video"},
        {{"--mesh", folder + "/p.stl", "--printable"}, "mesh file", folder + "/p.stl", "printable"},
    };
    for (const auto& c : cases) {
        ProgramRun run = RunProgram(program.c_str(), c.args);
        EXPECT_EQ(run.status, 1) << c.module;
        EXPECT_EQ(run.errors, "Error: couldn't write " + c.kind + " " + c.output + ": " + folder +
                                  "/../lib/zarvek-modeler/pencil-render-" + c.module +
                                  ".so: cannot open shared object file: No such file or "
                                  "directory\n");
        EXPECT_FALSE(std::filesystem::exists(c.output)) << c.module;
        // A module beside it that is cut short, or that is no library, is said as it is:
        // the loader is not left to fault on it, nor the fallback's message to stand for it.
        std::string module = folder + "/pencil-render-" + c.module + ".so";
        std::string whole = ReadWholeFile(c.module == "video" ? VIDEO_MODULE : PRINTABLE_MODULE);
        const std::string cut = "the file is cut short: it holds 100000 bytes of the " +
                                std::to_string(whole.size()) + " its parts take";
        for (const auto& [bytes, why] :
             {std::pair{whole.substr(0, 100000), cut},
              std::pair{std::string(4096, 'x'), std::string("invalid ELF header")}}) {
            std::ofstream(module, std::ios::binary) << bytes;
            ProgramRun broken = RunProgram(program.c_str(), c.args);
            EXPECT_EQ(broken.status, 1) << c.module;
            EXPECT_EQ(broken.errors, "Error: couldn't write " + c.kind + " " + c.output + ": " +
                                         module + ": " + why + "\n");
            EXPECT_FALSE(std::filesystem::exists(c.output)) << c.module;
        }
        std::remove(module.c_str());
    }
}

TEST(RenderVideos, EachFormatHoldsEveryFrameAndComesBackNearTheirPictures) {
    // The model window's size.
    const int width = 340, height = 296;
    std::string folder = Folder("videos");
    ProgramRun frames = RunPencilRender(Sweep({"-o", folder + "/f-%02d.png", "--jobs", "3"}));
    ASSERT_EQ(frames.status, 0) << frames.errors;
    const struct {
        const char* ending;
        const char* codec;
        const char* pixels;
        int videoWidth, videoHeight;
        double leastPsnr;  // of every frame
        int largest;       // the largest difference a GIF's palette leaves
    } formats[] = {
        {"mp4", "h264", "yuv420p", 340, 296, 38, 255},
        {"webm", "vp9", "yuv420p", 340, 296, 38, 255},
        {"gif", "gif", "bgra", 340, 296, 60, 5},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.ending);
        std::string video = folder + "/sweep." + format.ending;
        ProgramRun run = RunPencilRender(Sweep({"--fps", "25", "-o", video, "--jobs", "3"}));
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        std::map<std::string, std::string> probed = Probed(video);
        EXPECT_EQ(probed["codec_name"], format.codec);
        EXPECT_EQ(probed["pix_fmt"], format.pixels);
        EXPECT_EQ(probed["width"], std::to_string(format.videoWidth));
        EXPECT_EQ(probed["height"], std::to_string(format.videoHeight));
        EXPECT_EQ(probed["r_frame_rate"], "25/1");
        EXPECT_EQ(probed["nb_read_frames"], "12");
        std::vector<std::string> decoded = Decoded(video, format.videoWidth, format.videoHeight);
        ASSERT_EQ(decoded.size(), 12u);
        for (int k = 0; k < 12; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "/f-%02d.png", k);
            std::string picture = PixelsByImageMagick(folder + name);
            std::string frame = Cropped(decoded[k], format.videoWidth, width, height);
            Nearness near = Compare(picture, frame);
            EXPECT_GE(near.psnr, format.leastPsnr) << "frame " << k;
            EXPECT_LE(near.largest, format.largest) << "frame " << k;
        }
    }
    // The MP4's index comes before its media, so that a browser plays it as it loads.
    std::string mp4 = ReadWholeFile(folder + "/sweep.mp4");
    EXPECT_LT(mp4.find("moov"), mp4.find("mdat"));
    // The GIF loops for ever: its application extension says so, with a count of 0.
    std::string gif = ReadWholeFile(folder + "/sweep.gif");
    EXPECT_NE(gif.find(std::string("NETSCAPE2.0\x03\x01\x00\x00", 16)), std::string::npos);
}

// The README's command that makes a farm's numbered frames one clip, run as written: the
// clip pencil-render makes, its frames within 38 dB of the pictures.
TEST(RenderVideos, TheReadmesCommandMakesAFarmsFramesOneClip) {
    std::string command = CommandIn(std::string(GOLDEN_FOLDER) + "/../../README.md",
                                    "    ffmpeg -framerate 24 -i frames/frame-%04d.png");
    ASSERT_FALSE(command.empty()) << "the README gives the command";
    std::string folder = Folder("farm");
    std::filesystem::create_directories(folder + "/frames");
    ProgramRun frames =
        RunPencilRender(Sweep({"-o", folder + "/frames/frame-%04d.png", "--size", "341x297"}));
    ASSERT_EQ(frames.status, 0) << frames.errors;
    // Quiet, as a test runs it.
    command.replace(command.find("ffmpeg "), 7, "ffmpeg -v error ");
    ASSERT_EQ(RunShell("cd '" + folder + "' && " + command + " </dev/null"), 0) << command;
    std::string clip = folder + "/clip.mp4";
    std::map<std::string, std::string> probed = Probed(clip);
    EXPECT_EQ(probed["codec_name"], "h264");
    EXPECT_EQ(probed["pix_fmt"], "yuv420p");
    EXPECT_EQ(probed["width"], "342");
    EXPECT_EQ(probed["height"], "298");
    EXPECT_EQ(probed["r_frame_rate"], "24/1");
    EXPECT_EQ(probed["nb_read_frames"], "12");
    std::string bytes = ReadWholeFile(clip);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << "the index at the front";
    std::vector<std::string> decoded = Decoded(clip, 342, 298);
    ASSERT_EQ(decoded.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "/frames/frame-%04d.png", k);
        Nearness near =
            Compare(PixelsByImageMagick(folder + name), Cropped(decoded[k], 342, 341, 297));
        EXPECT_GE(near.psnr, 38) << "frame " << k;
    }
}

// A video whose encoding would take more than half of the memory free is refused before
// anything is drawn: a WebM of the largest picture FFmpeg takes, some 19 GB.
TEST(RenderVideos, AVideoTheMemoryCannotHoldIsRefusedBeforeDrawing) {
    std::string video = Folder("too-large") + "/h.webm";
    if (MemoryAvailable() / 2 >= VideoEncodingBytes(VideoFormat::Webm, 16384, 16128)) {
        GTEST_SKIP() << "this machine's memory holds it";
    }
    ProgramRun run =
        RunPencilRender({"--turntable", "--frames", "1", "--size", "16384x16128", "-o", video});
    EXPECT_EQ(run.status, 1);
    // All but the memory free, which the machine's other work moves.
    const std::string start = "Error: couldn't write video file " + video +
                              ": encoding it would take about 18.8 GB (76 bytes a pixel of "
                              "16384x16128), more than half of the ",
                      end = " GB of memory free: give a smaller --size, or frames as PNG\n";
    EXPECT_EQ(run.errors.substr(0, start.size()), start);
    EXPECT_GE(run.errors.size(), start.size() + end.size());
    EXPECT_EQ(run.errors.substr(run.errors.size() - std::min(run.errors.size(), end.size())), end);
    EXPECT_FALSE(std::filesystem::exists(video));
}

// The delays of a GIF's frames, in hundredths of a second, from their control blocks.
std::vector<int> GifDelays(const std::string& path) {
    std::string gif = ReadWholeFile(path);
    std::vector<int> delays;
    for (size_t at = gif.find("\x21\xf9\x04"); at != std::string::npos;
         at = gif.find("\x21\xf9\x04", at + 1)) {
        delays.push_back((unsigned char)gif[at + 4] | (unsigned char)gif[at + 5] << 8);
    }
    return delays;
}

TEST(RenderVideos, AnOddSizeIsGrownForH264AndKeptForTheOthers) {
    std::string folder = Folder("odd");
    for (const auto& [ending, size] :
         {std::pair{"mp4", "122x92"}, std::pair{"webm", "121x91"}, std::pair{"gif", "121x91"}}) {
        std::string video = folder + "/odd." + ending;
        ProgramRun run = RunPencilRender(Sweep({"--size", "121x91", "-o", video}));
        ASSERT_EQ(run.status, 0) << run.errors;
        std::map<std::string, std::string> probed = Probed(video);
        EXPECT_EQ(probed["width"] + "x" + probed["height"], size) << ending;
        EXPECT_EQ(probed["nb_read_frames"], "12") << ending;
        if (std::string(ending) != "gif") {
            EXPECT_EQ(probed["r_frame_rate"], "24/1") << ending;
        }
    }
    // A GIF's frames last whole hundredths of a second: at 24 a second, 4 or 5 of them each,
    // 50 in all for 12 frames, as the frames' own times round.
    EXPECT_EQ(GifDelays(folder + "/odd.gif"),
              (std::vector<int>{4, 4, 5, 4, 4, 4, 4, 4, 5, 4, 4, 4}));
    // The grown column and row repeat the picture's last.
    std::vector<std::string> frames = Decoded(folder + "/odd.mp4", 122, 92);
    ASSERT_EQ(frames.size(), 12u);
    const std::string& last = frames[11];
    for (int y = 0; y < 91; y += 15) {
        Nearness edge = Compare(last.substr((size_t(y) * 122 + 120) * 3, 3),
                                last.substr((size_t(y) * 122 + 121) * 3, 3));
        EXPECT_LE(edge.largest, 24) << "row " << y;
    }
}

// The delays add up to the clip's length, frames / fps as whole hundredths round it: the
// last frame's too, and a GIF of one frame lasts its frame.
TEST(RenderVideos, AGifsDelaysAddUpToTheClipsLength) {
    std::string folder = Folder("delays");
    const struct {
        const char* frames;
        const char* fps;
        std::vector<int> delays;
    } cases[] = {{"1", "1", {100}},
                 {"3", "30", {3, 4, 3}},
                 {"7", "45", {2, 2, 3, 2, 2, 2, 3}},
                 {"2", "50", {2, 2}}};
    for (const auto& c : cases) {
        std::string gif = folder + "/" + c.frames + "-at-" + c.fps + ".gif";
        ProgramRun run = RunPencilRender(
            {"--turntable", "--frames", c.frames, "--fps", c.fps, "--size", "32x32", "-o", gif});
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(GifDelays(gif), c.delays) << c.frames << " frames at " << c.fps;
    }
}

// A position file of the start-up pose seen from a camera of its own.
std::string PoseFile(const std::string& path, float azimuth) {
    char text[128];
    std::snprintf(text, sizeof text, "0.3 %.9g -15 0 0 1 0\n", double(azimuth));
    FILE* file = std::fopen(path.c_str(), "w");
    std::fputs(text, file);
    std::fclose(file);
    return path;
}

TEST(RenderVideos, ATurntableGoesOnceRoundAndLoops) {
    std::string folder = Folder("turntable");
    const float azimuth = 0.3f;
    std::string pose = PoseFile(folder + "/posed.pos", azimuth);
    ProgramRun run = RunPencilRender(
        {pose, "--turntable", "--frames", "8", "-o", folder + "/t-%d.png", "--jobs", "2"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Frame k is the camera turned by k/8 of a turn: the first is the file's own view, the
    // fifth the view from the other side.
    for (int k : {0, 4}) {
        float turned = float(double(azimuth) + 2 * M_PI * k / 8);
        std::string expected = folder + "/expected-" + std::to_string(k) + ".png";
        ProgramRun single = RunPencilRender({PoseFile(folder + "/at.pos", turned), "-o", expected});
        ASSERT_EQ(single.status, 0) << single.errors;
        EXPECT_EQ(PictureDifference(
                      PixelsByImageMagick(expected),
                      PixelsByImageMagick(folder + "/t-" + std::to_string(k) + ".png"), 340),
                  "")
            << "frame " << k;
    }
    // The turn ends short of the start, which the loop draws next.
    EXPECT_NE(PictureDifference(PixelsByImageMagick(folder + "/t-0.png"),
                                PixelsByImageMagick(folder + "/t-7.png"), 340),
              "");
    EXPECT_FALSE(std::filesystem::exists(folder + "/t-8.png"));
}

TEST(RenderVideos, EachKeyFrameIsItsKeysOwnPicture) {
    std::string folder = Folder("keys");
    const std::string keys[] = {GOLDEN_FOLDER "/bent-and-tilted.pos",
                                GOLDEN_FOLDER "/every-control-moved.pos",
                                GOLDEN_FOLDER "/bent-and-tilted.pos"};
    ProgramRun run = RunPencilRender({"--keys", keys[0], keys[1], keys[2], "--frames", "7", "-o",
                                      folder + "/k-%d.png", "--jobs", "3"});
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int key = 0; key < 3; ++key) {
        std::string single = folder + "/key-" + std::to_string(key) + ".png";
        ASSERT_EQ(RunPencilRender({keys[key], "-o", single}).status, 0);
        EXPECT_EQ(ReadWholeFile(single),
                  ReadWholeFile(folder + "/k-" + std::to_string(3 * key) + ".png"))
            << "key " << key << " at frame " << 3 * key;
    }
    // Between them the figure moves: no frame is its neighbour's picture.
    for (int frame = 1; frame < 7; ++frame) {
        EXPECT_NE(ReadWholeFile(folder + "/k-" + std::to_string(frame) + ".png"),
                  ReadWholeFile(folder + "/k-" + std::to_string(frame - 1) + ".png"))
            << frame;
    }
}

TEST(RenderVideos, AVideoIsWrittenWholeOrNotAtAll) {
    std::string folder = Folder("whole");
    std::string video = folder + "/clip.mp4";
    const std::string old = "an older file of the name\n";
    auto keepOld = [&] {
        FILE* file = std::fopen(video.c_str(), "w");
        std::fputs(old.c_str(), file);
        std::fclose(file);
    };
    auto onlyTheOld = [&](const char* after) {
        EXPECT_EQ(ReadWholeFile(video), old) << after;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename());
        }
        EXPECT_EQ(names, std::vector<std::string>{"clip.mp4"}) << after;
    };
    // A frame that cannot be written (a folder stands where its ray file would) ends the
    // video there.
    keepOld();
    std::string rays = folder + "/rays";
    ASSERT_EQ(mkdir(rays.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((rays + "/r-1.ray").c_str(), 0700), 0);
    ProgramRun failed =
        RunPencilRender(Sweep({"-o", video, "--ray", rays + "/r-%d.ray", "--jobs", "2"}));
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(
        failed.errors.find("Error: couldn't write ray file " + rays + "/r-1.ray: Is a directory\n"),
        std::string::npos)
        << failed.errors;
    EXPECT_NE(failed.errors.find("Error: couldn't write video file " + video +
                                 ": not every frame was drawn\n"),
              std::string::npos)
        << failed.errors;
    RunShell("rm -rf '" + rays + "'");
    onlyTheOld("a frame that failed");

    // An interruption, and a kill, in the middle of a long sequence.
    // An interruption names the video it lost.
    for (int signal : {SIGINT, SIGKILL}) {
        keepOld();
        std::string errors = TestFilePath("interrupted.err");
        int ended = RunAndSignal(
            PencilRenderProgram(),
            {"--sweep-animation1", "0:90", "--frames", "100000", "-o", video, "--jobs", "2"},
            signal, 1.0, true, errors);
        EXPECT_EQ(ended, 128 + signal);
        onlyTheOld(strsignal(signal));
        std::string lost = "\nError: couldn't write video file " + video +
                           ": the run was interrupted by signal 2 (Interrupt)\n";
        EXPECT_EQ(("\n" + ReadWholeFile(errors)).find(lost) != std::string::npos, signal == SIGINT)
            << ReadWholeFile(errors);
        std::remove(errors.c_str());
    }

    // A full disk, where the video is written.
    std::string full = folder + "/full.gif";
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    ProgramRun disk = RunPencilRender(Sweep({"-o", full, "--size", "32x32"}));
    EXPECT_EQ(disk.status, 1);
    EXPECT_EQ(disk.errors,
              "Error: couldn't write video file " + full + ": No space left on device\n");
}

// Interrupted at any moment of its run, its last round too, a video is whole or is not
// written: the old file stays, and the frames it lacks are said. A worker tells a frame drawn
// before its picture comes; a picture not read when the signal comes is not in the video.
TEST(RenderVideos, AnInterruptedVideoIsWholeOrNotWrittenAtAnyMoment) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "timed against a running program; the ordinary build runs it";
#endif
    std::string video = TestFilePath("interrupted.mp4"), errors = TestFilePath("interrupted.err");
    const std::vector<std::string> args = {"--turntable", "--frames", "12",     "-o", video,
                                           "--size",      "640x360",  "--jobs", "4"};
    // Frames drawn in small tiles, so that each takes a while and a round of them longer.
    setenv(kTileSideVariable, "32", 1);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunPencilRender(args).status, 0);
    double whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int kMoments = 12;
    int lost = 0;
    for (int k = 0; k < kMoments; ++k) {
        { std::ofstream(video) << "OLD\n"; }
        // Through the second half of the run, up to its end.
        double delay = whole * (0.5 + 0.5 * k / (kMoments - 1));
        int ended = RunAndSignal(PencilRenderProgram(), args, SIGTERM, delay, false, errors, true);
        std::string said = ReadWholeFile(errors);
        if (ReadWholeFile(video) == "OLD\n") {
            ++lost;
            EXPECT_EQ(ended, 128 + SIGTERM) << said;
            EXPECT_NE(said.find(" not written: "), std::string::npos) << said;
            EXPECT_NE(said.find("Error: couldn't write video file " + video +
                                ": the run was interrupted by signal 15 (Terminated)\n"),
                      std::string::npos)
                << said;
        } else {
            EXPECT_EQ(Probed(video)["nb_read_frames"], "12") << "at " << delay << " s: " << said;
        }
    }
    unsetenv(kTileSideVariable);
    EXPECT_GT(lost, 0) << "no moment came before the video was whole";
    std::remove(video.c_str());
    std::remove(errors.c_str());
}

}  // namespace
