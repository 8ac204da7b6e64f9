#pragma once
// The direct player of a word's video example: one libmpv handle
// (`MpvSession`) drawn into this widget through mpv's OpenGL render API. The handle is made on the
// first show with the volume given, the clip is loaded paused, a new volume
// is set on the handle, and hiding the widget pauses it. A click (or Space)
// plays or pauses; a clip that cannot be opened leaves the picture black.
//
// No network helpers, scripts or configuration files: ytdl, unsafe
// playlists, scripts, the OSC and mpv's key bindings are off.

#include "presentation/mpv/MpvRenderWidget.h"

#include <QString>
#include <QUrl>

#include <memory>

struct mpv_event;

namespace korvanel {

class MpvSession;

class NativeExamplePlayer : public MpvRenderWidget {
    Q_OBJECT
public:
    // `volume` is the stored volume; the player uses its native form
    // (`WordVideoLinks::nativeVolume`).
    explicit NativeExamplePlayer(const QUrl& url, double volume, QWidget* parent = nullptr);
    ~NativeExamplePlayer() override;

    // mpv's video and audio outputs for players made from now on. An empty
    // video output draws through the render API into the widget; "null"
    // makes a handle without a picture. Tests choose "null" audio.
    static void setOutputs(const QString& videoOutput, const QString& audioOutput);

    const QUrl& url() const { return m_url; }
    double volume() const { return m_volume; }
    // Sets the new volume on the handle (when there is one).
    void setVolume(double volume);

    // Whether the handle was made (on the first show).
    bool hasPlayer() const { return m_mpv != nullptr; }
    bool isPaused() const;
    void setPaused(bool paused);
    void togglePlayback();
    // One of mpv's properties as text; empty without a handle or for an unknown name.
    QString playerProperty(const char* name) const;
    // The clip could not be opened.
    bool hasFailed() const { return m_failed; }

Q_SIGNALS:
    void fileLoaded();
    void loadFailed();

protected:
    bool drawsPicture() const override;
    void paintOverPicture(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool rendersIntoWidget() const;
    void ensureHandle();
    void loadClip();
    void handleEvent(const mpv_event& event);

    QUrl m_url;
    double m_volume;
    QString m_videoOutput;
    QString m_audioOutput;
    std::unique_ptr<MpvSession> m_mpv;
    bool m_loaded = false;
    bool m_failed = false;
};

} // namespace korvanel
