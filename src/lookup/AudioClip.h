#pragma once
// Word audio from the service's bytes: a probe that accepts only short clips
// of a few plain audio formats, and one audio-only libmpv handle that plays
// an accepted clip, fed from memory.
//
// The probe runs in a worker process of its own ("korvanel-audio-probe",
// built beside the application), which reads the bytes from a pipe, bounds
// its address space to 64 MiB beyond what it holds with the clip and its
// processor time to one second, and only then runs libavformat over them
// from memory: a format whitelist (mp3, aac, mov/m4a, ogg, wav), an empty
// protocol whitelist and an io_open that refuses everything, so a playlist,
// a concat script or any other container that names files or addresses
// opens nothing; it then decodes the first audio frames to be sure the clip
// plays. A container whose declared sizes ask for more memory or time than
// that fails in the worker, and the clip is refused.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

struct mpv_handle;

namespace korvanel {

// An accepted clip: its bytes and the demuxer the probe found.
struct AudioClip {
    QByteArray bytes;
    QString demuxer;     // libavformat's short name ("mp3", "wav", "ogg", "aac", "mov")
    double duration = 0; // seconds, when the container says
};

namespace AudioClipProbe {

// Larger clips are refused (word audio is a few seconds).
inline constexpr qsizetype maximumBytes = 8 * 1024 * 1024;
// Longer clips are refused.
inline constexpr double maximumSeconds = 60;

// The worker may live this long (from its start to its reply) before it is
// ended and the clip refused; its probing itself has one second of
// processor time.
inline constexpr int workerMilliseconds = 5000;

// The clip when the bytes are playable audio within the caps; nothing
// otherwise, also when the worker cannot run or ends without a reply. Waits
// for the worker: never call it on the main thread.
std::optional<AudioClip> probe(const QByteArray& bytes);

// How often a probe was asked to open a nested file or address and refused
// (for tests; never reset).
int refusedOpens();

// How many probes ran on the application's main thread (for tests; never reset).
int mainThreadProbes();

// The worker's program (for tests).
QString workerProgram();

} // namespace AudioClipProbe

// One libmpv handle for audio only (no video, no scripts, no configuration
// files, no network helpers), created on first use. Main thread only.
class AudioClipPlayer : public QObject {
    Q_OBJECT
public:
    explicit AudioClipPlayer(QObject* parent = nullptr);
    ~AudioClipPlayer() override;

    // mpv's audio output for players made from now on; empty for mpv's own
    // choice. Tests choose "null".
    static void setAudioOutput(const QString& name);

    // Stops the clip that plays, then plays `clip` at `volume` (0…1). False
    // when the player could not be made.
    bool play(const AudioClip& clip, double volume);
    void stop();
    void setVolume(double volume);
    double volume() const { return m_volume; }
    // A clip is loaded and has not ended.
    bool isPlaying() const { return m_isPlaying; }
    // Demuxer of the clip played last.
    const QString& currentDemuxer() const { return m_demuxer; }

Q_SIGNALS:
    void started();
    // The clip played to its end or failed; not sent for a stopped clip.
    void finished(bool completed);

private:
    bool ensureHandle();
    // Reads mpv's events; mpv's wake-up queues it on the main thread.
    Q_INVOKABLE void drainEvents();

    mpv_handle* m_handle = nullptr;
    std::unique_ptr<QPointer<AudioClipPlayer>> m_wakeContext;
    double m_volume = 1;
    bool m_isPlaying = false;
    bool m_stopping = false;
    QString m_demuxer;
    quint64 m_clipID = 0;
};

} // namespace korvanel
