/*
 * Opens a video file through avEngine(), a table of FFmpeg functions, and either reports what it
 * holds or decodes one picture from it. Both entry points start with openInput and playableStream,
 * so they agree on which files open and which stream counts. A failed open is an exception in
 * probe and an empty result in frame. Decoding runs from a keyframe up to the wanted time, after
 * which toImage scales the kept frame and rotationOf supplies the turn. FFmpeg objects sit in
 * unique_ptrs with the deleters below, so early returns and throws release them.
 */
#include "library/LocalVideoProbe.h"

#include "base/engines/AvEngine.h"

#include "library/LocalMediaError.h"

#include <QFile>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>

namespace korvanel {
namespace {

// Compared with FFmpeg's demuxer names; a file recognised as another format fails to open.
constexpr const char* videoContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,mpegvideo";

// FFmpeg's close and free functions take the pointer's address and null it. Here they null the
// deleter's own copy, which is enough because unique_ptr is letting go of the pointer anyway.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avEngine()->avformat_close_input(&context); }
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
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// Being noreturn, it lets openInput carry on after a failed check without a dummy return value.
[[noreturn]] void cannotOpen()
{
    throw MediaFailure(QStringLiteral("Не удалось открыть видео."));
}

InputPtr openInput(const QString& path)
{
    // Checked before anything else, so the rest of the code here can call through avEngine()
    // without testing it again.
    if (!avEngine())
        cannotOpen();
    AVFormatContext* raw = nullptr;
    AVDictionary* options = nullptr;
    avEngine()->av_dict_set(&options, "protocol_whitelist", "file", 0);
    avEngine()->av_dict_set(&options, "format_whitelist", videoContainers, 0);
    // With the protocol named, a colon in the path cannot pick another one.
    const QByteArray url = "file:" + QFile::encodeName(path);
    // Takes the options it knows out of the dictionary and leaves the others in it, so what
    // remains must be freed on success and on failure alike, before the result is looked at.
    const int opened = avEngine()->avformat_open_input(&raw, url.constData(), nullptr, &options);
    avEngine()->av_dict_free(&options);
    if (opened < 0)
        cannotOpen(); // avformat_open_input freed the context
    InputPtr format(raw);
    // Some containers do not give full codec parameters in their header, so packets are read ahead
    // to fill them in. The context is already owned here, and a throw closes it.
    if (avEngine()->avformat_find_stream_info(format.get(), nullptr) < 0)
        cannotOpen();
    return format;
}

// The first video stream that has a decoder (cover pictures aside), or -1.
int playableStream(const AVFormatContext* format)
{
    // A video stream without a decoder is passed over, not fatal: a later stream that can be
    // decoded still makes the file playable.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            && avEngine()->avcodec_find_decoder(stream->codecpar->codec_id))
            return int(i);
    }
    return -1;
}

// Clockwise degrees the picture must turn to stand as meant.
double rotationOf(const AVStream* stream)
{
    const auto* matrix =
        reinterpret_cast<const int32_t*>(avEngine()->av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // FFmpeg gives the angle counter-clockwise and QTransform turns clockwise, hence the minus:
    // -90 from the matrix becomes a turn of 90. A matrix that yields no angle gives NaN, which
    // counts as no turn.
    const double angle = -avEngine()->av_display_rotation_get(matrix);
    return std::isnan(angle) ? 0 : angle;
}

// Converts to RGB and scales in one pass, first widening by the pixel aspect. A 720x576 frame with
// 16:15 pixels counts as 768x576; with a maximum side of 384 the scale is 0.5 and the image
// 384x288. The scale stops at 1, so small frames are not enlarged.
QImage toImage(const AVFrame* frame, AVRational sampleAspect, int maximumSide)
{
    double width = frame->width;
    const double height = frame->height;
    if (sampleAspect.num > 0 && sampleAspect.den > 0)
        width *= av_q2d(sampleAspect);
    const double scale = std::min(1.0, double(maximumSide) / std::max(width, height));
    // Rounding may reach 0 on a very thin picture: 4000x2 fitted into 320 has a height of 0.16.
    // The floor of 1 keeps the size valid.
    const int targetWidth = std::max(1, int(std::lround(width * scale)));
    const int targetHeight = std::max(1, int(std::lround(height * scale)));
    ScalerPtr scaler(avEngine()->sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), targetWidth,
                                                targetHeight, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return QImage();
    QImage image(targetWidth, targetHeight, QImage::Format_RGB888);
    // RGB24 is packed, so a single plane is filled. The stride must come from the image, because
    // QImage pads rows to 4 bytes: 101 pixels take 303 bytes but a row has 304.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (avEngine()->sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return QImage();
    return image;
}

} // namespace

LocalVideoProbe LocalVideoProbe::probe(const QString& path)
{
    const InputPtr format = openInput(path);
    LocalVideoProbe probe;
    probe.playable = playableStream(format.get()) >= 0;
    // The duration is in microseconds, so 12500000 becomes 12.5 seconds. An unknown or negative
    // one ends as 0, and a file without a playable stream still reports its duration.
    if (format->duration != AV_NOPTS_VALUE) {
        const double seconds = double(format->duration) / AV_TIME_BASE;
        probe.duration = std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
    }
    return probe;
}

std::optional<QImage> LocalVideoProbe::frame(const QString& path, double seconds, int maximumSide)
{
    InputPtr format;
    try {
        format = openInput(path);
    } catch (const MediaFailure&) {
        return std::nullopt;
    }
    const int index = playableStream(format.get());
    if (index < 0)
        return std::nullopt;
    AVStream* stream = format->streams[index];
    // Packets of the other streams are dropped by the demuxer, which spares reading audio and
    // subtitles on the way to the frame.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const AVCodec* codec = avEngine()->avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr decoder(avEngine()->avcodec_alloc_context3(codec));
    if (!decoder || avEngine()->avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return std::nullopt;
    // Tells the decoder the unit of the packets' timestamps; the frame times below are converted
    // with the same time base.
    decoder->pkt_timebase = stream->time_base;
    if (avEngine()->avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return std::nullopt;

    // The stream's clock starts where the file's time 0 lies.
    const double origin = format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0.0;
    const double target = origin + seconds;
    // Seeks in the stream's own units: with a start time of 1.4 s, second 10 is 11.4 s, or about
    // 1026000 at a time base of 1/90000. The backward flag lands on a keyframe at or before the
    // target, from where decoding can start.
    if (seconds > 0)
        avEngine()->av_seek_frame(format.get(), index, int64_t(std::floor(target / av_q2d(stream->time_base))),
                                  AVSEEK_FLAG_BACKWARD);

    PacketPtr packet(avEngine()->av_packet_alloc());
    FramePtr decoded(avEngine()->av_frame_alloc());
    FramePtr kept(avEngine()->av_frame_alloc());
    if (!packet || !decoded || !kept)
        return std::nullopt;
    bool haveKept = false;
    bool draining = false;
    // Each turn feeds at most one packet, then takes out every frame the decoder has ready, as one
    // packet may yield none or several.
    for (;;) {
        if (!draining) {
            const int read = avEngine()->av_read_frame(format.get(), packet.get());
            if (read < 0) {
                draining = true;
                // A null packet marks the end of input and makes the decoder give out the frames
                // it still holds back for reordering.
                avEngine()->avcodec_send_packet(decoder.get(), nullptr);
            } else {
                if (packet->stream_index == index)
                    avEngine()->avcodec_send_packet(decoder.get(), packet.get());
                // Needed for packets of other streams too, since the packet is reused; the decoder
                // keeps its own reference to what it was sent.
                avEngine()->av_packet_unref(packet.get());
            }
        }
        bool reached = false;
        for (;;) {
            const int received = avEngine()->avcodec_receive_frame(decoder.get(), decoded.get());
            // Ends this inner loop only. After an error on a damaged packet, reading goes on with
            // the next one.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF || received < 0)
                break;
            const int64_t pts = decoded->best_effort_timestamp;
            // A frame without a timestamp counts as being at the target, so it is accepted at
            // once.
            const double time = pts == AV_NOPTS_VALUE ? target : double(pts) * av_q2d(stream->time_base);
            // Moving a reference overwrites the destination without releasing it, so the earlier
            // frame must be let go first. Keeping the newest frame is what provides the last one
            // when the target lies past the end.
            avEngine()->av_frame_unref(kept.get());
            avEngine()->av_frame_move_ref(kept.get(), decoded.get());
            haveKept = true;
            // Half a millisecond of slack for the rounding of the stream's clock.
            if (time + 0.0005 >= target) {
                reached = true;
                break;
            }
        }
        // Once draining, the inner loop has emptied the decoder, so another turn could bring
        // nothing new.
        if (reached || (draining && !reached))
            break;
    }
    if (!haveKept)
        return std::nullopt;
    QImage image = toImage(kept.get(), stream->codecpar->sample_aspect_ratio, maximumSide);
    if (image.isNull())
        return std::nullopt;
    const double rotation = rotationOf(stream);
    // Whole turns are skipped: 360 leaves a remainder of 0. A quarter turn swaps the sides, so the
    // longer one stays within the bound.
    if (std::fmod(std::abs(rotation), 360.0) > 0.5)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

} // namespace korvanel
