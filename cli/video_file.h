// Videos of a sequence's pictures, encoded by FFmpeg's libraries as the pictures come, in
// order: MP4 (H.264 in 4:2:0, its index at the front so that a browser plays it at once),
// WebM (VP9) or a GIF that loops, its one palette made from all of its frames. The encoded
// video is held in memory until the last picture is in, and then saved as every other file
// is, whole or not at all.
//
// FFmpeg's libraries bring some 160 others with them, which a run that makes no video should
// neither load nor make room for: the encoders live in a module of their own
// (pencil-render-video.so), loaded when a video is asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/video_limits.h"

// The quality of the MP4 and WebM videos, as their encoders' constant rate factor: where
// the figure's frames come back within 38 dB of the pictures they were made of.
constexpr int kH264Quality = 18;
constexpr int kVp9Quality = 24;

// Each picture made ready for a video where it is drawn, so that the processes that draw
// share the work: for MP4 and WebM its 4:2:0 planes (Y, then U, then V, row after row), for a
// GIF its rows of red, green, blue, top row first.
class VideoPictures {
  public:
    virtual ~VideoPictures() = default;
    // picture: rows of red, green, blue, bottom row first, as they are read back.
    virtual void Prepare(const std::vector<unsigned char>& picture,
                         std::vector<unsigned char>* prepared) = 0;
};

// A video being encoded, in memory until it is finished.
class VideoEncoding {
  public:
    virtual ~VideoEncoding() = default;

    // Adds the next picture, as VideoPictures made it ready. False, with error saying why,
    // when it could not be encoded.
    virtual bool Add(const std::vector<unsigned char>& prepared, std::string* error) = 0;

    // Encodes what the encoders still hold and hands over the file's bytes. False, with
    // error saying why, when it could not.
    virtual bool Finish(std::vector<unsigned char>* bytes, std::string* error) = 0;
};

// What the module gives: the preparer of pictures width x height, and a video of them, fps
// frames a second (null, with error saying why, when it cannot be made).
struct VideoEncoders {
    std::unique_ptr<VideoPictures> (*pictures)(VideoFormat format, int width, int height);
    std::unique_ptr<VideoEncoding> (*video)(VideoFormat format, int width, int height, int fps,
                                            std::string* error);
};

// The module's one entry, the function of this C name, which gives its encoders.
constexpr char kVideoEncodersEntry[] = "VideoEncodersOfModule";
using VideoEncodersEntry = const VideoEncoders* (*)();
