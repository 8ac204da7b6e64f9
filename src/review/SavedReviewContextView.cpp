#include "review/SavedReviewContextView.h"

#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "presentation/FuriganaText.h"
#include "review/ReviewQuotedBlock.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace korvanel {

// The source title as a link that opens its https address in the browser
// (assistive technology reads it as a link, by its class).
class SavedContextLink : public KorvanelLabel {
    Q_OBJECT
public:
    SavedContextLink(const QString& title, QUrl url, QWidget* parent)
        : KorvanelLabel(InterfaceText::verbatim(title), parent)
        , m_url(std::move(url))
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(Qt::convertFromPlainText(m_url.toDisplayString()));
        setAccessibleName(title);
        setAccessibleDescription(m_url.toDisplayString());
        setTextColor(KorvanelEnvironment::of(parent).korvanelAccent);
        // A link like any other control: Tab reaches it, Space or Return opens it.
        setFocusPolicy(Qt::StrongFocus);
        KorvanelFocusRing::attach(this, 2);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == KorvanelEnvironment::changeEventType())
            setTextColor(KorvanelEnvironment::of(this).korvanelAccent);
        return KorvanelLabel::event(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QDesktopServices::openUrl(m_url);
        KorvanelLabel::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            QDesktopServices::openUrl(m_url);
            event->accept();
            return;
        }
        KorvanelLabel::keyPressEvent(event);
    }

private:
    QUrl m_url;
};

namespace {

const QString mediaPrefix = QStringLiteral("/api/media/");

bool hasDotSegmentOrEncodedSlash(const QUrl& url)
{
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (encoded.contains(QStringLiteral("%2f"), Qt::CaseInsensitive)
        || encoded.contains(QStringLiteral("%5c"), Qt::CaseInsensitive) || encoded.contains(QLatin1Char('\\')))
        return true;
    const QStringList segments = encoded.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QStringLiteral(".") || decoded == QStringLiteral(".."))
            return true;
    }
    return false;
}

} // namespace

std::optional<QUrl> SavedReviewContextView::sourceURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> SavedReviewContextView::mediaURL(const std::optional<QString>& text, const QUrl& serviceBase)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString address = *text;
    if (address.startsWith(QLatin1Char('/'))) {
        QString origin = QStringLiteral("https://") + serviceBase.host();
        if (serviceBase.port() != -1)
            origin += QLatin1Char(':') + QString::number(serviceBase.port());
        address = origin + address;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.host() != serviceBase.host() || url.port(443) != serviceBase.port(443))
        return std::nullopt;
    // A prefix test alone would pass "/api/media/../v1/me".
    if (hasDotSegmentOrEncodedSlash(url))
        return std::nullopt;
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path();
    if (!path.startsWith(mediaPrefix) || path.size() == mediaPrefix.size())
        return std::nullopt;
    return url;
}

std::optional<QUrl> SavedReviewContextView::mediaURL(const std::optional<QString>& text)
{
    return mediaURL(text, KorvanelAPIClient::baseUrl());
}

SavedReviewContextView::SavedReviewContextView(KorvanelModel& model, SettingsStore& settings,
                                               std::optional<MiningContext> context, std::optional<MiningVideoContext> video,
                                               QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!context && !video) {
        setVisible(false);
        return;
    }
    auto* block = new ReviewQuotedBlock(8, this);
    block->setObjectName(QStringLiteral("savedContextBlock"));
    outer->addWidget(block);
    QVBoxLayout* column = block->column();

    if (context && context->sourceTitle && !context->sourceTitle->isEmpty()) {
        const QFont font = KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold);
        if (const std::optional<QUrl> url = sourceURL(context->sourceUrl)) {
            auto* link = new SavedContextLink(*context->sourceTitle, *url, block);
            link->setObjectName(QStringLiteral("sourceLink"));
            link->setFont(font);
            column->addWidget(link);
        } else {
            auto* title = new KorvanelLabel(InterfaceText::verbatim(*context->sourceTitle), block);
            title->setObjectName(QStringLiteral("sourceTitle"));
            title->setFont(font);
            title->setTextStyle(KorvanelTextStyle::secondary);
            column->addWidget(title);
        }
    }
    if (context && !context->snippet.isEmpty()) {
        auto* snippet = new FuriganaText(settings, context->snippet, block);
        snippet->setObjectName(QStringLiteral("snippet"));
        snippet->setFont(KorvanelStyles::font(KorvanelFont::body));
        snippet->setSelectable(true);
        column->addWidget(snippet);
    }
    // The scene image (`SavedSceneImage`) is not shown here yet: its web
    // view takes the window's keyboard focus away on the review screen.
    if (context)
        m_audioURL = mediaURL(context->audio);
    if (m_audioURL) {
        auto* audio =
            new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Аудио из контекста")), std::nullopt, 30, block);
        audio->setObjectName(QStringLiteral("contextAudioButton"));
        audio->setSymbolName(QStringLiteral("speaker.wave.2.fill"));
        const QUrl url = *m_audioURL;
        connect(audio, &QAbstractButton::clicked, this, [this, url] {
            QCoro::Task<void> play = m_model.playSceneAudio(url);
            Q_UNUSED(play);
        });
        column->addWidget(audio, 0, Qt::AlignLeading);
    }
    if (video && video->subtitle && !video->subtitle->isEmpty()) {
        auto* subtitle = new FuriganaText(settings, *video->subtitle, block);
        subtitle->setObjectName(QStringLiteral("videoSubtitle"));
        subtitle->setFont(KorvanelStyles::font(KorvanelFont::body));
        subtitle->setSelectable(true);
        column->addWidget(subtitle);
    }
    // The video example player comes with the dictionary screen's video view.
}

} // namespace korvanel

#include "SavedReviewContextView.moc"
