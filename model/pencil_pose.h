// The canned pose that the "Animation1" control drives.
#pragma once

#include <array>

#include "model/pencil_main.h"

// The canned pose sets every control that comes before "Animation1", which drives it.
using PoseArray = std::array<double, Animation1>;

// The pose's values of those controls for an "Animation1" value of a.
PoseArray PoseValues(double a);
