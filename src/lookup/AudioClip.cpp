/*
 * Checks short audio clips in a separate worker process and plays them from memory through libmpv.
 * A probe sends the bytes to the worker and returns an AudioClip with the demuxer and duration it
 * reported. The player puts a clip's bytes into a shared store under a new id and has mpv load an
 * address with that id, which the stream callbacks serve from the store. mpv's threads touch the
 * store under its lock and wake the player by a queued call, so signals are emitted from
 * drainEvents on the player's own thread.
 */
#include "lookup/AudioClip.h"

#include "base/engines/MpvEngine.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <mpv/client.h>
#include <mpv/stream_cb.h>
}

namespace korvanel {

// ---------------------------------------------------------------------------
// Probe

namespace {

// Process-wide totals, atomic because probes may run on several threads at once.
std::atomic<int> refusedOpenCount{0};
std::atomic<int> mainThreadProbeCount{0};

// The worker's reply: its first word and its key=value fields.
struct WorkerReply {
    QByteArray verdict;
    QHash<QByteArray, QByteArray> fields;
};

std::optional<WorkerReply> readReply(const QByteArray& output)
{
    if (!output.endsWith('\n') || output.count('\n') != 1)
        return std::nullopt;
    const QList<QByteArray> words = output.trimmed().split(' ');
    WorkerReply reply{words.value(0), {}};
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype equals = words[i].indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        // Split at the first "=", so a value may hold more of them.
        reply.fields.insert(words[i].left(equals), words[i].mid(equals + 1));
    }
    return reply;
}

} // namespace

namespace AudioClipProbe {

int refusedOpens()
{
    return refusedOpenCount.load();
}

int mainThreadProbes()
{
    return mainThreadProbeCount.load();
}

QString workerProgram()
{
    return QStringLiteral(KORVANEL_AUDIO_PROBE_WORKER);
}

std::optional<AudioClip> probe(const QByteArray& bytes)
{
    // A probe blocks its caller until the worker ends or times out. One made on the application's
    // thread is counted here, not refused.
    if (const QCoreApplication* application = QCoreApplication::instance();
        application && QThread::currentThread() == application->thread())
        ++mainThreadProbeCount;
    if (bytes.isEmpty() || bytes.size() > maximumBytes)
        return std::nullopt;
    // The clip goes through a pipe to a program of fixed path, no shell and
    // no arguments; the worker's messages are dropped.
    QProcess worker;
    worker.setProgram(workerProgram());
    worker.setStandardErrorFile(QProcess::nullDevice());
    worker.start(QIODevice::ReadWrite);
    if (!worker.waitForStarted(workerMilliseconds)) {
        worker.kill();
        // Waits without a limit after the kill, so that the process is gone before its QProcess is
        // destroyed.
        worker.waitForFinished(-1);
        return std::nullopt;
    }
    worker.write(bytes);
    // Closes the pipe once the bytes are written, which gives the worker its end of input. The
    // wait below also does the writing, so one time limit covers sending, checking and exit.
    worker.closeWriteChannel();
    if (!worker.waitForFinished(workerMilliseconds)) {
        worker.kill();
        worker.waitForFinished(-1);
        return std::nullopt;
    }
    if (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0)
        return std::nullopt;
    const std::optional<WorkerReply> reply = readReply(worker.readAllStandardOutput());
    if (!reply)
        return std::nullopt;
    // Added before the verdict is looked at, so refused clips count as well. A missing field reads
    // as 0.
    refusedOpenCount += reply->fields.value("opens").toInt();
    if (reply->verdict != "accepted")
        return std::nullopt;
    bool durationRead = false;
    const double duration = reply->fields.value("duration").toDouble(&durationRead);
    const QString demuxer = QString::fromLatin1(reply->fields.value("demuxer"));
    if (!durationRead || !std::isfinite(duration) || duration < 0 || duration > maximumSeconds || demuxer.isEmpty())
        return std::nullopt;
    return AudioClip{bytes, demuxer, duration};
}

} // namespace AudioClipProbe

// ---------------------------------------------------------------------------
// Player

namespace {

// Read when a player creates its mpv handle, so a later change does not affect handles that exist
// by then.
QString& chosenAudioOutput()
{
    static QString output;
    return output;
}

// Clips handed to mpv's stream callback, by id; read on mpv's threads.
struct ClipStore {
    std::mutex lock;
    // Shared ownership lets a stream that is already open go on reading after its id has been
    // removed.
    QHash<quint64, std::shared_ptr<const QByteArray>> clips;
};

ClipStore& clipStore()
{
    static ClipStore store;
    return store;
}

constexpr const char* clipProtocol = "korvanelclip";

// One per opened stream: its own read position over bytes it shares with the store.
struct ClipStream {
    std::shared_ptr<const QByteArray> bytes;
    int64_t position = 0;
};

// Copies what is left, up to the size asked for. Returning 0 tells mpv that the clip has ended.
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
    // An offset equal to the size is allowed; the next read then reports the end.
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
        // The lock covers the lookup alone. The copied pointer keeps the bytes alive afterwards,
        // and an unknown id gives a null one.
        bytes = store.clips.value(id);
    }
    if (!bytes)
        return MPV_ERROR_LOADING_FAILED;
    // Allocated after the last failing return, so no path leaks it. From here mpv holds the
    // cookie, until clipClose deletes it.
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
    // Queued because mpv forbids calling its API from inside this callback; the events are fetched
    // later, in drainEvents.
    if (target)
        QMetaObject::invokeMethod(target.data(), "drainEvents", Qt::QueuedConnection);
}

} // namespace

AudioClipPlayer::AudioClipPlayer(QObject* parent) : QObject(parent) {}

AudioClipPlayer::~AudioClipPlayer()
{
    if (m_handle) {
        // The callback goes first, so no new wake-up reaches a player being destroyed. Ending mpv
        // comes next, while the wake-up context, a member, still exists.
        mpvEngine()->mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpvEngine()->mpv_terminate_destroy(m_handle);
    }
    const std::lock_guard guard(clipStore().lock);
    clipStore().clips.remove(m_clipID);
}

void AudioClipPlayer::setAudioOutput(const QString& name)
{
    chosenAudioOutput() = name;
}

// Creates mpv at the first playback. A failure leaves m_handle null, so the next call tries again
// from the start.
bool AudioClipPlayer::ensureHandle()
{
    if (m_handle)
        return true;
    // libmpv needs the C number format.
    std::setlocale(LC_NUMERIC, "C");
    if (!mpvEngine())
        return false;
    mpv_handle* handle = mpvEngine()->mpv_create();
    if (!handle)
        return false;
    // These options go in before mpv_initialize, because some, such as "config", have no effect
    // later. Together they keep out user configuration, scripts, video output and files lying
    // beside the clip.
    const auto set = [handle](const char* name, const char* value) { mpvEngine()->mpv_set_option_string(handle, name, value); };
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
    // The protocol must be registered before the first load, or mpv would not know the clip's
    // address. No wake-up callback is set yet, so a failure here needs just the handle destroyed.
    if (mpvEngine()->mpv_initialize(handle) < 0
        || mpvEngine()->mpv_stream_cb_add_ro(handle, clipProtocol, nullptr, clipOpen) < 0) {
        mpvEngine()->mpv_terminate_destroy(handle);
        return false;
    }
    // The wake-up context lives as long as the handle.
    m_wakeContext = std::make_unique<QPointer<AudioClipPlayer>>(this);
    mpvEngine()->mpv_set_wakeup_callback(handle, wakeUp, m_wakeContext.get());
    m_handle = handle;
    return true;
}

bool AudioClipPlayer::play(const AudioClip& clip, double volume)
{
    if (!ensureHandle())
        return false;
    stop();
    // Shared by all players because the store is too: equal ids would let one player replace
    // another's clip.
    static std::atomic<quint64> nextID{1};
    const quint64 id = nextID++;
    {
        ClipStore& store = clipStore();
        const std::lock_guard guard(store.lock);
        // Drops this player's previous clip, so the store holds at most one per player.
        store.clips.remove(m_clipID);
        store.clips.insert(id, std::make_shared<const QByteArray>(clip.bytes));
    }
    m_clipID = id;
    m_demuxer = clip.demuxer;
    const QByteArray lavfFormat = clip.demuxer.toLatin1();
    // Fixes the demuxer the probe reported, so mpv does not detect the format anew. Set before the
    // load, as is the volume, so both apply from the start.
    mpvEngine()->mpv_set_property_string(m_handle, "demuxer-lavf-format", lavfFormat.constData());
    setVolume(volume);
    const QByteArray address = QByteArray(clipProtocol) + "://" + QByteArray::number(id);
    const char* command[] = {"loadfile", address.constData(), "replace", nullptr};
    // Success means mpv accepted the command, not that the clip loaded; that outcome arrives later
    // as started or finished.
    if (mpvEngine()->mpv_command(m_handle, command) < 0)
        return false;
    m_isPlaying = true;
    m_stopping = false;
    return true;
}

// Does nothing when no clip is playing. The end event that follows carries the stop reason, so
// stopping does not emit finished.
void AudioClipPlayer::stop()
{
    if (!m_handle || !m_isPlaying)
        return;
    m_stopping = true;
    m_isPlaying = false;
    const char* command[] = {"stop", nullptr};
    mpvEngine()->mpv_command(m_handle, command);
}

void AudioClipPlayer::setVolume(double volume)
{
    // Kept even without a handle. mpv counts in percent, so 0.35 is sent as 35.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (!m_handle)
        return;
    double percent = m_volume * 100;
    mpvEngine()->mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &percent);
}

void AudioClipPlayer::drainEvents()
{
    // One wake-up may stand for several events, so the queue is read until empty; the zero timeout
    // keeps this from blocking.
    while (m_handle) {
        mpv_event* event = mpvEngine()->mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            Q_EMIT started();
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            // A clip that was stopped or replaced ends with the stop reason, perhaps after the
            // next one has begun. Skipping it keeps m_isPlaying true for the new clip.
            if (end->reason == MPV_END_FILE_REASON_STOP || end->reason == MPV_END_FILE_REASON_REDIRECT) {
                m_stopping = false;
                continue;
            }
            m_isPlaying = false;
            // True means the clip played to its end; an error gives false.
            Q_EMIT finished(end->reason == MPV_END_FILE_REASON_EOF);
        }
    }
}

} // namespace korvanel
