#pragma once
// Draws the picture of one `MpvSession` through mpv's OpenGL render API. It
// is a QOpenGLWidget, not a native window, so sibling widgets paint above
// it. The render context is made once the widget has a GL context and a
// session that draws through the render API, and freed when either goes
// (the session's handle may end before the widget). Subclasses paint over
// the picture in `paintOverPicture`.

#include <QOpenGLWidget>
#include <QPointer>

#include <memory>

struct mpv_render_context;

namespace korvanel {

class MpvSession;

class MpvRenderWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit MpvRenderWidget(QWidget* parent = nullptr);
    ~MpvRenderWidget() override;

    // The session whose picture is drawn; none draws black.
    void setSession(MpvSession* session);
    MpvSession* session() const;
    bool hasRenderContext() const { return m_render != nullptr; }
    // Frames the render API has drawn into the widget.
    int renderedFrames() const { return m_renderedFrames; }

Q_SIGNALS:
    // A render context exists now: a file may be loaded with a picture.
    void renderContextReady();
    void renderContextFailed();
    void frameRendered();

protected:
    // Whether the session's picture is drawn now (for example only once a
    // file has loaded).
    virtual bool drawsPicture() const { return true; }
    virtual void paintOverPicture(QPainter&) {}

    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureRenderContext();
    void freeRenderContext();
    Q_INVOKABLE void renderUpdate();

    QPointer<MpvSession> m_session;
    mpv_render_context* m_render = nullptr;
    std::unique_ptr<QPointer<MpvRenderWidget>> m_updateContext;
    int m_renderedFrames = 0;
};

} // namespace korvanel
