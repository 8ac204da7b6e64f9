#pragma once
// The playback backend over libmpv (`MpvSession`): exact seeks (hr-seek), a
// file opened paused at its start time through mpv's own start option, the
// first playback restart of a load as the landing of that start. A file
// that mpv cannot recognise, that has neither a video nor an audio track,
// or that mpv opens as a playlist is not playable; a playlist's entries are
// never played.
//
// Drawn through the render API, a load waits until a picture widget has a
// render context (`setPictureTarget`), since mpv's video output needs one
// when the file opens. A file without a sound track has its picture as its
// only stream, and mpv ends it when the render context goes: its place,
// pause state and length are reported meanwhile, and it opens again there
// once a picture widget is back, unseen by the player.
//
// The mpv handle is made when it is first needed (a load, the picture
// widget), not with the backend: the window owns its player from the start,
// and libmpv opens only when a video is played. A volume set before is
// handed to the handle when it is made.

#include "video/PlaybackBackend.h"

#include "presentation/mpv/MpvSession.h"

#include <QHash>

#include <memory>

namespace korvanel {

class MpvPlaybackBackend : public PlaybackBackend {
    Q_OBJECT
public:
    // Outputs for backends made from now on (tests choose "null").
    static void setDefaultOutputs(const QString& videoOutput, const QString& audioOutput);

    explicit MpvPlaybackBackend(QObject* parent = nullptr);
    MpvPlaybackBackend(const MpvSession::Options& options, QObject* parent = nullptr);
    ~MpvPlaybackBackend() override;

    // The handle, made on first use.
    MpvSession& session() const;
    // Whether a widget draws the picture now; a load waiting for one starts.
    void setPictureTarget(bool present);

    quint64 load(const QString& path, double startTime) override;
    void unload() override;
    bool hasItem() const override { return m_hasItem; }
    void setPaused(bool paused) override;
    void seek(double seconds, SeekMode mode) override;
    void setVolume(double gain) override;
    std::optional<double> position() const override;
    bool isPaused() const override;
    std::optional<double> duration() const override;

private:
    struct Pending {
        quint64 load = 0;
        QString path;
        double startTime = 0;
    };
    void start(const Pending& pending);
    void returnToKeptPlace();
    // mpv's entries of `load` report to nobody from now on.
    void forgetEntriesOf(quint64 load);
    void handleEvent(const struct mpv_event& event);
    bool hasPlayableTrack() const;

    // A file without a sound track while its picture is away.
    struct HandOver {
        double position = 0;
        bool paused = true;
        std::optional<double> duration;
        bool returning = false; // on its way back to the kept place
    };

    MpvSession::Options m_options;
    mutable std::unique_ptr<MpvSession> m_session;
    std::optional<double> m_volumeBeforeSession;
    bool m_pictureTarget = false;
    std::optional<Pending> m_waiting;
    quint64 m_lastLoad = 0;
    bool m_hasItem = false;
    // mpv's playlist entry ids of our loads, and the entry that plays now.
    QHash<qint64, quint64> m_loadOfEntry;
    qint64 m_currentEntry = -1;
    bool m_currentLoaded = false;
    QByteArray m_videoTrack;
    QString m_currentPath;
    std::optional<HandOver> m_handOver;
};

} // namespace korvanel
