// The video module: FFmpeg's encoders and muxers writing into memory, through an I/O context
// of our own. It holds nothing of the program's own, so that nothing of its state is had
// twice: the bytes it makes are saved by the program.
#include "cli/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace {

// FFmpeg's objects, each freed by its own function however a video ends.
struct FreeCodec {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeGraph {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct FreeScaler {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using Codec = std::unique_ptr<AVCodecContext, FreeCodec>;
using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;
using Graph = std::unique_ptr<AVFilterGraph, FreeGraph>;
using Scaler = std::unique_ptr<SwsContext, FreeScaler>;

// Options handed to FFmpeg ("crf=18:preset=fast"), which takes those it knows and leaves the
// rest; whatever is left goes with them.
class Options {
  public:
    Options() = default;
    ~Options() { av_dict_free(&set); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    // Reads options of the form "name=value:name=value"; FFmpeg's code where it cannot.
    int Read(const std::string& text) {
        return av_dict_parse_string(&set, text.c_str(), "=", ":", 0);
    }
    AVDictionary** Dictionary() { return &set; }

  private:
    AVDictionary* set = nullptr;
};

// The last error FFmpeg's libraries logged, which their codes alone do not say ("Picture size
// 16384x16129 is invalid"); their messages are otherwise kept quiet, for what fails is said
// with the file's name. Encoders log from threads of their own.
std::mutex lastMessageHeld;
std::string lastMessage;

void KeepLastError(void* owner, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[1024];
    int prefix = 0;
    av_log_format_line2(owner, level, format, arguments, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    std::lock_guard<std::mutex> held(lastMessageHeld);
    lastMessage = text;
}

// The last error logged since it was last taken, or "".
std::string TakeLastMessage() {
    std::lock_guard<std::mutex> held(lastMessageHeld);
    return std::exchange(lastMessage, std::string());
}

// What one of FFmpeg's error codes says.
std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Whether the step what failed with code; error says which step, what the code says, and
// what the libraries logged of it.
bool Failed(int code, const char* what, std::string* error) {
    std::string logged = TakeLastMessage();
    if (code >= 0) {
        return false;
    }
    if (code == AVERROR(ENOMEM)) {
        throw std::bad_alloc();
    }
    *error =
        std::string(what) + ": " + ErrorText(code) + (logged.empty() ? "" : " (" + logged + ")");
    return true;
}

// Whether a picture handed in (by a process that drew it) holds the bytes a frame takes.
bool SizedAsTheFrame(size_t bytes, size_t frame, std::string* error) {
    if (bytes != frame) {
        *error = "a picture of " + std::to_string(bytes) + " bytes, where a frame takes " +
                 std::to_string(frame);
    }
    return bytes == frame;
}

// A picture of the video, of its encoder's pixel format, with room of its own.
// Null, with error saying why, where FFmpeg takes no picture of that size.
Frame NewFrame(AVPixelFormat format, int width, int height, std::string* error) {
    Frame frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (Failed(av_frame_get_buffer(frame.get(), 0), "the picture", error)) {
        frame.reset();
    }
    return frame;
}

// Copies a picture's rows, bottom row first, into rows of rowBytes top row first, to a
// size of toWidth x toHeight; where that is wider or taller, its last column or row repeats
// the picture's.
void CopyFlipped(const unsigned char* pixels, int width, int height, int toWidth, int toHeight,
                 unsigned char* to, size_t rowBytes) {
    for (int y = 0; y < toHeight; ++y) {
        const unsigned char* row =
            pixels + size_t(height - 1 - std::min(y, height - 1)) * width * 3;
        unsigned char* into = to + size_t(y) * rowBytes;
        std::memcpy(into, row, size_t(width) * 3);
        for (int x = width; x < toWidth; ++x) {
            std::memcpy(into + size_t(x) * 3, row + size_t(width - 1) * 3, 3);
        }
    }
}

// Copies the planes of a prepared picture, each row after row, into frame's.
void CopyPlanes(const unsigned char* planes, const int* widths, const int* heights, int count,
                AVFrame* frame) {
    for (int k = 0; k < count; ++k) {
        for (int y = 0; y < heights[k]; ++y) {
            std::memcpy(frame->data[k] + size_t(y) * frame->linesize[k], planes, size_t(widths[k]));
            planes += widths[k];
        }
    }
}

// The bytes of a file being written, in memory, and where each context that reads or
// writes them is. The muxers seek back to fill in what they learn at the end, and MP4's
// faststart reads the file again to move its index to the front.
struct MemoryFile {
    std::vector<unsigned char> bytes;
};
struct Cursor {
    MemoryFile* file;
    int64_t at = 0;
};

int ReadBytes(void* opaque, uint8_t* buffer, int size) {
    Cursor* cursor = static_cast<Cursor*>(opaque);
    const std::vector<unsigned char>& bytes = cursor->file->bytes;
    int64_t left = int64_t(bytes.size()) - cursor->at;
    if (left <= 0) {
        return AVERROR_EOF;
    }
    int count = int(std::min<int64_t>(size, left));
    std::memcpy(buffer, bytes.data() + cursor->at, size_t(count));
    cursor->at += count;
    return count;
}

// The callbacks are called from FFmpeg's C, which no exception may cross: running out of
// memory is an error code there.
int WriteBytes(void* opaque, uint8_t* buffer, int size) {
    Cursor* cursor = static_cast<Cursor*>(opaque);
    std::vector<unsigned char>& bytes = cursor->file->bytes;
    size_t end = size_t(cursor->at) + size_t(size);
    if (end > bytes.size()) {
        try {
            bytes.resize(end);
        } catch (const std::bad_alloc&) {
            return AVERROR(ENOMEM);
        }
    }
    std::memcpy(bytes.data() + cursor->at, buffer, size_t(size));
    cursor->at = int64_t(end);
    return size;
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
    Cursor* cursor = static_cast<Cursor*>(opaque);
    int64_t size = int64_t(cursor->file->bytes.size());
    if (whence & AVSEEK_SIZE) {
        return size;
    }
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += cursor->at;
            break;
        case SEEK_END:
            offset += size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (offset < 0) {
        return AVERROR(EINVAL);
    }
    cursor->at = offset;
    return offset;
}

// The size of the I/O contexts' buffers.
constexpr int kInOutBufferBytes = 1 << 16;

// An I/O context on the file at the cursor, which it owns.
AVIOContext* MemoryContext(Cursor* cursor, bool write) {
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(kInOutBufferBytes));
    AVIOContext* context =
        buffer ? avio_alloc_context(buffer, kInOutBufferBytes, write, cursor, ReadBytes,
                                    write ? WriteBytes : nullptr, SeekBytes)
               : nullptr;
    if (!context) {
        av_free(buffer);
        delete cursor;
        throw std::bad_alloc();
    }
    return context;
}

void FreeMemoryContext(AVIOContext* context) {
    if (context) {
        delete static_cast<Cursor*>(context->opaque);
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
}

// What a muxer opens again by the file's name (MP4's faststart, to read what it wrote): the
// same bytes in memory, with a cursor of its own.
int OpenAgain(AVFormatContext* format, AVIOContext** context, const char*, int flags,
              AVDictionary**) {
    MemoryFile* file = static_cast<MemoryFile*>(format->opaque);
    try {
        *context = MemoryContext(new Cursor{file}, (flags & AVIO_FLAG_WRITE) != 0);
    } catch (const std::bad_alloc&) {
        return AVERROR(ENOMEM);
    }
    return 0;
}

int CloseAgain(AVFormatContext*, AVIOContext* context) {
    FreeMemoryContext(context);
    return 0;
}

// One video stream in a container, muxed into memory and saved whole at the end.
class Muxer {
  public:
    Muxer() = default;
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;
    ~Muxer() {
        if (format) {
            // A container left unfinished (a frame it refused) is ended all the same: only
            // then does the muxer let go of what it holds (a GIF's packet before the last).
            if (begun && !ended) {
                av_write_trailer(format);
            }
            FreeMemoryContext(format->pb);
            avformat_free_context(format);
        }
    }

    bool Open(const char* container, const AVCodecContext* codec, const char* options,
              std::string* error) {
        if (Failed(avformat_alloc_output_context2(&format, nullptr, container, nullptr), "no muxer",
                   error)) {
            return false;
        }
        format->opaque = &file;
        format->io_open = OpenAgain;
        format->io_close2 = CloseAgain;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->pb = MemoryContext(new Cursor{&file}, true);
        stream = avformat_new_stream(format, nullptr);
        if (!stream) {
            throw std::bad_alloc();
        }
        stream->time_base = codec->time_base;
        if (Failed(avcodec_parameters_from_context(stream->codecpar, codec), "the stream", error)) {
            return false;
        }
        codecTimeBase = codec->time_base;
        Options settings;
        begun = !Failed(settings.Read(options), "the container's options", error) &&
                !Failed(avformat_write_header(format, settings.Dictionary()),
                        "the container's header", error);
        return begun;
    }

    bool Write(AVPacket* packet, std::string* error) {
        // Each picture lasts one frame, the last one too.
        packet->duration = 1;
        av_packet_rescale_ts(packet, codecTimeBase, stream->time_base);
        packet->stream_index = stream->index;
        return !Failed(av_interleaved_write_frame(format, packet), "the container", error);
    }

    // A GIF's last frame lasts until the clip's end: the muxer takes its delay, in the
    // stream's whole hundredths, from an option (without it the last frame has the delay of
    // the one before, or none at all where it is the only one), so that the frames' delays
    // add up to frames / fps as the stream's time base rounds it.
    bool EndAfterFrames(int64_t frames, std::string* error) {
        int64_t end = av_rescale_q(frames, codecTimeBase, stream->time_base);
        int64_t last = av_rescale_q(frames - 1, codecTimeBase, stream->time_base);
        return !Failed(av_opt_set_int(format->priv_data, "final_delay", end - last, 0),
                       "the last frame's delay", error);
    }

    // The container's end, and its bytes handed over.
    bool Finish(std::vector<unsigned char>* bytes, std::string* error) {
        ended = true;
        if (Failed(av_write_trailer(format), "the container's end", error)) {
            return false;
        }
        avio_flush(format->pb);
        bytes->swap(file.bytes);
        return true;
    }

    // What the codec makes needs a header of its own in this container.
    static bool NeedsGlobalHeader(const char* container) {
        const AVOutputFormat* format = av_guess_format(container, nullptr, nullptr);
        return format && (format->flags & AVFMT_GLOBALHEADER);
    }

  private:
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVRational codecTimeBase = {1, 1};
    bool begun = false, ended = false;  // the header written, the trailer
    MemoryFile file;
};

// An encoder of the video's pictures, and the packets it makes handed to the muxer.
struct Encoder {
    Codec codec;
    Packet packet{av_packet_alloc()};

    bool Open(const char* name, const char* container, AVPixelFormat pixels, int width, int height,
              int fps, const char* options, std::string* error) {
        const AVCodec* found = avcodec_find_encoder_by_name(name);
        if (!found) {
            *error = std::string("no ") + name + " encoder";
            return false;
        }
        codec.reset(avcodec_alloc_context3(found));
        if (!codec || !packet) {
            throw std::bad_alloc();
        }
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = pixels;
        codec->time_base = {1, fps};
        codec->framerate = {fps, 1};
        // The pictures' colours as sRGB, their YUV by the matrix the scaler uses.
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->colorspace = AVCOL_SPC_SMPTE170M;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_BT709;
        if (Muxer::NeedsGlobalHeader(container)) {
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        Options settings;
        return !Failed(settings.Read(options), "the encoder's options", error) &&
               !Failed(avcodec_open2(codec.get(), found, settings.Dictionary()), name, error);
    }

    // Encodes frame (null for the end) and muxes every packet that comes of it.
    bool Send(AVFrame* frame, Muxer* muxer, std::string* error) {
        if (Failed(avcodec_send_frame(codec.get(), frame), "the encoder", error)) {
            return false;
        }
        while (true) {
            int received = avcodec_receive_packet(codec.get(), packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return true;
            }
            if (Failed(received, "the encoder", error)) {
                return false;
            }
            bool written = muxer->Write(packet.get(), error);
            av_packet_unref(packet.get());
            if (!written) {
                return false;
            }
        }
    }
};

// How each container is made: its muxer, encoder, pixel format and options.
struct VideoKind {
    VideoFormat format;
    const char* container;
    const char* encoder;
    AVPixelFormat pixels;
    std::string encoderOptions;
    const char* muxerOptions;
};

// The encoders' threads: the processes that draw the frames take every core, and an encoder
// of more threads than this spends its time and memory waiting for them (measured with
// bench/render_videos.py: 4 threads encode a 1080p sequence as fast as 22, in 160 MB
// rather than 400).
constexpr int kEncoderThreads = 4;

const VideoKind kVideoKinds[] = {
    // The fastest preset: the figure's flat colours need no search to come back at 38 dB.
    {VideoFormat::Mp4, "mp4", "libx264", AV_PIX_FMT_YUV420P,
     "preset=ultrafast:threads=" + std::to_string(kEncoderThreads) +
         ":crf=" + std::to_string(kH264Quality),
     "movflags=+faststart"},
    {VideoFormat::Webm, "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P,
     "b=0:deadline=good:cpu-used=5:row-mt=1:lag-in-frames=0:auto-alt-ref=0:threads=" +
         std::to_string(kEncoderThreads) + ":crf=" + std::to_string(kVp9Quality),
     ""},
    // A GIF loops for ever.
    {VideoFormat::Gif, "gif", "gif", AV_PIX_FMT_PAL8, "", "loop=0"},
};

// MP4 and WebM: each picture turned into 4:2:0 YUV and encoded as it comes.
class StreamedVideo : public VideoEncoding {
  public:
    StreamedVideo(int width, int height) : width(width), height(height) {}

    bool Open(const VideoKind& kind, int fps, std::string* error) {
        int videoWidth, videoHeight;
        VideoSize(kind.format, width, height, &videoWidth, &videoHeight);
        yuv = NewFrame(kind.pixels, videoWidth, videoHeight, error);
        return yuv &&
               encoder.Open(kind.encoder, kind.container, kind.pixels, videoWidth, videoHeight, fps,
                            kind.encoderOptions.c_str(), error) &&
               muxer.Open(kind.container, encoder.codec.get(), kind.muxerOptions, error);
    }

    bool Add(const std::vector<unsigned char>& prepared, std::string* error) override {
        if (Failed(av_frame_make_writable(yuv.get()), "the picture", error)) {
            return false;
        }
        int chromaWidth = (yuv->width + 1) / 2, chromaHeight = (yuv->height + 1) / 2;
        const int widths[3] = {yuv->width, chromaWidth, chromaWidth};
        const int heights[3] = {yuv->height, chromaHeight, chromaHeight};
        size_t planes = size_t(yuv->width) * size_t(yuv->height) +
                        2 * size_t(chromaWidth) * size_t(chromaHeight);
        if (!SizedAsTheFrame(prepared.size(), planes, error)) {
            return false;
        }
        CopyPlanes(prepared.data(), widths, heights, 3, yuv.get());
        yuv->pts = count++;
        return encoder.Send(yuv.get(), &muxer, error);
    }

    bool Finish(std::vector<unsigned char>* bytes, std::string* error) override {
        return encoder.Send(nullptr, &muxer, error) && muxer.Finish(bytes, error);
    }

  private:
    int width, height;
    int64_t count = 0;
    Frame yuv;
    Muxer muxer;
    Encoder encoder;
};

// A filter graph from one or two buffer sources to a sink.
struct Filters {
    Graph graph{avfilter_graph_alloc()};
    AVFilterContext* sources[2] = {};
    AVFilterContext* sink = nullptr;

    // description names its inputs [in] and, with a palette's arguments, [palette], and its
    // output [out].
    bool Build(const std::string& description, const std::string& pictures,
               const std::string& palette, std::string* error) {
        if (!graph) {
            throw std::bad_alloc();
        }
        bool withPalette = !palette.empty();
        const std::string arguments[2] = {pictures, palette};
        for (int k = 0; k < (withPalette ? 2 : 1); ++k) {
            if (Failed(avfilter_graph_create_filter(&sources[k], avfilter_get_by_name("buffer"),
                                                    k ? "palette" : "in", arguments[k].c_str(),
                                                    nullptr, graph.get()),
                       "the picture's filter", error)) {
                return false;
            }
        }
        if (Failed(avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out",
                                                nullptr, nullptr, graph.get()),
                   "the filters' end", error)) {
            return false;
        }
        AVFilterInOut* outputs = nullptr;
        for (int k = withPalette ? 1 : 0; k >= 0; --k) {
            AVFilterInOut* output = avfilter_inout_alloc();
            if (!output) {
                avfilter_inout_free(&outputs);
                throw std::bad_alloc();
            }
            output->name = av_strdup(k ? "palette" : "in");
            output->filter_ctx = sources[k];
            output->next = outputs;
            outputs = output;
        }
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (!inputs) {
            avfilter_inout_free(&outputs);
            throw std::bad_alloc();
        }
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        int parsed =
            avfilter_graph_parse_ptr(graph.get(), description.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return !Failed(parsed, "the filters", error) &&
               !Failed(avfilter_graph_config(graph.get(), nullptr), "the filters", error);
    }
};

// A frame handed to a filter graph is filtered at once, so that the graph holds none of
// them (the palette's would otherwise hold every frame until the last), and stays ours.
constexpr int kPushed = AV_BUFFERSRC_FLAG_PUSH | AV_BUFFERSRC_FLAG_KEEP_REF;

// A GIF: one palette made from every frame, so the figure's colours are not dithered away.
// The palette exists only once the last frame is in, so the frames are kept until then,
// each compressed, and encoded at the end through the palette.
class GifVideo : public VideoEncoding {
  public:
    GifVideo(int width, int height) : width(width), height(height) {}

    bool Open(const VideoKind& kind, int fps, std::string* error) {
        this->fps = fps;
        rgb = NewFrame(AV_PIX_FMT_RGB24, width, height, error);
        return rgb &&
               palette.Build("[in]palettegen=reserve_transparent=0:stats_mode=full[out]",
                             SourceOf(AV_PIX_FMT_RGB24, width, height, fps), "", error) &&
               encoder.Open(kind.encoder, kind.container, kind.pixels, width, height, fps, "",
                            error) &&
               muxer.Open(kind.container, encoder.codec.get(), kind.muxerOptions, error);
    }

    bool Add(const std::vector<unsigned char>& pixels, std::string* error) override {
        if (!SizedAsTheFrame(pixels.size(), size_t(width) * size_t(height) * 3, error)) {
            return false;
        }
        uLongf size = compressBound(uLong(pixels.size()));
        std::vector<unsigned char> kept(size);
        // The fastest level: the figure's flat colours shrink well at any.
        if (compress2(kept.data(), &size, pixels.data(), uLong(pixels.size()), 1) != Z_OK) {
            throw std::bad_alloc();
        }
        kept.resize(size);
        kept.shrink_to_fit();  // the bound is the whole picture's size again
        frames.push_back(std::move(kept));
        return Push(pixels.data(), palette.sources[0], error);
    }

    bool Finish(std::vector<unsigned char>* bytes, std::string* error) override {
        Frame colours(av_frame_alloc());
        if (!colours) {
            throw std::bad_alloc();
        }
        if (Failed(av_buffersrc_add_frame(palette.sources[0], nullptr), "the palette", error) ||
            Failed(av_buffersink_get_frame(palette.sink, colours.get()), "the palette", error)) {
            return false;
        }
        Filters mapping;
        if (!mapping.Build(
                "[in][palette]paletteuse=dither=none[out]",
                SourceOf(AV_PIX_FMT_RGB24, width, height, fps),
                SourceOf(AVPixelFormat(colours->format), colours->width, colours->height, 1),
                error) ||
            Failed(av_buffersrc_add_frame(mapping.sources[1], colours.get()), "the palette",
                   error) ||
            Failed(av_buffersrc_add_frame(mapping.sources[1], nullptr), "the palette", error)) {
            return false;
        }
        std::vector<unsigned char> pixels(size_t(width) * height * 3);
        for (size_t k = 0; k < frames.size(); ++k) {
            uLongf size = uLongf(pixels.size());
            if (uncompress(pixels.data(), &size, frames[k].data(), uLong(frames[k].size())) !=
                Z_OK) {
                *error = "a kept frame";
                return false;
            }
            std::vector<unsigned char>().swap(frames[k]);
            if (!Push(pixels.data(), mapping.sources[0], error) || !Encode(mapping, error)) {
                return false;
            }
        }
        return !Failed(av_buffersrc_add_frame(mapping.sources[0], nullptr), "the frames", error) &&
               Encode(mapping, error) && encoder.Send(nullptr, &muxer, error) &&
               muxer.EndAfterFrames(int64_t(frames.size()), error) && muxer.Finish(bytes, error);
    }

  private:
    // A buffer source's arguments for pictures of a format and size, fps a second.
    static std::string SourceOf(AVPixelFormat format, int width, int height, int fps) {
        return "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
               ":pix_fmt=" + av_get_pix_fmt_name(format) + ":time_base=1/" + std::to_string(fps) +
               ":pixel_aspect=1/1";
    }

    bool Push(const unsigned char* pixels, AVFilterContext* source, std::string* error) {
        if (Failed(av_frame_make_writable(rgb.get()), "the picture", error)) {
            return false;
        }
        const int rowBytes[1] = {width * 3};
        CopyPlanes(pixels, rowBytes, &height, 1, rgb.get());
        rgb->pts = pushed[source == palette.sources[0]]++;
        return !Failed(av_buffersrc_add_frame_flags(source, rgb.get(), kPushed), "the filters",
                       error);
    }

    // Encodes every frame the palette has mapped so far.
    bool Encode(Filters& mapping, std::string* error) {
        Frame mapped(av_frame_alloc());
        if (!mapped) {
            throw std::bad_alloc();
        }
        while (true) {
            int got = av_buffersink_get_frame(mapping.sink, mapped.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return true;
            }
            if (Failed(got, "the palette", error)) {
                return false;
            }
            bool sent = encoder.Send(mapped.get(), &muxer, error);
            av_frame_unref(mapped.get());
            if (!sent) {
                return false;
            }
        }
    }

    int width, height, fps = kDefaultFramesPerSecond;
    int64_t pushed[2] = {0, 0};
    Frame rgb;
    Filters palette;
    std::vector<std::vector<unsigned char>> frames;
    Muxer muxer;
    Encoder encoder;
};

// Pictures made ready where they are drawn.
class ConvertedPictures : public VideoPictures {
  public:
    ConvertedPictures(VideoFormat format, int width, int height)
        : width(width), height(height), planes(format != VideoFormat::Gif) {
        VideoSize(format, width, height, &videoWidth, &videoHeight);
        if (planes) {
            scaler.reset(sws_getContext(videoWidth, videoHeight, AV_PIX_FMT_RGB24, videoWidth,
                                        videoHeight, AV_PIX_FMT_YUV420P,
                                        SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
            if (!scaler) {
                throw std::bad_alloc();
            }
        }
    }

    void Prepare(const std::vector<unsigned char>& picture,
                 std::vector<unsigned char>* prepared) override {
        if (!planes) {
            prepared->resize(picture.size());
            CopyFlipped(picture.data(), width, height, width, height, prepared->data(),
                        size_t(width) * 3);
            return;
        }
        // The rows are read from the bottom up, or from a copy grown to even sides.
        const unsigned char* top = picture.data() + size_t(height - 1) * width * 3;
        int rowStep = -3 * width;
        if (videoWidth != width || videoHeight != height) {
            padded.resize(size_t(videoWidth) * videoHeight * 3);
            CopyFlipped(picture.data(), width, height, videoWidth, videoHeight, padded.data(),
                        size_t(videoWidth) * 3);
            top = padded.data();
            rowStep = 3 * videoWidth;
        }
        int chromaWidth = (videoWidth + 1) / 2, chromaHeight = (videoHeight + 1) / 2;
        size_t luma = size_t(videoWidth) * videoHeight, chroma = size_t(chromaWidth) * chromaHeight;
        prepared->resize(luma + 2 * chroma);
        uint8_t* into[3] = {prepared->data(), prepared->data() + luma,
                            prepared->data() + luma + chroma};
        const int steps[3] = {videoWidth, chromaWidth, chromaWidth};
        const uint8_t* source[1] = {top};
        sws_scale(scaler.get(), source, &rowStep, 0, videoHeight, into, steps);
    }

  private:
    int width, height, videoWidth = 0, videoHeight = 0;
    bool planes;                        // 4:2:0 planes, or else rows of red, green, blue
    Scaler scaler;                      // from RGB to the planes
    std::vector<unsigned char> padded;  // an odd picture grown by a column or a row
};

std::unique_ptr<VideoPictures> MakePictures(VideoFormat format, int width, int height) {
    return std::make_unique<ConvertedPictures>(format, width, height);
}

std::unique_ptr<VideoEncoding> MakeVideo(VideoFormat format, int width, int height, int fps,
                                         std::string* error) {
    // The library's own messages stay quiet, their last error kept for the reason of a step
    // that fails: what fails is said with the file's name.
    av_log_set_callback(KeepLastError);
    const VideoKind& kind = *std::find_if(std::begin(kVideoKinds), std::end(kVideoKinds),
                                          [&](const VideoKind& k) { return k.format == format; });
    if (format == VideoFormat::Gif) {
        auto gif = std::make_unique<GifVideo>(width, height);
        return gif->Open(kind, fps, error) ? std::move(gif) : nullptr;
    }
    auto video = std::make_unique<StreamedVideo>(width, height);
    return video->Open(kind, fps, error) ? std::move(video) : nullptr;
}

const VideoEncoders kEncoders = {MakePictures, MakeVideo};

}  // namespace

extern "C" const VideoEncoders* VideoEncodersOfModule() {
    return &kEncoders;
}
