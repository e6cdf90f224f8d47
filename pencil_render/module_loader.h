// The project's own modules, each loaded only by the runs that need it: the video encoders
// (cli/video_file.h says why) and the printable solid (cli/printable_solid.h).
#pragma once

#include <string>

struct PrintableSolids;
struct VideoEncoders;

// Each module's table, the module loaded the first time: null, with error saying why, when
// it cannot be.
const VideoEncoders* LoadVideoEncoders(std::string* error);
const PrintableSolids* LoadPrintableSolids(std::string* error);
