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

#include <climits>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Frames a second a video may have, and what it has unless told.
constexpr int kMinFramesPerSecond = 1;
constexpr int kMaxFramesPerSecond = 240;
constexpr int kDefaultFramesPerSecond = 24;
// A GIF's frames last whole hundredths of a second, and its readers (browsers, FFmpeg) take
// a delay under two hundredths as ten: 50 frames a second is as fast as a GIF plays.
constexpr int kMaxGifFramesPerSecond = 50;

// The quality of the MP4 and WebM videos, as their encoders' constant rate factor: where
// the figure's frames come back within 38 dB of the pictures they were made of.
constexpr int kH264Quality = 18;
constexpr int kVp9Quality = 24;

// The containers the module makes.
enum class VideoFormat { Mp4, Webm, Gif };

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

class VideoFile {
  public:
    virtual ~VideoFile() = default;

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
    std::unique_ptr<VideoFile> (*video)(VideoFormat format, int width, int height, int fps,
                                        std::string* error);
};

// The module's one entry, the function of this C name, which gives its encoders.
constexpr char kVideoEncodersEntry[] = "VideoEncodersOfModule";
using VideoEncodersEntry = const VideoEncoders* (*)();

// The encoders, the module loaded the first time: null, with error saying why, when it
// cannot be.
const VideoEncoders* LoadVideoEncoders(std::string* error);

// FFmpeg's libraries take no picture whose (width + 128) x (height + 128) reaches INT_MAX / 8
// (their check of every picture's size, its borders included), and say "out of memory".
constexpr int kVideoPictureMargin = 128;
constexpr long long kVideoPictureLimit = INT_MAX / 8;
inline bool VideoTakesPictureOf(int width, int height) {
    return (long long)(width + kVideoPictureMargin) * (height + kVideoPictureMargin) <
           kVideoPictureLimit;
}
// The most rows a video's picture of this width may have.
inline int LargestVideoHeight(int width) {
    return int((kVideoPictureLimit - 1) / (width + kVideoPictureMargin)) - kVideoPictureMargin;
}

// What a video's encoding takes in the process that encodes it, measured (the peak resident
// memory of three frames at 8192 x 8192, its pictures drawn elsewhere): a fixed part and so
// many bytes a pixel of its picture. VP9 is held to no look-ahead (lag-in-frames=0), which
// takes a third less and as much whatever the frames; a GIF's kept frames, compressed, add
// a little a frame beyond this.
constexpr size_t kVideoEncodingFixedBytes = size_t(128) << 20;
inline size_t VideoEncodingBytesPerPixel(VideoFormat format) {
    switch (format) {
        case VideoFormat::Mp4:
            return 16;
        case VideoFormat::Webm:
            return 76;
        case VideoFormat::Gif:
            break;
    }
    return 26;
}

// The size of the video of pictures width x height: H.264 in 4:2:0 needs even sides, so an
// MP4 of an odd side has one more column or row, a copy of the picture's last; WebM and GIF
// keep the picture's size.
inline void VideoSize(VideoFormat format, int width, int height, int* videoWidth,
                      int* videoHeight) {
    bool even = format == VideoFormat::Mp4;
    *videoWidth = even ? width + width % 2 : width;
    *videoHeight = even ? height + height % 2 : height;
}

// What encoding a video of pictures width x height takes, by the measures above.
inline size_t VideoEncodingBytes(VideoFormat format, int width, int height) {
    int videoWidth, videoHeight;
    VideoSize(format, width, height, &videoWidth, &videoHeight);
    return kVideoEncodingFixedBytes +
           VideoEncodingBytesPerPixel(format) * size_t(videoWidth) * size_t(videoHeight);
}
