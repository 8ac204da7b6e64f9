#pragma once
// The screenshot saved with a mined card. An image of the service's own
// media store is shown in a locked-down web view that loads one generated
// page (no script, an off-the-record profile, no navigation but that page,
// no context menu, a content security policy that lets in images of the
// service origin only); any other address is fetched without token or
// cookies by a network manager of its own and drawn scaled to fit; both
// keep to the image area's rounded corners. Under
// the image, "Развернуть" opens it enlarged in a sheet and "Обновить"
// builds a new image view, which loads it again.

#include "presentation/web/SceneImageWebView.h"
#include "ui/KorvanelSheet.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

namespace korvanel {

class KorvanelLabel;

class SceneImagePage {
public:
    SceneImagePage() = delete;

    // https (exactly), the host and port of `serviceBase`, and a path that
    // begins with "/api/media/" (letter case counts).
    static bool isServiceMedia(const QUrl& url, const QUrl& serviceBase);
    static bool isServiceMedia(const QUrl& url);
    // The base URL's text without a trailing "/".
    static QString serviceOrigin(const QUrl& serviceBase);
    // The page that shows `url` centred and scaled to fit, `altText` in grey
    // when it cannot be loaded. "&" and '"' are escaped in the address, and
    // also "<" and ">" in the alternative text.
    static QString html(const QUrl& url, const QString& serviceOrigin, const QString& altText);
};

// Any other address: fetched without the token or cookies, drawn resizable
// and scaled to fit; a progress text while it loads, the failure text when
// it cannot.
class AsyncSceneImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    explicit AsyncSceneImage(const QUrl& url, QWidget* parent = nullptr);
    ~AsyncSceneImage() override;

    State state() const { return m_state; }
    const QImage& image() const { return m_image; }

    static constexpr qint64 maximumBytes = 32 * 1024 * 1024;

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void arrived();

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    State m_state = State::loading;
    QImage m_image;
    QPixmap m_shown; // the image as drawn at the current size
    QProgressBar* m_progress;
    KorvanelLabel* m_message;
};

class SavedSceneImage : public QWidget {
    Q_OBJECT
public:
    explicit SavedSceneImage(QUrl url, QWidget* parent = nullptr);

    const QUrl& url() const { return m_url; }
    // The image view now shown: a SceneImageWebView, an AsyncSceneImage, or
    // the failure text when the web views do not open.
    QWidget* imageView() const { return m_imageView; }
    bool isExpanded() const { return m_expanded != nullptr; }
    KorvanelSheet* expandedSheet() const { return m_expanded; }

    void reload();
    void expand();

    // An image view for `url`, chosen by the service media test.
    static QWidget* makeImageView(const QUrl& url, QWidget* parent);

    static constexpr int imageHeight = 260;
    // The image area's corners, in both image views.
    static constexpr qreal cornerRadius = 10;

private:
    QUrl m_url;
    QWidget* m_frame;
    QWidget* m_imageView = nullptr;
    QPointer<KorvanelSheet> m_expanded;
};

} // namespace korvanel
