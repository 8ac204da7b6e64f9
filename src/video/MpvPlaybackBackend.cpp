#include "video/MpvPlaybackBackend.h"

#include "base/engines/MpvEngine.h"

#include <QByteArray>

#include <mpv/client.h>

#include <cmath>

namespace korvanel {

namespace {

struct Outputs {
    QString video;
    QString audio;
};

Outputs& defaultOutputs()
{
    static Outputs outputs;
    return outputs;
}

MpvSession::Options optionsFromDefaults()
{
    return MpvSession::Options{defaultOutputs().video, defaultOutputs().audio, {}};
}

QByteArray numberText(double value)
{
    return QByteArray::number(value, 'f', 6);
}

} // namespace

void MpvPlaybackBackend::setDefaultOutputs(const QString& videoOutput, const QString& audioOutput)
{
    defaultOutputs() = Outputs{videoOutput, audioOutput};
}

MpvPlaybackBackend::MpvPlaybackBackend(QObject* parent) : MpvPlaybackBackend(optionsFromDefaults(), parent) {}

MpvPlaybackBackend::MpvPlaybackBackend(const MpvSession::Options& options, QObject* parent) : PlaybackBackend(parent)
{
    m_options = options;
    m_options.extra.append(std::pair<QByteArray, QByteArray>("hr-seek", "yes"));
}

MpvPlaybackBackend::~MpvPlaybackBackend() = default;

MpvSession& MpvPlaybackBackend::session() const
{
    if (!m_session) {
        m_session = std::make_unique<MpvSession>(m_options);
        auto* self = const_cast<MpvPlaybackBackend*>(this);
        m_session->setEventHandler([self](const mpv_event& event) { self->handleEvent(event); });
        if (m_volumeBeforeSession)
            self->setVolume(*m_volumeBeforeSession);
    }
    return *m_session;
}

void MpvPlaybackBackend::setPictureTarget(bool present)
{
    m_pictureTarget = present;
    // Without a handle nothing is loaded or waiting yet.
    if (!m_session || !session().rendersThroughApi())
        return;
    if (!present) {
        if (m_handOver) {
            // A reopen under way loses its picture too and ends (or stops
            // short of its tracks) with it: it belongs to no load now, and
            // the next return opens the file again.
            if (m_handOver->returning) {
                forgetEntriesOf(m_lastLoad);
                m_currentLoaded = false;
            }
            m_handOver->returning = false;
            return;
        }
        if (!m_hasItem || !m_currentLoaded)
            return;
        // mpv turns the picture off when the render context goes: remember the track.
        m_videoTrack = session().text("vid").toUtf8();
        // Without a sound track nothing is left to play: keep the place. A
        // file already at its end stays there.
        if (!session().number("current-tracks/audio/id") && !session().flag("eof-reached").value_or(false)) {
            if (const std::optional<double> at = session().number("time-pos"))
                m_handOver = HandOver{*at, session().flag("pause").value_or(true), session().number("duration"), false};
        }
        return;
    }
    if (m_waiting) {
        const Pending pending = *m_waiting;
        m_waiting.reset();
        start(pending);
    } else if (m_handOver) {
        returnToKeptPlace();
    } else if (m_hasItem && m_currentLoaded) {
        // Select the track anew, so mpv opens its video output on the new context.
        const QByteArray track = m_videoTrack.isEmpty() || m_videoTrack == "no" ? QByteArray("auto") : m_videoTrack;
        session().setProperty("vid", "no");
        session().setProperty("vid", track);
    }
}

void MpvPlaybackBackend::returnToKeptPlace()
{
    if (m_handOver->returning)
        return;
    // The same load opened anew at the kept place, whether or not mpv has
    // ended the old file yet, or started an earlier reopen that this one
    // replaces: their reports then belong to no load.
    m_handOver->returning = true;
    forgetEntriesOf(m_lastLoad);
    m_currentLoaded = false;
    session().setFlag("pause", m_handOver->paused);
    start(Pending{m_lastLoad, m_currentPath, m_handOver->position});
}

void MpvPlaybackBackend::forgetEntriesOf(quint64 load)
{
    m_loadOfEntry.removeIf([load](const auto& entry) { return entry.value() == load; });
}

quint64 MpvPlaybackBackend::load(const QString& path, double startTime)
{
    const Pending pending{++m_lastLoad, path, startTime};
    m_hasItem = true;
    m_currentLoaded = false;
    m_handOver.reset();
    session().setFlag("pause", true);
    if (session().rendersThroughApi() && !m_pictureTarget) {
        session().command({"stop"});
        m_waiting = pending;
    } else {
        m_waiting.reset();
        start(pending);
    }
    return pending.load;
}

void MpvPlaybackBackend::start(const Pending& pending)
{
    if (!session().isValid()) {
        // Reported later, as every failure is.
        const quint64 load = pending.load;
        QMetaObject::invokeMethod(
            this,
            [this, load] {
                Q_EMIT failed(load, Failure{false, MPV_ERROR_UNINITIALIZED});
            },
            Qt::QueuedConnection);
        return;
    }
    m_currentPath = pending.path;
    session().setProperty("start", numberText(pending.startTime));
    const QByteArray path = pending.path.toUtf8();
    const char* arguments[] = {"loadfile", path.constData(), "replace", nullptr};
    mpv_node result{};
    const int status = mpvEngine()->mpv_command_ret(session().handle(), arguments, &result);
    if (status < 0) {
        const quint64 load = pending.load;
        QMetaObject::invokeMethod(
            this,
            [this, load, status] {
                Q_EMIT failed(load, Failure{false, status});
            },
            Qt::QueuedConnection);
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_loadOfEntry.insert(result.u.list->values[i].u.int64, pending.load);
        }
    }
    mpvEngine()->mpv_free_node_contents(&result);
}

void MpvPlaybackBackend::unload()
{
    m_waiting.reset();
    m_hasItem = false;
    m_currentLoaded = false;
    m_handOver.reset();
    ++m_lastLoad; // reports of the old file belong to no load now
    if (m_session)
        session().command({"stop"});
}

void MpvPlaybackBackend::setPaused(bool paused)
{
    if (m_handOver)
        m_handOver->paused = paused; // the way back applies it
    // Every load starts paused; before the first there is nothing to pause.
    if (m_session)
        session().setFlag("pause", paused);
}

void MpvPlaybackBackend::seek(double seconds, SeekMode mode)
{
    if (m_handOver) {
        // The way back goes there; once on it, the seek itself does.
        m_handOver->position = seconds;
        if (!m_handOver->returning || !m_currentLoaded)
            return;
        m_handOver.reset();
    }
    if (!m_currentLoaded)
        return;
    session().command({"seek", numberText(seconds), mode == SeekMode::exact ? "absolute+exact" : "absolute+keyframes"});
}

void MpvPlaybackBackend::setVolume(double gain)
{
    if (!m_session) {
        m_volumeBeforeSession = gain;
        return;
    }
    // mpv's volume is cubic: its gain is (volume / 100)³.
    session().setNumber("volume", 100 * std::cbrt(std::clamp(gain, 0.0, 1.0)));
}

std::optional<double> MpvPlaybackBackend::position() const
{
    if (m_handOver)
        return m_handOver->position;
    if (!m_currentLoaded)
        return std::nullopt;
    return session().number("time-pos");
}

bool MpvPlaybackBackend::isPaused() const
{
    if (m_handOver)
        return m_handOver->paused;
    if (!m_session)
        return true;
    return session().flag("pause").value_or(true);
}

std::optional<double> MpvPlaybackBackend::duration() const
{
    if (m_handOver)
        return m_handOver->duration;
    if (!m_currentLoaded)
        return std::nullopt;
    return session().number("duration");
}

bool MpvPlaybackBackend::hasPlayableTrack() const
{
    const qint64 count = qint64(session().number("track-list/count").value_or(0));
    for (qint64 i = 0; i < count; ++i) {
        const QString type = session().text(QByteArray("track-list/" + QByteArray::number(i) + "/type").constData());
        if (type == QLatin1String("video") || type == QLatin1String("audio"))
            return true;
    }
    return false;
}

void MpvPlaybackBackend::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* started = static_cast<const mpv_event_start_file*>(event.data);
        m_currentEntry = started->playlist_entry_id;
        m_currentLoaded = false;
        break;
    }
    case MPV_EVENT_FILE_LOADED: {
        const quint64 load = m_loadOfEntry.value(m_currentEntry, 0);
        if (load == 0 || load != m_lastLoad)
            break;
        if (!hasPlayableTrack()) {
            session().command({"stop"});
            Q_EMIT failed(load, Failure{true, MPV_ERROR_NOTHING_TO_PLAY});
            break;
        }
        m_currentLoaded = true;
        if (!m_handOver) // opened again at the kept place: ready long since
            Q_EMIT ready(load);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART: {
        const quint64 load = m_loadOfEntry.value(m_currentEntry, 0);
        if (m_handOver && m_handOver->returning && m_currentLoaded)
            m_handOver.reset(); // back at the kept place
        if (load != 0 && load == m_lastLoad && m_currentLoaded)
            Q_EMIT seekLanded(load);
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        const quint64 load = m_loadOfEntry.take(end->playlist_entry_id);
        const bool wasPlaying = end->playlist_entry_id == m_currentEntry && m_currentLoaded;
        if (end->playlist_entry_id == m_currentEntry)
            m_currentLoaded = false;
        if (load == 0 || load != m_lastLoad)
            break;
        if (m_handOver) {
            // The picture's leave took the only stream away: no failure.
            if (!m_handOver->returning && wasPlaying && end->reason == MPV_END_FILE_REASON_ERROR)
                break;
            m_handOver.reset(); // opening it again failed: reported as any failure
        }
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            // A playlist: only the library's own copy is ever played.
            session().command({"playlist-clear"});
            session().command({"stop"});
            Q_EMIT failed(load, Failure{true, MPV_ERROR_UNKNOWN_FORMAT});
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const bool unsupported = end->error == MPV_ERROR_UNKNOWN_FORMAT || end->error == MPV_ERROR_NOTHING_TO_PLAY;
            Q_EMIT failed(load, Failure{unsupported, end->error});
        }
        break;
    }
    default: break;
    }
}

} // namespace korvanel
