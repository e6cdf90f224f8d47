// The canned pose that the "Animation1" control drives.
#pragma once

#include <array>

// The pose's values of controls 0 to 29 for an "Animation1" value of a.
std::array<double, 30> PoseValues(double a);

// Writes the pose for a into controls 0 to 29.
void ApplyPose(double a);

// Run by every draw: applies the pose when "Animation1" differs from the value the previous
// draw saw, unless the controls were just restored from a position file.
void CheckPose(double* lastAnimation);
