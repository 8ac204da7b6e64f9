// The audio probe's worker: a short-lived process that reads one clip from
// its standard input, bounds its own memory and processor time, probes the
// clip with libavformat and writes one line to its standard output:
//
//   accepted demuxer=<name> duration=<seconds> opens=<n> baseKiB=<k> peakKiB=<k>
//   refused opens=<n> baseKiB=<k> peakKiB=<k>
//
// The bounds are set after the clip is read and before libavformat sees a
// byte of it: the address space may grow by `probeMemory` beyond what the
// process holds then (the clip included), and the probe may use one second
// of processor time (SIGXCPU ends the process). A container's declared sizes
// can thus ask for any amount: an allocation past the bound fails, and the
// probe refuses the clip. "opens" counts the nested files and addresses the
// clip asked to open (all refused); "baseKiB" and "peakKiB" are the resident
// size when the bounds were set and at the end.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#if defined(__SANITIZE_ADDRESS__)
// An allocation past the bound returns null to libavformat, as without the
// sanitizer, instead of ending the process with a report.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

constexpr std::size_t maximumBytes = 8 * 1024 * 1024; // AudioClipProbe::maximumBytes
constexpr double maximumSeconds = 60;                 // AudioClipProbe::maximumSeconds
constexpr rlim_t probeMemory = 64 * 1024 * 1024;
constexpr const char* formatWhitelist = "mp3,aac,mov,ogg,wav";
constexpr int ioBufferSize = 4096;

int refusedOpenCount = 0;

struct MemoryReader {
    const std::vector<uint8_t>* bytes = nullptr;
    int64_t position = 0;
};

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const int64_t left = int64_t(reader->bytes->size()) - reader->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int count = int(std::min<int64_t>(left, size));
    std::memcpy(buffer, reader->bytes->data() + reader->position, size_t(count));
    reader->position += count;
    return count;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const int64_t size = int64_t(reader->bytes->size());
    int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = reader->position + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
    }
    if (target < 0 || target > size)
        return -1;
    reader->position = target;
    return target;
}

// Nested files and addresses (playlists, references, concat scripts) never open.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    ++refusedOpenCount;
    return AVERROR(EPERM);
}

struct FormatContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct IOContextDeleter {
    void operator()(AVIOContext* io) const
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Whether the stream yields at least one decoded audio frame.
bool decodesAudio(AVFormatContext* format, int streamIndex)
{
    const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    // A few packets are enough to know the clip decodes.
    for (int packets = 0; packets < 64; ++packets) {
        if (av_read_frame(format, packet.get()) < 0)
            break;
        if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            if (avcodec_receive_frame(decoder.get(), frame.get()) >= 0 && frame->nb_samples > 0) {
                av_packet_unref(packet.get());
                return true;
            }
        }
        av_packet_unref(packet.get());
    }
    // Drain what the decoder holds.
    if (avcodec_send_packet(decoder.get(), nullptr) >= 0 && avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
        return frame->nb_samples > 0;
    return false;
}

struct Probed {
    std::string demuxer;
    double duration = 0;
};

// The clip's demuxer and duration when the bytes are playable audio within the caps.
bool probe(const std::vector<uint8_t>& bytes, Probed& probed)
{
    MemoryReader reader{&bytes, 0};
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (!buffer)
        return false;
    std::unique_ptr<AVIOContext, IOContextDeleter> io(
        avio_alloc_context(buffer, ioBufferSize, 0, &reader, readPacket, nullptr, seekPacket));
    if (!io) {
        av_free(buffer);
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return false;
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = refuseOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", formatWhitelist, 0);
    av_dict_set(&options, "protocol_whitelist", "", 0);
    av_dict_set(&options, "probesize", "1048576", 0);
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&raw, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    std::unique_ptr<AVFormatContext, FormatContextDeleter> format(raw);

    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return false;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return false;
    double duration = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        duration = double(format->duration) / AV_TIME_BASE;
    if (duration > maximumSeconds)
        return false;
    if (!decodesAudio(format.get(), stream))
        return false;
    // The first of the demuxer's names ("mov,mp4,m4a,…" is "mov").
    const std::string names = format->iformat->name;
    probed.demuxer = names.substr(0, names.find(','));
    probed.duration = duration;
    return true;
}

// A field of /proc/self/status in KiB ("VmSize", "VmHWM"); 0 when unknown.
long statusKiB(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Bounds what the probe may take from now on; the hard limits stay, so the
// bounds can be lifted again for the reply.
bool bound(rlimit& memory)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    rusage usage{};
    rlimit processor{};
    if (getrusage(RUSAGE_SELF, &usage) != 0 || getrlimit(RLIMIT_CPU, &processor) != 0)
        return false;
    // Whole seconds: at most one second from now.
    processor.rlim_cur = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;
    if (processor.rlim_max != RLIM_INFINITY && processor.rlim_cur > processor.rlim_max)
        processor.rlim_cur = processor.rlim_max;
    if (setrlimit(RLIMIT_CPU, &processor) != 0)
        return false;

    const long size = statusKiB("VmSize");
    if (size <= 0 || getrlimit(RLIMIT_AS, &memory) != 0)
        return false;
    rlimit bounded = memory;
    bounded.rlim_cur = rlim_t(size) * 1024 + probeMemory;
    if (memory.rlim_max != RLIM_INFINITY && bounded.rlim_cur > memory.rlim_max)
        bounded.rlim_cur = memory.rlim_max;
    return setrlimit(RLIMIT_AS, &bounded) == 0;
}

} // namespace

int main()
{
    av_log_set_level(AV_LOG_QUIET);
    // The clip, one byte past the cap at most.
    std::vector<uint8_t> bytes;
    bytes.reserve(maximumBytes + 1);
    uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0)
            return 2;
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > maximumBytes)
            return 2;
    }

    rlimit memory{};
    if (!bound(memory))
        return 2;
    const long base = statusKiB("VmHWM");
    Probed probed;
    const bool accepted = !bytes.empty() && probe(bytes, probed);
    setrlimit(RLIMIT_AS, &memory);
    const long peak = statusKiB("VmHWM");

    if (accepted && std::isfinite(probed.duration))
        std::printf("accepted demuxer=%s duration=%.17g opens=%d baseKiB=%ld peakKiB=%ld\n", probed.demuxer.c_str(),
                    probed.duration, refusedOpenCount, base, peak);
    else
        std::printf("refused opens=%d baseKiB=%ld peakKiB=%ld\n", refusedOpenCount, base, peak);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
