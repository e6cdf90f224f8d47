// The video encoders, from a module of their own that is loaded only when a video is asked
// for (cli/video_file.h says why).
#pragma once

#include <string>

struct VideoEncoders;

// The encoders, the module loaded the first time: null, with error saying why, when it
// cannot be.
const VideoEncoders* LoadVideoEncoders(std::string* error);
