// What a printable figure costs in each pose the suite prints it in: the poses a person
// makes and those drawn at random, each printed 100 mm tall at high quality by the real
// program, with its wall and processor time and peak memory, and each beside the start-up
// pose's (the goal: three times its time, two times its memory).
//     printable_poses PENCIL_RENDER FOLDER
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/printed_poses.h"

namespace {

// The height printed: the one the README's command asks for.
constexpr const char* kPrintHeight = "100";

struct Cost {
    double wall = 0;       // seconds
    double processor = 0;  // seconds, user and system
    double megabytes = 0;  // peak resident
    int status = -1;
};

Cost PrintCost(const std::string& program, const std::string& pose, const std::string& stl) {
    Cost cost;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), pose.c_str(), "--mesh", stl.c_str(),
              "--printable", "--mesh-height", kPrintHeight, "--quality", "high", nullptr);
        _exit(127);
    }
    int status = 0;
    rusage used{};
    if (child < 0 || wait4(child, &status, 0, &used) != child) {
        return cost;
    }
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.processor = used.ru_utime.tv_sec + used.ru_stime.tv_sec +
                     1e-6 * (used.ru_utime.tv_usec + used.ru_stime.tv_usec);
    cost.megabytes = used.ru_maxrss / 1024.0;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return cost;
}

void PrintRow(const std::string& name, const Cost& cost, const Cost& startUp) {
    std::printf("%-22s %8.1f %10.1f %9.0f %8.2f %8.2f%s\n", name.c_str(), cost.wall,
                cost.processor, cost.megabytes, cost.wall / startUp.wall,
                cost.megabytes / startUp.megabytes, cost.status ? "  (failed)" : "");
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
    Cost startUp;
    for (const Posed& pose : poses) {
        std::string file = folder + "/" + pose.name + ".pos";
        std::ofstream(file) << PositionFileText(pose.controls);
        Cost cost = PrintCost(program, file, folder + "/print.stl");
        if (startUp.wall == 0) {
            startUp = cost;  // the table's first pose is the start-up one
        }
        PrintRow(pose.name, cost, startUp);
    }
    return 0;
}
