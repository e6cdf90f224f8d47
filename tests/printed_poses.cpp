// The poses the printable figure is tried on, and their position files.
#include "tests/printed_poses.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "model/pencil_main.h"
#include "pencil_render/frame_sequence.h"

// Builds poses as maps from control index to value, writes a pose as the text of a position file,
// and measures one run of a program. A map names only the controls that move, and PositionFileText
// fills the others from the start-up pose, so short maps and full random ones go the same way.
// CostOfRun knows nothing of poses.
std::vector<Posed> PosesAPersonMakes() {
    std::vector<Posed> poses = {
        {"start_up", {}},
        {"both_arms_raised", {{RArmUpDown, 70}, {LArmUpDown, 70}}},
        {"arms_down", {{RArmUpDown, -80}, {LArmUpDown, -80}}},
        {"bent", {{CurveTopX, 1.5}, {CurveTopY, -1.2}}},
        {"bent_and_tilted", {{Tilt, 20}, {CurveArmX, 0.5}, {CurveTopY, -0.5}}},
        {"curved_through_itself", {{CurveTopY, 4}}},
        {"far_off_and_lifted", {{XPosition, 1e6}, {YPosition, 3}, {ZPosition, -1e6}}},
    };
    for (int shoulder : {RArmUpDown, LArmUpDown}) {
        for (int angle : {-125, -60, 0, 45, 90}) {
            // Adding 125 keeps a minus sign out of the name: -125 gives right_arm_at_0 and 90
            // gives right_arm_at_215.
            poses.push_back({std::string(shoulder == RArmUpDown ? "right" : "left") + "_arm_at_" +
                                 std::to_string(angle + 125),
                             {{shoulder, angle}}});
        }
    }
    return poses;
}

std::map<int, double> RandomControls(unsigned seed) {
    std::mt19937 random(seed);
    std::map<int, double> controls;
    auto table = PencilControls();
    for (int k = 0; k < PencilControlCount; ++k) {
        // One generator serves the controls in index order, so a seed repeats its pose only while
        // the order and the ranges stay the same.
        controls[k] =
            std::uniform_real_distribution<double>(table[k].minimum, table[k].maximum)(random);
    }
    return controls;
}

std::string PositionFileText(const std::map<int, double>& moved) {
    std::string text = "0.2 3.1415927 -20 0 0 0 0\n";
    FramePose startUp = StartUpPose();
    for (int k = 0; k < PencilControlCount; ++k) {
        char line[64];
        // Nine significant digits are enough for a float to read back exactly.
        std::snprintf(line, sizeof line, "%d %.9g\n", k,
                      moved.count(k) ? moved.at(k) : double(startUp.controls[k]));
        text += line;
    }
    return text;
}

RunCost CostOfRun(const std::string& program, const std::vector<std::string>& args) {
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    RunCost cost;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        execv(program.c_str(), const_cast<char* const*>(argv.data()));
        // Reached only when execv fails, so a program that cannot be started reports status 127.
        _exit(127);
    }
    int status = 0;
    rusage used{};
    // wait4 gives this child's own usage, not a sum over earlier runs. On failure the cost keeps
    // status -1.
    if (child < 0 || wait4(child, &status, 0, &used) != child) {
        return cost;
    }
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.processor = used.ru_utime.tv_sec + used.ru_stime.tv_sec +
                     1e-6 * (used.ru_utime.tv_usec + used.ru_stime.tv_usec);
    cost.peakBytes = size_t(used.ru_maxrss) * 1024;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return cost;
}
