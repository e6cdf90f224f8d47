// The video module's every way to fail, taken through its own entry as pencil-render takes
// it: each says why and leaves nothing held (the sanitizer build's leak check sees to that).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/video_file.h"

namespace {

const VideoEncoders* Encoders() {
    static void* module = dlopen(VIDEO_MODULE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    auto entry =
        module ? reinterpret_cast<VideoEncodersEntry>(dlsym(module, kVideoEncodersEntry)) : nullptr;
    return entry ? entry() : nullptr;
}

// A video of frames pictures of grey, width x height, fps a second, made and finished: the
// error of the first step that failed, or "" when every step went.
std::string MadeOrThrown(VideoFormat format, int width, int height, int fps, int frames);
std::string Made(VideoFormat format, int width, int height, int fps, int frames) {
    try {
        return MadeOrThrown(format, width, height, fps, frames);
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    }
}
std::string MadeOrThrown(VideoFormat format, int width, int height, int fps, int frames) {
    const VideoEncoders* encoders = Encoders();
    if (!encoders) {
        return "no module";
    }
    std::string error;
    std::unique_ptr<VideoEncoding> video = encoders->video(format, width, height, fps, &error);
    if (!video) {
        return "made: " + error;
    }
    std::unique_ptr<VideoPictures> pictures = encoders->pictures(format, width, height);
    std::vector<unsigned char> picture(size_t(width) * height * 3, 128), prepared;
    for (int k = 0; k < frames; ++k) {
        pictures->Prepare(picture, &prepared);
        if (!video->Add(prepared, &error)) {
            return "added: " + error;
        }
    }
    std::vector<unsigned char> bytes;
    return video->Finish(&bytes, &error) ? "" : "finished: " + error;
}

// Every step that can fail, in each format, named with FFmpeg's code and its own last word:
// the video cannot be made (a rate of none), its container refuses a frame (a GIF's delay of
// half a hundredth), its palette has no frame, FFmpeg takes no picture so large (which it
// once reported as memory it lacked); and the smallest picture, which each makes.
TEST(VideoModule, EachWayToFailSaysWhyAndHoldsNothing) {
    const struct {
        VideoFormat format;
        int side, fps, frames;
        const char* outcome;
    } cases[] = {
        {VideoFormat::Mp4, 32, 0, 3,
         "made: libx264: Invalid argument (The encoder timebase is not set.)"},
        {VideoFormat::Webm, 32, 0, 3,
         "made: libvpx-vp9: Invalid argument (The encoder timebase is not set.)"},
        {VideoFormat::Gif, 32, 0, 3,
         "made: the picture's filter: Numerical result out of range (Error applying options to "
         "the filter.)"},
        {VideoFormat::Gif, 32, 200, 3,
         "finished: the container: Invalid argument (Application provided invalid, non "
         "monotonically increasing dts to muxer in stream 0: 1 >= 1)"},
        {VideoFormat::Gif, 32, 24, 0, "finished: the palette: End of file"},
        {VideoFormat::Mp4, 1, 24, 1, ""},
        {VideoFormat::Webm, 1, 24, 1, ""},
        {VideoFormat::Gif, 1, 24, 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Made(c.format, c.side, c.side, c.fps, c.frames), c.outcome)
            << "format " << int(c.format) << ", " << c.side << " a side at " << c.fps;
    }
    // A picture handed in that is not the frame's size, a byte short or over, is refused.
    const VideoEncoders* encoders = Encoders();
    ASSERT_NE(encoders, nullptr);
    const struct {
        VideoFormat format;
        size_t frame;  // the bytes of a 5 x 3 frame: 4:2:0 planes of a 6 x 4 MP4, 5 x 3 WebM
    } formats[] = {
        {VideoFormat::Mp4, 24 + 2 * 6}, {VideoFormat::Webm, 15 + 2 * 6}, {VideoFormat::Gif, 45}};
    for (const auto& f : formats) {
        for (size_t bytes : {f.frame - 1, f.frame + 1}) {
            std::string error;
            std::unique_ptr<VideoEncoding> video = encoders->video(f.format, 5, 3, 24, &error);
            ASSERT_TRUE(video) << error;
            EXPECT_FALSE(video->Add(std::vector<unsigned char>(bytes), &error));
            EXPECT_EQ(error, "a picture of " + std::to_string(bytes) +
                                 " bytes, where a frame takes " + std::to_string(f.frame));
        }
    }
    for (VideoFormat format : {VideoFormat::Mp4, VideoFormat::Webm, VideoFormat::Gif}) {
        std::string size = format == VideoFormat::Mp4 ? "16384x16130" : "16384x16129";
        EXPECT_EQ(Made(format, 16384, 16129, 24, 1),
                  "made: the picture: Invalid argument (Picture size " + size + " is invalid)")
            << int(format);
    }
}

}  // namespace
