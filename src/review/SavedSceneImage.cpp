/*
 * Shows one saved picture by one of two routes, chosen from its address. makeImageView sends
 * service media to a web view, which gets its generated page from scenePageFor, and everything
 * else to AsyncSceneImage, which downloads, decodes and paints the picture itself. SavedSceneImage
 * holds the current view in a frame of fixed height; reload() replaces that view, and expand()
 * builds a second, independent one in a sheet. Both go through makeImageView, so the small and the
 * enlarged picture follow the same rules.
 */
#include "review/SavedSceneImage.h"

#include "base/engines/WebViews.h"
#include "client/KorvanelAPIClient.h"
#include "model/KorvanelLocalization.h"
#include "presentation/WordVideoProcess.h"
#include "review/ReviewAccessibility.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QAccessible>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QString mediaPrefix = QStringLiteral("/api/media/");
// Used as the loader's message, as the label shown without web views and as the page's alternative
// text, so a failure reads the same on each route.
const QString failureText = QStringLiteral("Не удалось загрузить изображение");

// Keeps no cookie, sends none.
class DiscardingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QString escapedAttribute(QString text, bool escapeAngles)
{
    // The ampersand has to go first. A quote becomes "&quot;"; replacing ampersands after that
    // would turn it into "&amp;quot;", which displays as the entity's text.
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    if (escapeAngles) {
        text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    }
    return text;
}

// A borderless button of a symbol and a title in the accent colour.
QToolButton* plainButton(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(KorvanelLocalization::text(title));
    button->setAccessibleName(button->text());
    const KorvanelEnvironment& environment = KorvanelEnvironment::of(parent);
    button->setIcon(KorvanelSymbol::icon(symbol, environment.korvanelAccent, KorvanelSymbol::pixelSizeFor(13)));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    KorvanelFocusRing::attach(button, 6);
    return button;
}

// The image area: a rectangle with corners of radius 10.
QPainterPath roundedArea(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, SavedSceneImage::cornerRadius, SavedSceneImage::cornerRadius);
    return path;
}

} // namespace

// The explicit test for an empty host keeps two addresses without hosts from counting as equal.
// Ports are compared with 443 as the default, so "https" with and without ":443" match.
bool SceneImagePage::isServiceMedia(const QUrl& url, const QUrl& serviceBase)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.host() == serviceBase.host()
        && url.port(443) == serviceBase.port(443) && url.path().startsWith(mediaPrefix, Qt::CaseSensitive);
}

bool SceneImagePage::isServiceMedia(const QUrl& url)
{
    return isServiceMedia(url, KorvanelAPIClient::baseUrl());
}

// The result is placed in the page's img-src rule. Every trailing slash is removed, not just one,
// while a path in the base address would stay.
QString SceneImagePage::serviceOrigin(const QUrl& serviceBase)
{
    QString origin = serviceBase.toString(QUrl::FullyEncoded);
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

// The policy stands before the style and the image because a policy in a meta element governs only
// what follows it. It forbids everything by default and then admits images from the service and
// the inline style block, without which the page would lose its centring and scaling. The address
// keeps "<" and ">" unescaped, as full URL encoding has already turned them into percent codes.
QString SceneImagePage::html(const QUrl& url, const QString& serviceOrigin, const QString& altText)
{
    return QStringLiteral("<!doctype html>"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src ")
        + serviceOrigin
        + QStringLiteral("; style-src 'unsafe-inline'\">\n"
                         "<style>html,body{margin:0;width:100%;height:100%;background:transparent}"
                         "body{display:flex;align-items:center;justify-content:center}"
                         "img{max-width:100%;max-height:100%;object-fit:contain;color:#888;font:14px system-ui}</style>\n"
                         "<img src=\"")
        + escapedAttribute(url.toString(QUrl::FullyEncoded), false) + QStringLiteral("\" alt=\"")
        + escapedAttribute(altText, true) + QStringLiteral("\">");
}

namespace {

// The page of a service media address, or nothing for any other address.
std::optional<std::pair<QString, QUrl>> scenePageFor(const QUrl& url)
{
    // The web view receives this function as its source of pages, so the address is tested here
    // again and not just where the view was chosen.
    if (!SceneImagePage::isServiceMedia(url))
        return std::nullopt;
    const QUrl base = KorvanelAPIClient::baseUrl();
    return std::pair{SceneImagePage::html(url, SceneImagePage::serviceOrigin(base), KorvanelLocalization::text(failureText)),
                     base};
}

} // namespace

// The download starts in the constructor, so a caller interested in the outcome connects to
// finished() right after construction or reads state(). The network manager is a child of this
// widget and is shared with no other view.
AsyncSceneImage::AsyncSceneImage(const QUrl& url, QWidget* parent)
    : QWidget(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_progress(new QProgressBar(this))
    , m_message(new KorvanelLabel(InterfaceText::key(failureText), this))
{
    m_network->setCookieJar(new DiscardingCookieJar(m_network));
    // Redirects are followed unless they lead from https down to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextStyle(KorvanelTextStyle::secondary);
    m_message->hide();
    // An empty range makes the bar a busy indicator, as the size of the download may not be known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(60, 6);
    layout->addStretch(1);
    layout->addWidget(m_progress, 0, Qt::AlignCenter);
    layout->addWidget(m_message);
    layout->addStretch(1);

    QNetworkRequest request(url);
    // Nothing of the service client's: no token, no cookies, no cache.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A transfer that stalls for 30 seconds is aborted and ends in arrived() with an error, so the
    // busy bar cannot stay for ever.
    request.setTransferTimeout(30000);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 when the server does not announce a size, so the bytes received are
        // checked too. A larger announced size stops the transfer early. Aborting finishes the
        // reply with an error, which leads to the failure text.
        if (received > maximumBytes || total > maximumBytes)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &AsyncSceneImage::arrived);
}

AsyncSceneImage::~AsyncSceneImage()
{
    if (m_reply) {
        // Disconnecting comes first because abort() makes the reply emit finished(), which would
        // otherwise call arrived() on a widget being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// Runs once for success, network error, timeout and abort alike. Every failure is reduced to a
// null image, and the state follows from that alone.
void AsyncSceneImage::arrived()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // The reply is still emitting the signal that led here, so it must not be deleted directly.
    reply->deleteLater();
    m_reply = nullptr;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError)
        bytes = reply->readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture's metadata, so a rotated photo appears
    // upright.
    reader.setAutoTransform(true);
    // The size is tested once more on the complete data. Bytes that are no readable picture also
    // give a null image and so count as failed.
    m_image = bytes.isEmpty() || bytes.size() > maximumBytes ? QImage() : reader.read();
    m_state = m_image.isNull() ? State::failed : State::loaded;
    m_progress->hide();
    m_message->setVisible(m_state == State::failed);
    update();
    // Emitted last, so a receiver finds the state, the image and the message already up to date.
    Q_EMIT finished();
}

void AsyncSceneImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // The cached pixmap is valid for one widget size and one pixel ratio; a resize or a move to a
    // screen with another ratio draws it anew from the full image, so quality does not degrade
    // with repeated scaling.
    if (m_shown.isNull() || m_shown.deviceIndependentSize() != QSizeF(size()) || m_shown.devicePixelRatio() != ratio) {
        // Drawn once per size: scaled to fit, centred, inside the area's rounded corners.
        QImage shown(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(ratio);
        shown.fill(Qt::transparent);
        QPainter canvas(&shown);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        // The filled shape serves as a mask. With SourceIn the picture takes over the shape's
        // alpha, which gives it smooth rounded corners.
        canvas.fillPath(roundedArea(QRectF(rect())), Qt::black);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QSizeF fitted = m_image.size();
        // Scales up as well as down. A 1920x1080 picture in a 600x260 area becomes about 462x260
        // and starts about 69 from the left and 0 from the top.
        fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
        canvas.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_image);
        canvas.end();
        m_shown = QPixmap::fromImage(std::move(shown));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_shown);
}

// The returned widget belongs to the parent, but the caller has to put it into a layout. Its type
// varies, so callers treat it as a plain QWidget.
QWidget* SavedSceneImage::makeImageView(const QUrl& url, QWidget* parent)
{
    if (SceneImagePage::isServiceMedia(url)) {
        // Chromium refuses to start its sandbox as root.
        if (const WebViews* web = WordVideoProcess::webViews()) {
            QWidget* view = web->makeSceneImageView(scenePageFor, cornerRadius, parent);
            // Read as one picture, not through the engine's own accessible
            // (the engine is built without type information, which the walks
            // of the accessibility tree cannot check). An accessible the
            // engine's factory made while the view was being built is
            // dropped, so that the next question is answered by ours.
            installReviewAccessibility();
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
            // The address is handed over only now, after the accessible made during construction
            // has been dropped.
            web->showSceneImage(view, url);
            return view;
        }
        // Without web views a service address gets the failure text; it does not fall back to the
        // plain loader.
        auto* failed = new KorvanelLabel(InterfaceText::key(failureText), parent);
        failed->setAlignment(Qt::AlignCenter);
        failed->setTextStyle(KorvanelTextStyle::secondary);
        return failed;
    }
    return new AsyncSceneImage(url, parent);
}

SavedSceneImage::SavedSceneImage(QUrl url, QWidget* parent) : QWidget(parent), m_url(std::move(url)), m_frame(new QWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The height is fixed on the frame and not on the view, so the buttons below stay in place
    // while reload() swaps views.
    m_frame->setFixedHeight(imageHeight);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QToolButton* expandButton =
        plainButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Развернуть"), this);
    expandButton->setObjectName(QStringLiteral("expandSceneImage"));
    connect(expandButton, &QToolButton::clicked, this, &SavedSceneImage::expand);
    buttons->addWidget(expandButton);
    QToolButton* reloadButton = plainButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Обновить"), this);
    reloadButton->setObjectName(QStringLiteral("reloadSceneImage"));
    connect(reloadButton, &QToolButton::clicked, this, &SavedSceneImage::reload);
    buttons->addWidget(reloadButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Comes last because reload() puts the view into the frame's layout, which has to exist by
    // then.
    reload();
}

// Also makes the first view, when the pointer is still null and deleting it does nothing. Deleting
// an old view removes it from the layout, and an unfinished download is aborted by its destructor.
// An open sheet has its own view and is not touched.
void SavedSceneImage::reload()
{
    // A new view: a new web view (or loader) with nothing loaded yet.
    delete m_imageView;
    m_imageView = makeImageView(m_url, m_frame);
    m_frame->layout()->addWidget(m_imageView);
}

// One sheet at a time: while m_expanded points to a living sheet, further clicks do nothing. It is
// a guarded pointer, so it turns null by itself once the sheet is deleted.
void SavedSceneImage::expand()
{
    if (m_expanded)
        return;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QWidget* image = makeImageView(m_url, content);
    image->setObjectName(QStringLiteral("expandedSceneImage"));
    image->setMinimumSize(600, 520);
    column->addWidget(image, 1);
    auto* close = new LookupHeaderButton(InterfaceText::key(QStringLiteral("Закрыть")), std::nullopt, 120, 36, content);
    close->setObjectName(QStringLiteral("closeExpandedSceneImage"));
    column->addWidget(close, 0, Qt::AlignHCenter);
    auto* sheet = new KorvanelSheet(content);
    // The width of 640 is the image's minimum of 600 plus the two side margins of 20.
    sheet->setMinimumSize(640, 600);
    m_expanded = sheet;
    connect(close, &QAbstractButton::clicked, sheet, &KorvanelSheet::dismiss);
    sheet->setEscapeAction([sheet] { sheet->dismiss(); });
    // Deletion on dismissal is what clears m_expanded and lets the image be expanded again. Both
    // the button and Escape dismiss the sheet, so they end here alike.
    connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    QWidget* surface = this;
    // Climbs to the nearest enclosing sheet, or to the topmost widget if there is none, so an
    // image that already sits in a sheet is enlarged over that sheet and not over the window
    // behind it.
    while (surface->parentWidget() && !qobject_cast<KorvanelSheet*>(surface))
        surface = surface->parentWidget();
    sheet->present(surface);
}

} // namespace korvanel
