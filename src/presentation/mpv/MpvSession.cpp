/*
 * Owns one mpv handle from creation to termination and wraps the C calls made on it. The
 * constructor sets options, starts the handle, registers the wake-up and stores the handle last,
 * so a failed step leaves the session without one. Events pass from mpv's wake-up through a queued
 * call to a loop that hands them to the handler. Destruction first lets listeners free what they
 * built on the handle, then silences the wake-up and ends the handle.
 */
#include "presentation/mpv/MpvSession.h"

#include "base/engines/MpvEngine.h"

#include <QMetaObject>

#include <mpv/client.h>

#include <clocale>

namespace korvanel {

namespace {

// Called on mpv's threads: the work is done on the main thread.
void wakeUp(void* context)
{
    const QPointer<MpvSession> target = *static_cast<QPointer<MpvSession>*>(context);
    if (target)
        QMetaObject::invokeMethod(target.data(), "drainEvents", Qt::QueuedConnection);
}

} // namespace

MpvSession::MpvSession(const Options& options, QObject* parent)
    : QObject(parent)
    , m_rendersThroughApi(options.videoOutput.isEmpty())
{
    // libmpv needs the C number format.
    std::setlocale(LC_NUMERIC, "C");
    // Without the engine's module the session has no handle, as when mpv
    // makes none.
    if (!mpvEngine())
        return;
    mpv_handle* handle = mpvEngine()->mpv_create();
    if (!handle)
        return;
    // The result is ignored, so an option that mpv refuses does not stop the session from
    // starting.
    const auto set = [handle](const char* name, const char* value) { mpvEngine()->mpv_set_option_string(handle, name, value); };
    set("config", "no");
    set("terminal", "no");
    set("ytdl", "no");
    set("load-unsafe-playlists", "no");
    set("load-scripts", "no");
    set("osc", "no");
    set("input-default-bindings", "no");
    set("input-vo-keyboard", "no");
    set("input-cursor", "no");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    set("cover-art-auto", "no");
    set("load-auto-profiles", "no");
    set("hwdec", "no");
    set("idle", "yes");
    set("keep-open", "yes");
    set("pause", "yes");
    set("vo", m_rendersThroughApi ? "libmpv" : options.videoOutput.toUtf8().constData());
    if (!options.audioOutput.isEmpty())
        set("ao", options.audioOutput.toUtf8().constData());
    // Without a sound device the sound plays silently instead of being
    // dropped: a file whose picture is for a moment without a render context
    // then still has a stream and plays on rather than ending.
    set("audio-fallback-to-null", "yes");
    // These come after the fixed options and can override them: an extra "pause" of "no" replaces
    // the "yes" above. They must also come before mpv_initialize.
    for (const auto& [name, value] : options.extra)
        set(name.constData(), value.constData());
    // The handle is still only a local here, so the destructor would not end it; it is ended on
    // the spot.
    if (mpvEngine()->mpv_initialize(handle) < 0) {
        mpvEngine()->mpv_terminate_destroy(handle);
        return;
    }
    // The wake-up context lives as long as the handle.
    m_wakeContext = std::make_unique<QPointer<MpvSession>>(this);
    // A wake-up may arrive before the next line has run. Its work is queued to the main thread, so
    // it finds the handle stored.
    mpvEngine()->mpv_set_wakeup_callback(handle, wakeUp, m_wakeContext.get());
    m_handle = handle;
}

MpvSession::~MpvSession()
{
    // Listeners must be connected directly: render contexts have to be freed before the handle is
    // terminated below, and a queued slot would run too late.
    Q_EMIT aboutToTerminate();
    if (m_handle) {
        // Cleared before termination so that no further wake-up is posted for a session being
        // destroyed.
        mpvEngine()->mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
        mpvEngine()->mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
    }
}

int MpvSession::command(const QList<QByteArray>& arguments)
{
    if (!m_handle)
        return MPV_ERROR_UNINITIALIZED;
    QList<const char*> pointers;
    for (const QByteArray& argument : arguments)
        pointers.append(argument.constData());
    // mpv_command finds the end of the list by a null pointer, so two arguments make three
    // entries. The pointers borrow from the arguments, which outlive the call.
    pointers.append(nullptr);
    return mpvEngine()->mpv_command(m_handle, pointers.data());
}

void MpvSession::setProperty(const char* name, const QByteArray& value)
{
    if (m_handle)
        mpvEngine()->mpv_set_property_string(m_handle, name, value.constData());
}

void MpvSession::setFlag(const char* name, bool value)
{
    // mpv's flag format reads an int, so the address of a bool would not do.
    int flag = value ? 1 : 0;
    if (m_handle)
        mpvEngine()->mpv_set_property(m_handle, name, MPV_FORMAT_FLAG, &flag);
}

void MpvSession::setNumber(const char* name, double value)
{
    if (m_handle)
        mpvEngine()->mpv_set_property(m_handle, name, MPV_FORMAT_DOUBLE, &value);
}

std::optional<double> MpvSession::number(const char* name) const
{
    double value = 0;
    // An error from mpv, such as a property that is not available at the moment, gives nothing,
    // which keeps "unknown" apart from a real 0.
    if (!m_handle || mpvEngine()->mpv_get_property(m_handle, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return std::nullopt;
    return value;
}

std::optional<bool> MpvSession::flag(const char* name) const
{
    int value = 0;
    if (!m_handle || mpvEngine()->mpv_get_property(m_handle, name, MPV_FORMAT_FLAG, &value) < 0)
        return std::nullopt;
    return value != 0;
}

QString MpvSession::text(const char* name) const
{
    if (!m_handle)
        return QString();
    char* value = mpvEngine()->mpv_get_property_string(m_handle, name);
    if (!value)
        return QString();
    // The text is copied first, because mpv allocated the original and it must go back through
    // mpv_free.
    QString result = QString::fromUtf8(value);
    mpvEngine()->mpv_free(value);
    return result;
}

void MpvSession::drainEvents()
{
    // The handler may destroy the session, so the loop tests this guard before it touches a member
    // again.
    const QPointer<MpvSession> self(this);
    while (self && m_handle) {
        // A timeout of 0 returns at once, so the main thread never waits. One wake-up can stand
        // for several events, hence the loop until none is left.
        mpv_event* event = mpvEngine()->mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        // Without a handler, events are still taken from the queue and dropped.
        if (m_handler)
            m_handler(*event);
    }
}

} // namespace korvanel
