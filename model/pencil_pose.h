// The canned pose that the "Animation1" control drives.
#pragma once

#include <array>

// The pose's values of controls 0 to 29 for an "Animation1" value of a.
std::array<double, 30> PoseValues(double a);
