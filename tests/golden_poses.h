// The poses the companion programs are checked against the modeler with: the start-up pose
// and two posed files of the golden scenes.
#pragma once

#include <ostream>
#include <string>

struct GoldenPose {
    const char* name;
    std::string file;  // empty for the start-up pose
};

inline const GoldenPose kGoldenPoses[] = {
    {"start-up", ""},
    {"every-control-moved", std::string(GOLDEN_FOLDER) + "/every-control-moved.pos"},
    {"bent-and-tilted", std::string(GOLDEN_FOLDER) + "/bent-and-tilted.pos"},
};

// Test names show a pose by its name.
inline void PrintTo(const GoldenPose& pose, std::ostream* out) {
    *out << pose.name;
}

inline std::string GoldenPoseTestName(const GoldenPose& pose) {
    std::string name;
    for (const char* c = pose.name; *c; ++c) {
        if (*c != '-') {
            name += *c;
        }
    }
    return name;
}
