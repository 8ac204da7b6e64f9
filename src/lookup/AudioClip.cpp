#include "lookup/AudioClip.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <mpv/client.h>
#include <mpv/stream_cb.h>
}

namespace korvanel {

// ---------------------------------------------------------------------------
// Probe

namespace {

constexpr const char* formatWhitelist = "mp3,aac,mov,ogg,wav";
constexpr int ioBufferSize = 4096;

std::atomic<int> refusedOpenCount{0};

// The bytes being read and the reading position.
struct MemoryReader {
    const QByteArray* bytes = nullptr;
    qint64 position = 0;
};

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const qint64 left = reader->bytes->size() - reader->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int count = int(std::min<qint64>(left, size));
    std::memcpy(buffer, reader->bytes->constData() + reader->position, size_t(count));
    reader->position += count;
    return count;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const qint64 size = reader->bytes->size();
    qint64 target = 0;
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

} // namespace

namespace AudioClipProbe {

int refusedOpens()
{
    return refusedOpenCount.load();
}

std::optional<AudioClip> probe(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maximumBytes)
        return std::nullopt;

    MemoryReader reader{&bytes, 0};
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (!buffer)
        return std::nullopt;
    std::unique_ptr<AVIOContext, IOContextDeleter> io(
        avio_alloc_context(buffer, ioBufferSize, 0, &reader, readPacket, nullptr, seekPacket));
    if (!io) {
        av_free(buffer);
        return std::nullopt;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return std::nullopt;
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
        return std::nullopt;
    std::unique_ptr<AVFormatContext, FormatContextDeleter> format(raw);

    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return std::nullopt;
    double duration = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        duration = double(format->duration) / AV_TIME_BASE;
    if (duration > maximumSeconds)
        return std::nullopt;
    if (!decodesAudio(format.get(), stream))
        return std::nullopt;

    // The first of the demuxer's names ("mov,mp4,m4a,…" is "mov").
    QString demuxer = QString::fromLatin1(format->iformat->name).section(u',', 0, 0);
    return AudioClip{bytes, std::move(demuxer), duration};
}

} // namespace AudioClipProbe

// ---------------------------------------------------------------------------
// Player

namespace {

QString& chosenAudioOutput()
{
    static QString output;
    return output;
}

// Clips handed to mpv's stream callback, by id; read on mpv's threads.
struct ClipStore {
    std::mutex lock;
    QHash<quint64, std::shared_ptr<const QByteArray>> clips;
};

ClipStore& clipStore()
{
    static ClipStore store;
    return store;
}

constexpr const char* clipProtocol = "korvanelclip";

struct ClipStream {
    std::shared_ptr<const QByteArray> bytes;
    int64_t position = 0;
};

int64_t clipRead(void* cookie, char* buffer, uint64_t size)
{
    auto* stream = static_cast<ClipStream*>(cookie);
    const int64_t left = stream->bytes->size() - stream->position;
    if (left <= 0)
        return 0;
    const int64_t count = std::min<int64_t>(left, int64_t(size));
    std::memcpy(buffer, stream->bytes->constData() + stream->position, size_t(count));
    stream->position += count;
    return count;
}

int64_t clipSeek(void* cookie, int64_t offset)
{
    auto* stream = static_cast<ClipStream*>(cookie);
    if (offset < 0 || offset > stream->bytes->size())
        return MPV_ERROR_GENERIC;
    stream->position = offset;
    return offset;
}

int64_t clipSize(void* cookie)
{
    return static_cast<ClipStream*>(cookie)->bytes->size();
}

void clipClose(void* cookie)
{
    delete static_cast<ClipStream*>(cookie);
}

int clipOpen(void*, char* uri, mpv_stream_cb_info* info)
{
    const QByteArray address(uri);
    const QByteArray prefix = QByteArray(clipProtocol) + "://";
    if (!address.startsWith(prefix))
        return MPV_ERROR_LOADING_FAILED;
    bool ok = false;
    const quint64 id = address.mid(prefix.size()).toULongLong(&ok);
    if (!ok)
        return MPV_ERROR_LOADING_FAILED;
    std::shared_ptr<const QByteArray> bytes;
    {
        ClipStore& store = clipStore();
        const std::lock_guard guard(store.lock);
        bytes = store.clips.value(id);
    }
    if (!bytes)
        return MPV_ERROR_LOADING_FAILED;
    info->cookie = new ClipStream{std::move(bytes), 0};
    info->read_fn = clipRead;
    info->seek_fn = clipSeek;
    info->size_fn = clipSize;
    info->close_fn = clipClose;
    return 0;
}

void wakeUp(void* context)
{
    // Called on mpv's threads: the events are read on the main thread.
    auto* player = static_cast<QPointer<AudioClipPlayer>*>(context);
    QPointer<AudioClipPlayer> target = *player;
    if (target)
        QMetaObject::invokeMethod(target.data(), "drainEvents", Qt::QueuedConnection);
}

} // namespace

AudioClipPlayer::AudioClipPlayer(QObject* parent) : QObject(parent) {}

AudioClipPlayer::~AudioClipPlayer()
{
    if (m_handle) {
        mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpv_terminate_destroy(m_handle);
    }
    const std::lock_guard guard(clipStore().lock);
    clipStore().clips.remove(m_clipID);
}

void AudioClipPlayer::setAudioOutput(const QString& name)
{
    chosenAudioOutput() = name;
}

bool AudioClipPlayer::ensureHandle()
{
    if (m_handle)
        return true;
    // libmpv needs the C number format.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle)
        return false;
    const auto set = [handle](const char* name, const char* value) { mpv_set_option_string(handle, name, value); };
    set("config", "no");
    set("terminal", "no");
    set("video", "no");
    set("vo", "null");
    set("audio-display", "no");
    set("ytdl", "no");
    set("load-unsafe-playlists", "no");
    set("load-scripts", "no");
    set("osc", "no");
    set("input-default-bindings", "no");
    set("input-vo-keyboard", "no");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    set("cover-art-auto", "no");
    set("load-auto-profiles", "no");
    set("idle", "yes");
    set("demuxer", "lavf");
    if (!chosenAudioOutput().isEmpty())
        set("ao", chosenAudioOutput().toUtf8().constData());
    if (mpv_initialize(handle) < 0 || mpv_stream_cb_add_ro(handle, clipProtocol, nullptr, clipOpen) < 0) {
        mpv_terminate_destroy(handle);
        return false;
    }
    // The wake-up context lives as long as the handle.
    m_wakeContext = std::make_unique<QPointer<AudioClipPlayer>>(this);
    mpv_set_wakeup_callback(handle, wakeUp, m_wakeContext.get());
    m_handle = handle;
    return true;
}

bool AudioClipPlayer::play(const AudioClip& clip, double volume)
{
    if (!ensureHandle())
        return false;
    stop();
    static std::atomic<quint64> nextID{1};
    const quint64 id = nextID++;
    {
        ClipStore& store = clipStore();
        const std::lock_guard guard(store.lock);
        store.clips.remove(m_clipID);
        store.clips.insert(id, std::make_shared<const QByteArray>(clip.bytes));
    }
    m_clipID = id;
    m_demuxer = clip.demuxer;
    const QByteArray lavfFormat = clip.demuxer.toLatin1();
    mpv_set_property_string(m_handle, "demuxer-lavf-format", lavfFormat.constData());
    setVolume(volume);
    const QByteArray address = QByteArray(clipProtocol) + "://" + QByteArray::number(id);
    const char* command[] = {"loadfile", address.constData(), "replace", nullptr};
    if (mpv_command(m_handle, command) < 0)
        return false;
    m_isPlaying = true;
    m_stopping = false;
    return true;
}

void AudioClipPlayer::stop()
{
    if (!m_handle || !m_isPlaying)
        return;
    m_stopping = true;
    m_isPlaying = false;
    const char* command[] = {"stop", nullptr};
    mpv_command(m_handle, command);
}

void AudioClipPlayer::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (!m_handle)
        return;
    double percent = m_volume * 100;
    mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void AudioClipPlayer::drainEvents()
{
    while (m_handle) {
        mpv_event* event = mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            Q_EMIT started();
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_STOP || end->reason == MPV_END_FILE_REASON_REDIRECT) {
                m_stopping = false;
                continue;
            }
            m_isPlaying = false;
            Q_EMIT finished(end->reason == MPV_END_FILE_REASON_EOF);
        }
    }
}

} // namespace korvanel
