// Reading ray files: the grammar the modeler writes, white space anywhere between tokens,
// every number checked, and limits on what one file may ask for.
#pragma once

#include <string>

#include "zul_trace/scene.h"

struct SceneLimits {
    size_t fileBytes = size_t(1) << 30;  // 1 GiB, some ten times the largest export
    size_t points = 10000000;            // in one mesh, and in the whole scene
    size_t faces = 10000000;             // likewise
    size_t objects = 1000000;
    int depth = 64;  // of transforms, scales and translations nested in one another
};

// Reads the text of a ray file called name. False, with error set to
// "NAME:LINE:COLUMN: what was expected", for anything that breaks the grammar or a limit.
bool ParseScene(const std::string& text, const std::string& name, Scene* scene, std::string* error,
                const SceneLimits& limits = SceneLimits());

// A number of bytes as the help and messages say it: "1 GiB", "64 KiB", "100 bytes".
std::string SizeInWords(size_t bytes);

// Reads and parses the file at path; error as above, or "PATH: why it cannot be read".
bool ReadSceneFile(const std::string& path, Scene* scene, std::string* error,
                   const SceneLimits& limits = SceneLimits());
