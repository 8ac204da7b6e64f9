/*
 * Cuts a still image, a series of JPEG frames and an M4A sound clip out of a local video file with
 * the FFmpeg libraries. One open demuxer serves both passes: the video stream is sought and
 * decoded first, then the same file is sought again for its audio, which is resampled, encoded to
 * AAC in a temporary file and read back as bytes. Times are seconds from the file's start and are
 * shifted by the container's start time to reach the stream clocks. Opening the input must come
 * first, since it checks that the FFmpeg functions are loaded and the later steps rely on that.
 * Errors leave as exceptions, and owning pointers release the library objects on the way out.
 */
#include "mining/VideoContextExtractor.h"

#include "base/engines/AvEngine.h"

#include "client/KorvanelError.h"
#include "mining/MiningImageEncoder.h"
#include "mining/VideoContextTimes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTransform>
#include <QUuid>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvanel {

namespace {

// The containers a video file may be. Playlists and concatenation lists are
// not among them: they would make the demuxer read other files.
constexpr const char* videoContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,flv,ogg,asf,mpeg,nut";
// The limits apply to the picture as shown, after its pixel aspect and rotation are taken into
// account.
constexpr int frameLimitWidth = 960;
constexpr int frameLimitHeight = 540;
// A frame "covers" a time from its own start; a start later than the asked
// time by more than this belongs to the next frame.
constexpr double timeTolerance = 1e-6;

// FFmpeg's closing functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is enough because unique_ptr has already given the pointer up.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avEngine()->avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        // The file is still open here only when writing was cut short; a finished writer has
        // closed it and left `pb` null.
        if (context->pb)
            avEngine()->avio_closep(&context->pb);
        avEngine()->avformat_free_context(context);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avEngine()->avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { avEngine()->av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { avEngine()->av_frame_free(&frame); }
};
struct ScalerFree {
    void operator()(SwsContext* context) const { avEngine()->sws_freeContext(context); }
};
struct ResamplerFree {
    void operator()(SwrContext* context) const { avEngine()->swr_free(&context); }
};
struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { avEngine()->av_audio_fifo_free(fifo); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFree>;

// Turns an FFmpeg error code into an exception whose text starts with the step that failed; it
// does not return, so callers need no path after it.
[[noreturn]] void fail(int code, const char* step)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    avEngine()->av_strerror(code, text, sizeof text);
    throw MediaLibraryError(std::string(step) + ": " + text);
}

// FFmpeg reports errors as negative numbers; zero and positive results, such as sample counts,
// pass.
void check(int result, const char* step)
{
    if (result < 0)
        fail(result, step);
}

template<typename T>
T* allocated(T* pointer)
{
    if (!pointer)
        fail(AVERROR(ENOMEM), "allocation");
    return pointer;
}

// Names a temporary file and removes it when it goes, whatever happened.
class TemporaryAudioFile {
public:
    // Only a name is chosen here. The file comes into being when the writer opens it, and removing
    // a name that was never used does nothing.
    TemporaryAudioFile()
        : m_path(QDir(QDir::tempPath())
                     .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".m4a")))
    {
    }
    ~TemporaryAudioFile() { QFile::remove(m_path); }
    TemporaryAudioFile(const TemporaryAudioFile&) = delete;
    TemporaryAudioFile& operator=(const TemporaryAudioFile&) = delete;

    const QString& path() const { return m_path; }
    // The name for the media libraries: with the protocol, so that a colon
    // in the folder's name cannot pick another one.
    QByteArray url() const { return "file:" + QFile::encodeName(m_path); }

private:
    QString m_path;
};

InputPtr openInput(const QString& path)
{
    // Without the loaded libraries nothing below can run, so this test stands before the first
    // FFmpeg call of an extraction.
    if (!avEngine())
        throw KorvanelError::invalidResponse();
    AVFormatContext* raw = nullptr;
    AVDictionary* options = nullptr;
    avEngine()->av_dict_set(&options, "protocol_whitelist", "file", 0);
    avEngine()->av_dict_set(&options, "format_whitelist", videoContainers, 0);
    const QByteArray url = "file:" + QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself.
    const int opened = avEngine()->avformat_open_input(&raw, url.constData(), nullptr, &options);
    // Opening leaves the options it did not use in the dictionary, so it is freed on success and
    // on failure alike.
    avEngine()->av_dict_free(&options);
    if (opened < 0)
        throw KorvanelError::invalidResponse();
    // Ownership is taken before the streams are probed, so a failing probe closes the file as
    // well.
    InputPtr format(raw);
    if (avEngine()->avformat_find_stream_info(format.get(), nullptr) < 0)
        throw KorvanelError::invalidResponse();
    return format;
}

// The file's length in seconds: the container's, else its longest stream's.
double durationOf(const AVFormatContext* format)
{
    // The container counts in microseconds: 90,500,000 is 90.5 seconds.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        // Each stream counts in its own time base: 45,000 ticks of 1/90000 second are 0.5 seconds.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    return longest;
}

// Where the file's time 0 lies on the streams' clocks, in seconds.
double originOf(const AVFormatContext* format)
{
    // With a start time of 1,400,000 the origin is 1.4 seconds, so second 10 of the file is 11.4
    // on the stream clocks. Seeking adds this value and reading frame times subtracts it.
    return format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0.0;
}

CodecPtr openDecoder(const AVStream* stream)
{
    const AVCodec* codec = avEngine()->avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        fail(AVERROR_DECODER_NOT_FOUND, "decoder");
    CodecPtr decoder(allocated(avEngine()->avcodec_alloc_context3(codec)));
    check(avEngine()->avcodec_parameters_to_context(decoder.get(), stream->codecpar), "decoder");
    // Tells the decoder the unit of the packets' timestamps, which it needs when it has to adjust
    // them, as when it trims padding from audio.
    decoder->pkt_timebase = stream->time_base;
    // At least one thread and at most four: a machine with 16 processors still gets four.
    decoder->thread_count = std::clamp(QThread::idealThreadCount(), 1, 4);
    check(avEngine()->avcodec_open2(decoder.get(), codec, nullptr), "decoder");
    return decoder;
}

// Only the one stream is demuxed while it is read.
void readOnly(AVFormatContext* format, int streamIndex)
{
    // Each stream's setting is written, not just the unwanted ones, because the audio pass has to
    // switch its stream on again after the video pass discarded it.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// Seeks to the key frame at or before `seconds` on the stream's clock; a
// file that cannot seek is read from where it stands (its start).
void seekBefore(AVFormatContext* format, int streamIndex, double seconds)
{
    const AVStream* stream = format->streams[streamIndex];
    // Rounded down so that the target is not later than the time asked for: 2.51 seconds in ticks
    // of 1/25 second is 62.75 and becomes 62.
    const auto target = std::int64_t(std::floor(seconds / av_q2d(stream->time_base)));
    // The result is ignored on purpose, since callers drop or skip what comes before the time they
    // want and can therefore start from an earlier place.
    avEngine()->av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD);
}

// Decoded frames of one stream in presentation order, after a seek.
class StreamDecoder {
public:
    // The decoder is created anew for each pass, so it holds no frames from before the seek and
    // needs no flush. The demuxer is borrowed and must outlive this object.
    StreamDecoder(AVFormatContext* format, int streamIndex)
        : m_format(format)
        , m_streamIndex(streamIndex)
        , m_decoder(openDecoder(format->streams[streamIndex]))
        , m_packet(allocated(avEngine()->av_packet_alloc()))
    {
    }

    AVCodecContext* codec() const { return m_decoder.get(); }

    // The next frame into `frame`; false at the end of the stream. A damaged
    // packet is skipped, as a player would.
    bool next(AVFrame* frame, const CancelToken& token)
    {
        // The decoder is asked for a frame before it is given more data, because one packet can
        // yield several frames or none. Only when it wants input is another packet read.
        for (;;) {
            token.throwIfCancelled();
            const int received = avEngine()->avcodec_receive_frame(m_decoder.get(), frame);
            if (received >= 0)
                return true;
            if (received == AVERROR_EOF)
                return false;
            if (received != AVERROR(EAGAIN))
                fail(received, "decode");
            // Once the end has been announced no more packets follow, so a decoder still asking
            // for input would otherwise keep this loop running forever.
            if (m_draining)
                return false;
            const int read = avEngine()->av_read_frame(m_format, m_packet.get());
            // Any read error counts as the end of the file. The null packet makes the decoder hand
            // out the frames it still holds, which the next turns of the loop return.
            if (read < 0) {
                m_draining = true;
                avEngine()->avcodec_send_packet(m_decoder.get(), nullptr);
                continue;
            }
            // Packets of other streams may still arrive, as discarding is a request to the
            // demuxer, so the index is checked. The packet is released in either case before it is
            // reused.
            if (m_packet->stream_index == m_streamIndex)
                avEngine()->avcodec_send_packet(m_decoder.get(), m_packet.get());
            avEngine()->av_packet_unref(m_packet.get());
        }
    }

private:
    AVFormatContext* m_format;
    int m_streamIndex;
    CodecPtr m_decoder;
    PacketPtr m_packet;
    bool m_draining = false;
};

double frameSeconds(const AVFrame* frame, const AVStream* stream, double origin)
{
    std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    // A frame without a timestamp gives NaN. Comparisons with it are false, so the frame loop
    // takes such a picture as the current one without filling a time, and the audio pass tests for
    // it explicitly.
    if (pts == AV_NOPTS_VALUE)
        return std::nan("");
    // With ticks of 1/90000 second and an origin of 1.4, a timestamp of 135,000 is 1.5 on the
    // stream clock and 0.1 in the file.
    return double(pts) * av_q2d(stream->time_base) - origin;
}

// A decoded picture as an upright image of at most 960 × 540.
class FramePainter {
public:
    FramePainter(const AVStream* stream)
    {
        const std::uint8_t* matrix = avEngine()->av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
        if (matrix) {
            // The side data is a plain byte pointer, so it is copied into an array of integers
            // before use.
            std::array<std::int32_t, 9> values{};
            std::memcpy(values.data(), matrix, sizeof(values));
            m_rotation = VideoContextExtractor::displayRotation(values);
        }
    }

    QImage paint(const AVFrame* frame)
    {
        // Pixels need not be square: 720 × 576 with a pixel aspect of 16:15 is shown 768 wide. An
        // unset aspect counts as square.
        const double aspect =
            frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0 ? av_q2d(frame->sample_aspect_ratio) : 1.0;
        const double width = frame->width * aspect;
        const double height = frame->height;
        // A quarter turn either way, 90 or 270 degrees, leaves 90 after the division and swaps the
        // sides that the limits are compared with.
        const bool turned = std::fmod(m_rotation, 180.0) > 45 && std::fmod(m_rotation, 180.0) < 135;
        const double shownWidth = turned ? height : width;
        const double shownHeight = turned ? width : height;
        // The 1.0 keeps small pictures from being enlarged. For 1920 × 1080 turned by 90 degrees
        // the shown size is 1080 × 1920, the scale 540 / 1920 = 0.28125, and the unturned output
        // 540 × 304.
        const double scale = std::min({1.0, frameLimitWidth / shownWidth, frameLimitHeight / shownHeight});
        const int outWidth = std::max(1, int(std::lround(width * scale)));
        const int outHeight = std::max(1, int(std::lround(height * scale)));

        // The cached call either returns the context it was given or frees it and makes another
        // when size or format changed. The pointer is therefore released to it first, and whatever
        // comes back is owned again.
        m_scaler.reset(avEngine()->sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                                        AVPixelFormat(frame->format), outWidth, outHeight, AV_PIX_FMT_RGB32,
                                                        SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_scaler)
            fail(AVERROR(EINVAL), "frame conversion");
        // Qt's RGB32 and FFmpeg's have the same layout in memory, so the scaler writes straight
        // into the image with the image's own stride.
        QImage image(outWidth, outHeight, QImage::Format_RGB32);
        if (image.isNull())
            fail(AVERROR(ENOMEM), "frame conversion");
        std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        if (avEngine()->sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
            fail(AVERROR(EINVAL), "frame conversion");
        // Turning comes after scaling, so it handles the smaller picture; the size above was
        // chosen for the sides as they are before the turn.
        if (m_rotation != 0)
            image = image.transformed(QTransform().rotate(m_rotation), Qt::SmoothTransformation);
        return image;
    }

private:
    double m_rotation = 0;
    ScalerPtr m_scaler;
};

// Each frame time gets the frame shown then: the last one that starts at
// or before it, or the first one when the time lies before every frame.
// A frame shown at several times is encoded once.
QList<QByteArray> readFrames(AVFormatContext* format, int streamIndex, const QList<double>& times, const CancelToken& token)
{
    readOnly(format, streamIndex);
    const AVStream* stream = format->streams[streamIndex];
    const double origin = originOf(format);
    // `times` must not be empty and must ascend: the seek goes to the first one and decoding only
    // moves forward from there.
    seekBefore(format, streamIndex, origin + times.first());
    StreamDecoder decoder(format, streamIndex);
    FramePainter painter(stream);

    // `shown` is the frame on screen at the current point and `incoming` the one after it; a
    // frame's end is known only from the next one's start.
    FramePtr shown(allocated(avEngine()->av_frame_alloc()));
    FramePtr incoming(allocated(avEngine()->av_frame_alloc()));
    bool hasShown = false;
    QByteArray shownJpeg;
    const auto jpegOf = [&painter](const AVFrame* frame) {
        return MiningImageEncoder::jpeg(painter.paint(frame), MiningCaptureTools::frameMaximumSize,
                                        MiningCaptureTools::frameMaximumBytes);
    };

    QList<QByteArray> frames;
    // The number of frames collected is also the index of the next time to serve. With pictures at
    // 0.00, 0.04 and 0.08 and the time 0.05 asked twice, the third picture's arrival appends the
    // second one twice.
    while (frames.size() < times.size() && decoder.next(incoming.get(), token)) {
        const double start = frameSeconds(incoming.get(), stream, origin);
        while (frames.size() < times.size() && start > times[frames.size()] + timeTolerance) {
            token.throwIfCancelled();
            if (!hasShown) {
                // The time lies before the first frame: the first one is shown.
                avEngine()->av_frame_unref(shown.get());
                // Moving leaves `incoming` without buffers, which the test after this loop uses to
                // tell that the frame has already been taken over.
                avEngine()->av_frame_move_ref(shown.get(), incoming.get());
                hasShown = true;
                shownJpeg = jpegOf(shown.get());
                frames.append(shownJpeg);
                // Further times are left for the next frame, whose start shows whether this
                // picture covers them too.
                break;
            }
            // Encoded only when a time needs the picture; the many frames decoded between the key
            // frame and the first time cost no JPEG work.
            if (shownJpeg.isEmpty())
                shownJpeg = jpegOf(shown.get());
            frames.append(shownJpeg);
        }
        if (incoming->buf[0] == nullptr)
            continue; // moved into `shown` above
        avEngine()->av_frame_unref(shown.get());
        avEngine()->av_frame_move_ref(shown.get(), incoming.get());
        hasShown = true;
        // An empty JPEG marks the new picture as not yet encoded.
        shownJpeg.clear();
    }
    // Reached without a picture only when the stream yielded no frame at all.
    if (!hasShown)
        throw KorvanelError::invalidResponse();
    // Times at or after the start of the last decoded frame get that frame, so the result has one
    // entry for each time.
    while (frames.size() < times.size()) {
        token.throwIfCancelled();
        if (shownJpeg.isEmpty())
            shownJpeg = jpegOf(shown.get());
        frames.append(shownJpeg);
    }
    return frames;
}

int outputSampleRate(const AVCodec* encoder, int inputRate)
{
    // An encoder without a list takes the input rate as it is; otherwise the list ends with a
    // zero.
    if (!encoder->supported_samplerates)
        return inputRate;
    int nearest = 0;
    for (const int* rate = encoder->supported_samplerates; *rate; ++rate) {
        if (*rate == inputRate)
            return inputRate;
        // An input of 50,000 with 48,000 and 44,100 on offer gives 48,000. On a tie the earlier
        // entry stays.
        if (nearest == 0 || std::abs(*rate - inputRate) < std::abs(nearest - inputRate))
            nearest = *rate;
    }
    return nearest;
}

// The AAC encoder and the M4A file it writes into.
class AacWriter {
public:
    AacWriter(const TemporaryAudioFile& file, int inputRate, int inputChannels)
    {
        const AVCodec* codec = avEngine()->avcodec_find_encoder(AV_CODEC_ID_AAC);
        AVFormatContext* raw = nullptr;
        // "ipod" is FFmpeg's name for its M4A muxer. It is named outright, so the choice does not
        // depend on the file's extension.
        if (!codec || avEngine()->avformat_alloc_output_context2(&raw, nullptr, "ipod", file.url().constData()) < 0 || !raw)
            throw KorvanelError::invalidResponse();
        m_output.reset(raw);

        m_encoder.reset(allocated(avEngine()->avcodec_alloc_context3(codec)));
        // Its statistics at the end are written at the information level: one step lower.
        m_encoder->log_level_offset = AV_LOG_VERBOSE - AV_LOG_INFO;
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = outputSampleRate(codec, inputRate);
        // One channel stays mono; anything wider, such as 5.1, is mixed down to stereo by the
        // resampler, which is set up from this layout.
        avEngine()->av_channel_layout_default(&m_encoder->ch_layout, inputChannels >= 2 ? 2 : 1);
        m_encoder->bit_rate = 64'000 * m_encoder->ch_layout.nb_channels;
        // One tick is one sample, so a frame's timestamp is simply the number of samples sent
        // before it.
        m_encoder->time_base = AVRational{1, m_encoder->sample_rate};
        // The container keeps the codec's setup data in its header, so the flag has to be set
        // before the encoder is opened.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avEngine()->avcodec_open2(m_encoder.get(), codec, nullptr), "audio encoder");

        m_stream = allocated(avEngine()->avformat_new_stream(m_output.get(), nullptr));
        // Copied only after the encoder is open, because opening it produces the setup data the
        // header needs.
        check(avEngine()->avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()), "audio encoder");
        m_stream->time_base = m_encoder->time_base;
        check(avEngine()->avio_open(&m_output->pb, file.url().constData(), AVIO_FLAG_WRITE), "audio file");
        check(avEngine()->avformat_write_header(m_output.get(), nullptr), "audio file");

        // The size is just a start, as the buffer grows when more samples are written to it.
        m_fifo.reset(allocated(avEngine()->av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels(), 4096)));
        m_frame.reset(allocated(avEngine()->av_frame_alloc()));
        m_packet.reset(allocated(avEngine()->av_packet_alloc()));
    }

    const AVChannelLayout& layout() const { return m_encoder->ch_layout; }
    int sampleRate() const { return m_encoder->sample_rate; }
    int channels() const { return m_encoder->ch_layout.nb_channels; }
    // Counts the samples still waiting in the buffer too, so a clip shorter than one encoder frame
    // is not taken for an empty one.
    std::int64_t samplesWritten() const { return m_samplesSent + avEngine()->av_audio_fifo_size(m_fifo.get()); }

    // Planar float samples of the output's layout and rate.
    void append(std::uint8_t* const* planes, int count, int offset)
    {
        if (count <= 0)
            return;
        std::vector<void*> from;
        from.resize(static_cast<std::size_t>(channels()));
        // `offset` counts samples while the planes are byte pointers: an offset of 480 is 1920
        // bytes.
        for (int c = 0; c < channels(); ++c)
            from[std::size_t(c)] = planes[c] + std::size_t(offset) * sizeof(float);
        if (avEngine()->av_audio_fifo_write(m_fifo.get(), from.data(), count) < count)
            fail(AVERROR(ENOMEM), "audio buffer");
        // The encoder takes full frames except for the last. With a frame size of 1024, 2500
        // buffered samples make two frames and leave 452 for the next call.
        while (avEngine()->av_audio_fifo_size(m_fifo.get()) >= m_encoder->frame_size)
            encode(m_encoder->frame_size);
    }

    // Called once, after the last append. The order matters: the short remainder, the encoder's
    // delayed packets, the trailer, then the close that puts everything into the file before it is
    // read back.
    void finish()
    {
        if (const int rest = avEngine()->av_audio_fifo_size(m_fifo.get()); rest > 0)
            encode(rest);
        // The null frame tells the encoder that the input has ended; it accepts no more frames
        // after it.
        check(avEngine()->avcodec_send_frame(m_encoder.get(), nullptr), "audio encoder");
        drain();
        // The trailer holds the index of the M4A file, without which players cannot find the
        // samples.
        check(avEngine()->av_write_trailer(m_output.get()), "audio file");
        check(avEngine()->avio_closep(&m_output->pb), "audio file");
    }

private:
    void encode(int count)
    {
        // New buffers are taken for each frame, because the encoder may still hold a reference to
        // the previous ones.
        avEngine()->av_frame_unref(m_frame.get());
        m_frame->nb_samples = count;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = m_encoder->sample_rate;
        check(avEngine()->av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout), "audio buffer");
        check(avEngine()->av_frame_get_buffer(m_frame.get(), 0), "audio buffer");
        if (avEngine()->av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_frame->data), count) < count)
            fail(AVERROR(EINVAL), "audio buffer");
        m_frame->pts = m_samplesSent;
        m_samplesSent += count;
        check(avEngine()->avcodec_send_frame(m_encoder.get(), m_frame.get()), "audio encoder");
        drain();
    }

    void drain()
    {
        for (;;) {
            const int received = avEngine()->avcodec_receive_packet(m_encoder.get(), m_packet.get());
            // After an ordinary frame the encoder ends with "needs more input", after the null
            // frame with "end"; both mean that no packet is left for now.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "audio encoder");
            m_packet->stream_index = m_stream->index;
            // Writing the header may have changed the stream's time base, so timestamps are
            // converted from the encoder's.
            avEngine()->av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
            // The call takes over the packet's data and leaves it blank, so it can be received
            // into again without being released here.
            check(avEngine()->av_interleaved_write_frame(m_output.get(), m_packet.get()), "audio file");
        }
    }

    OutputPtr m_output;
    CodecPtr m_encoder;
    // Belongs to the output context and is freed with it.
    AVStream* m_stream = nullptr;
    FifoPtr m_fifo;
    FramePtr m_frame;
    PacketPtr m_packet;
    std::int64_t m_samplesSent = 0;
};

// The stretch [from, to) of the audio stream, in seconds of the file, as an
// M4A file's bytes; none when the stream holds no sound in it.
std::optional<QByteArray> exportAudio(AVFormatContext* format, int streamIndex, double from, double to, const CancelToken& token)
{
    readOnly(format, streamIndex);
    const AVStream* stream = format->streams[streamIndex];
    const double origin = originOf(format);
    seekBefore(format, streamIndex, origin + from);
    StreamDecoder decoder(format, streamIndex);

    // Declared before the writer and so destroyed after it: the output is closed by the time the
    // file is removed.
    const TemporaryAudioFile file;
    AacWriter writer(file, decoder.codec()->sample_rate, decoder.codec()->ch_layout.nb_channels);

    AVChannelLayout inputLayout{};
    // Some streams state only a channel count. The resampler needs a real layout, so the usual one
    // for that count is assumed.
    if (decoder.codec()->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        avEngine()->av_channel_layout_default(&inputLayout, decoder.codec()->ch_layout.nb_channels);
    else
        check(avEngine()->av_channel_layout_copy(&inputLayout, &decoder.codec()->ch_layout), "audio conversion");
    AVChannelLayout outputLayout{};
    check(avEngine()->av_channel_layout_copy(&outputLayout, &writer.layout()), "audio conversion");
    SwrContext* rawResampler = nullptr;
    const int configured =
        avEngine()->swr_alloc_set_opts2(&rawResampler, &outputLayout, AV_SAMPLE_FMT_FLTP, writer.sampleRate(), &inputLayout,
                                        decoder.codec()->sample_fmt, decoder.codec()->sample_rate, 0, nullptr);
    // The layouts are released and the resampler is owned before the result is checked, so a
    // failure leaks nothing.
    avEngine()->av_channel_layout_uninit(&inputLayout);
    avEngine()->av_channel_layout_uninit(&outputLayout);
    ResamplerPtr resampler(rawResampler);
    check(configured, "audio conversion");
    check(avEngine()->swr_init(resampler.get()), "audio conversion");

    // Output samples are counted from `from`; the first decoded frame places
    // the count, later ones follow it without gaps.
    const std::int64_t wanted = std::llround((to - from) * writer.sampleRate());
    std::optional<std::int64_t> position;
    std::vector<std::vector<float>> buffers(std::size_t(writer.channels()));
    std::vector<std::uint8_t*> planes(std::size_t(writer.channels()));
    const auto keep = [&](int produced) {
        // `first` may be negative, as decoding starts before the stretch. With 1000 wanted and
        // 1024 samples at -200, the first 200 are skipped and 824 kept; of the next 1024 only 176
        // are, which makes 1000.
        const std::int64_t first = *position;
        *position += produced;
        const std::int64_t skip = std::max<std::int64_t>(0, -first);
        const std::int64_t end = std::min<std::int64_t>(produced, wanted - first);
        if (end > skip)
            writer.append(planes.data(), int(end - skip), int(skip));
    };
    const auto convert = [&](const AVFrame* frame) {
        // An upper bound that includes samples the resampler holds back, so the buffers can take
        // whatever the conversion returns. A null frame asks for that remainder alone.
        const int room = avEngine()->swr_get_out_samples(resampler.get(), frame ? frame->nb_samples : 0);
        if (room <= 0)
            return 0;
        for (std::size_t c = 0; c < buffers.size(); ++c) {
            buffers[c].resize(std::size_t(room));
            planes[c] = reinterpret_cast<std::uint8_t*>(buffers[c].data());
        }
        const int produced = avEngine()->swr_convert(resampler.get(), planes.data(), room,
                                                     frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                                     frame ? frame->nb_samples : 0);
        check(produced, "audio conversion");
        return produced;
    };

    FramePtr frame(allocated(avEngine()->av_frame_alloc()));
    // Stops as soon as the output position reaches the end of the stretch, so the rest of the file
    // is not decoded.
    while ((!position || *position < wanted) && decoder.next(frame.get(), token)) {
        if (!position) {
            const double start = frameSeconds(frame.get(), stream, origin);
            // A frame starting at 9.98 for a stretch from 10 gives -960 at 48,000 samples a
            // second. Without a timestamp the first frame is taken to start exactly at the
            // stretch.
            position = std::isfinite(start) ? std::llround((start - from) * writer.sampleRate()) : 0;
        }
        keep(convert(frame.get()));
        avEngine()->av_frame_unref(frame.get());
    }
    // The stream ended inside the stretch, so what the resampler still holds belongs to it as
    // well; without a single decoded frame there is nothing to fetch.
    if (position && *position < wanted)
        keep(convert(nullptr));
    token.throwIfCancelled();
    // Leaves before the trailer is written; the writer's destructor closes the unfinished file and
    // the temporary file is then removed.
    if (writer.samplesWritten() == 0)
        return std::nullopt;
    writer.finish();

    QFile written(file.path());
    if (!written.open(QIODevice::ReadOnly))
        throw MediaLibraryError(written.errorString().toStdString());
    // Tested before reading, so an oversized file is not loaded into memory, and again on the
    // bytes actually read.
    if (written.size() > MiningCaptureTools::audioMaximumBytes)
        throw KorvanelError::fileTooLarge();
    QByteArray bytes = written.readAll();
    if (bytes.size() > MiningCaptureTools::audioMaximumBytes)
        throw KorvanelError::fileTooLarge();
    return bytes;
}

} // namespace

double VideoContextExtractor::displayRotation(const std::array<std::int32_t, 9>& matrix)
{
    // This can be called without an opened input, so the libraries are checked here too and their
    // absence counts as no rotation.
    if (!avEngine())
        return 0;
    const double counterClockwise = avEngine()->av_display_rotation_get(matrix.data());
    if (!std::isfinite(counterClockwise))
        return 0;
    // Whole degrees: the matrix is fixed-point, and 90 comes back as 89.99…
    double clockwise = std::round(-counterClockwise * 100) / 100;
    // Brings the angle into 0 up to 360: a quarter turn counter-clockwise arrives as -90 and
    // becomes 270.
    clockwise -= 360 * std::floor(clockwise / 360);
    return clockwise >= 360 ? 0 : clockwise;
}

MiningCapture VideoContextExtractor::extract(const QString& path, double time, double start, double end, const CancelToken& token)
{
    token.throwIfCancelled();
    const InputPtr format = openInput(path);
    const double duration = durationOf(format.get());
    if (!std::isfinite(duration) || duration <= 0)
        throw KorvanelError::invalidResponse();
    const int video = avEngine()->av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Cover art in an audio file appears as a video stream with a single still; it does not count
    // as video.
    if (video < 0 || (format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        throw KorvanelError::invalidResponse();

    // The length bounds the choice of times, so it has to be known before they are made.
    const VideoContextTimes times = VideoContextTimes::make(duration, time, start, end);
    MiningCapture capture;
    capture.frames = readFrames(format.get(), video, times.frameTimes, token);
    // The still is one of the frames already encoded, so the index must be smaller than the number
    // of frame times.
    capture.image = capture.frames[MiningCaptureTools::videoStillIndex];

    const int audio = avEngine()->av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A file without an audio stream still gives a capture, just without sound. An error during
    // the export, however, ends the whole extraction and the frames are lost with it.
    if (audio >= 0)
        capture.audio = exportAudio(format.get(), audio, times.audioStart, times.audioEnd, token);
    return capture;
}

} // namespace korvanel
