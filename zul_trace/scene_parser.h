// Reading ray files: the grammar the modeler writes, white space anywhere between tokens,
// every number checked, and limits on what one file may ask for.
#pragma once

#include <string>

#include "zul_trace/scene.h"

struct SceneLimits {
    size_t points = 10000000;  // in one mesh, and in the whole scene
    size_t faces = 10000000;   // likewise
    size_t objects = 1000000;
    int depth = 64;  // of transforms, scales and translations nested in one another
};

// Reads the text of a ray file called name. False, with error set to
// "NAME:LINE:COLUMN: what was expected", for anything that breaks the grammar or a limit.
bool ParseScene(const std::string& text, const std::string& name, Scene* scene, std::string* error,
                const SceneLimits& limits = SceneLimits());

// The largest ray file read.
constexpr size_t kMaxSceneFileBytes = size_t(1) << 30;

// Reads and parses the file at path; error as above, or "PATH: why it cannot be read".
bool ReadSceneFile(const std::string& path, Scene* scene, std::string* error);
