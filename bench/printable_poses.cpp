// What a printable figure costs in each pose the suite prints it in: the poses a person
// makes and those drawn at random, each printed 100 mm tall at high quality by the real
// program, with its wall and processor time and peak memory, and each beside the start-up
// pose's (the goal: three times its time, two times its memory).
//     printable_poses PENCIL_RENDER FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/printed_poses.h"

namespace {

// The height printed: the one the README's command asks for.
constexpr const char* kPrintHeight = "100";

void PrintRow(const std::string& name, const RunCost& cost, const RunCost& startUp) {
    std::printf("%-22s %8.1f %10.1f %9.0f %8.2f %8.2f%s\n", name.c_str(), cost.wall, cost.processor,
                double(cost.peakBytes) / (1 << 20), cost.wall / startUp.wall,
                double(cost.peakBytes) / double(startUp.peakBytes),
                cost.status ? "  (failed)" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: printable_poses PENCIL_RENDER FOLDER\n", stderr);
        return 2;
    }
    std::string program = argv[1], folder = argv[2];
    std::vector<Posed> poses = PosesAPersonMakes();
    for (unsigned seed = 1; seed <= kRandomPoses; ++seed) {
        poses.push_back({"random_" + std::to_string(seed), RandomControls(seed)});
    }
    std::printf("%-22s %8s %10s %9s %8s %8s\n", "pose (100 mm)", "wall s", "processor", "peak MB",
                "x time", "x memory");
    RunCost startUp;
    for (const Posed& pose : poses) {
        std::string file = folder + "/" + pose.name + ".pos";
        std::ofstream(file) << PositionFileText(pose.controls);
        RunCost cost = CostOfRun(program, {file, "--mesh", folder + "/print.stl", "--printable",
                                           "--mesh-height", kPrintHeight, "--quality", "high"});
        if (startUp.wall == 0) {
            startUp = cost;  // the table's first pose is the start-up one
        }
        PrintRow(pose.name, cost, startUp);
    }
    return 0;
}
