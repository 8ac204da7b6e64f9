#pragma once
// One libmpv handle as a plain local player: no configuration files,
// scripts, network helpers, unsafe playlists, on-screen controls or mpv key
// bindings; it starts paused and keeps the last frame at the end
// (keep-open). Without a sound device the sound goes to a silent output. mpv calls back on its own threads; those callbacks only post
// to the main thread, where the event handler runs for each event.
//
// An empty video output draws through the render API (`MpvRenderWidget`);
// any other ("null") makes a handle without a picture.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;

namespace korvanel {

class MpvSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString videoOutput; // empty: the render API
        QString audioOutput; // empty: mpv's default
        // Extra options set before the handle starts (name, value).
        QList<std::pair<QByteArray, QByteArray>> extra;
    };

    // Makes and starts the handle; `isValid()` tells whether that worked.
    explicit MpvSession(const Options& options, QObject* parent = nullptr);
    ~MpvSession() override;

    bool isValid() const { return m_handle != nullptr; }
    mpv_handle* handle() const { return m_handle; }
    bool rendersThroughApi() const { return m_rendersThroughApi; }

    // Thin helpers over the handle; all do nothing without one.
    int command(const QList<QByteArray>& arguments);
    void setProperty(const char* name, const QByteArray& value);
    void setFlag(const char* name, bool value);
    void setNumber(const char* name, double value);
    std::optional<double> number(const char* name) const;
    std::optional<bool> flag(const char* name) const;
    QString text(const char* name) const;

Q_SIGNALS:
    // The handle is about to go: render contexts over it must be freed now.
    void aboutToTerminate();

public:
    // Runs for each of mpv's events, on the main thread; the event is valid
    // only during the call. The handler may destroy the session.
    void setEventHandler(std::function<void(const mpv_event&)> handler) { m_handler = std::move(handler); }

private:
    Q_INVOKABLE void drainEvents();

    mpv_handle* m_handle = nullptr;
    bool m_rendersThroughApi = false;
    std::unique_ptr<QPointer<MpvSession>> m_wakeContext;
    std::function<void(const mpv_event&)> m_handler;
};

} // namespace korvanel
