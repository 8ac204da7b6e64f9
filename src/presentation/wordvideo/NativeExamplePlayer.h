#pragma once
// The direct player of a word's video example: one libmpv handle drawn into
// this widget through mpv's OpenGL render API. The handle is made on the
// first show with the volume given, the clip is loaded paused, a new volume
// is set on the handle, and hiding the widget pauses it. A click (or Space)
// plays or pauses; a clip that cannot be opened leaves the picture black.
//
// No network helpers, scripts or configuration files: ytdl, unsafe
// playlists, scripts, the OSC and mpv's key bindings are off.

#include <QOpenGLWidget>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace korvanel {

class NativeExamplePlayer : public QOpenGLWidget {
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
    bool hasPlayer() const { return m_handle != nullptr; }
    bool isPaused() const;
    void setPaused(bool paused);
    void togglePlayback();
    // One of mpv's properties as text; empty without a handle or for an unknown name.
    QString playerProperty(const char* name) const;
    // The clip could not be opened.
    bool hasFailed() const { return m_failed; }
    // Frames the render API has drawn into the widget.
    int renderedFrames() const { return m_renderedFrames; }

Q_SIGNALS:
    void fileLoaded();
    void loadFailed();
    void frameRendered();

protected:
    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool rendersIntoWidget() const;
    void ensureHandle();
    void ensureRenderContext();
    void freeRenderContext();
    void loadClip();
    // Reads mpv's events and render updates; mpv's callbacks queue it here.
    Q_INVOKABLE void drainEvents();
    Q_INVOKABLE void renderUpdate();

    QUrl m_url;
    double m_volume;
    QString m_videoOutput;
    QString m_audioOutput;
    mpv_handle* m_handle = nullptr;
    mpv_render_context* m_render = nullptr;
    std::unique_ptr<QPointer<NativeExamplePlayer>> m_wakeContext;
    bool m_loaded = false;
    bool m_failed = false;
    int m_renderedFrames = 0;
};

} // namespace korvanel
