// The poses the printable figure is tried on, shared by its tests and its benchmark: the
// poses a person makes, and poses drawn at random over the controls' ranges.
#pragma once

#include <map>
#include <string>
#include <vector>

// A pose by the controls it moves from the start-up pose.
struct Posed {
    std::string name;
    std::map<int, double> controls;
};

// Start-up, arms raised and down, bent, tilted, curved so far the body's tube folds through
// itself, far off, and each arm through its range.
std::vector<Posed> PosesAPersonMakes();

// Every control drawn from its range by a generator of that seed.
std::map<int, double> RandomControls(unsigned seed);

// The seeds of the random poses tried: 1 to kRandomPoses.
constexpr unsigned kRandomPoses = 20;

// A position file's text: the start-up pose with the controls given moved.
std::string PositionFileText(const std::map<int, double>& moved);

// What a run of a program cost: its wall and processor time and its peak resident memory.
struct RunCost {
    double wall = 0;       // seconds
    double processor = 0;  // seconds, user and system
    size_t peakBytes = 0;
    int status = -1;  // the exit status, or 128 and the signal that ended it
};
RunCost CostOfRun(const std::string& program, const std::vector<std::string>& args);
