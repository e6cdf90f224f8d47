// Whether any output of a run would overwrite an input or another output.
#pragma once

#include <string>

struct RenderCommand;

// An output that is an input, or another output, of the same call, for any frame: false
// with error saying which.
bool NoOutputOverwrites(const RenderCommand& o, std::string* error);
