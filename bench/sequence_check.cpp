// The check that no frame of a long sequence overwrites an input or another output, timed as
// pencil-render makes it before drawing anything: 1,000,000 frames of three outputs in an
// empty folder and in one that already holds the frames' pictures.
//     sequence_check FOLDER
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pencil_render/render_options.h"

namespace {

double SecondsToParse(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    RenderCommand command;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    ParseOutcome outcome = ParseRenderCommand(int(argv.size()), argv.data(), &command, &error);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (outcome != ParseOutcome::Run) {
        std::fprintf(stderr, "sequence_check: %s\n", error.c_str());
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: sequence_check FOLDER\n", stderr);
        return 2;
    }
    std::string folder = argv[1];
    std::string pose = folder + "/a.pos";
    std::ofstream(pose) << "0.2 3.14 -20 0 0 0 0\n";
    const int frames = 1000000;
    std::vector<std::string> args = {pose,
                                     "--sweep-animation1",
                                     "0:90",
                                     "--frames",
                                     std::to_string(frames),
                                     "-o",
                                     folder + "/f-%07d.png",
                                     "--ray",
                                     folder + "/f-%07d.ray",
                                     "--mesh",
                                     folder + "/f-%07d.glb"};
    std::printf("sequence check, %d frames of three outputs, a folder of none: %.3f s\n", frames,
                SecondsToParse(args));
    // The same folder holding a tenth of the frames' pictures already.
    for (int frame = 0; frame < frames / 10; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/f-%07d.png", frame);
        std::ofstream(folder + name);
    }
    std::printf("sequence check, %d frames of three outputs, a folder of %d: %.3f s\n", frames,
                frames / 10, SecondsToParse(args));
    return 0;
}
