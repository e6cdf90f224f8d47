// What a video of the figure may be, which the options and the memory a run takes are
// checked against before any video is made: its containers, its rates, the largest picture
// FFmpeg takes and what encoding one takes.
#pragma once

#include <climits>
#include <cstddef>

// The containers a video is made in.
enum class VideoFormat { Mp4, Webm, Gif };

// Frames a second a video may have, and what it has unless told.
constexpr int kMinFramesPerSecond = 1;
constexpr int kMaxFramesPerSecond = 240;
constexpr int kDefaultFramesPerSecond = 24;
// A GIF's frames last whole hundredths of a second, and its readers (browsers, FFmpeg) take
// a delay under two hundredths as ten: 50 frames a second is as fast as a GIF plays.
constexpr int kMaxGifFramesPerSecond = 50;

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
