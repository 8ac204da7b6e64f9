/*
 * Turns the addresses and texts saved with a mined card into a stack of widgets that is reused
 * from card to card. setContext drives everything: it filters the audio and image addresses
 * through mediaURL, then asks part() for each widget it has content for and hides the others
 * through hidePart. Widgets are made on first need and kept in m_parts, indexed by the enum whose
 * order is also the order on screen. The two stored addresses have to be set before part() runs,
 * because the image widget is built from one and the audio button reads the other when clicked.
 */
#include "review/SavedReviewContextView.h"

#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "presentation/FuriganaText.h"
#include "review/ReviewQuotedBlock.h"
#include "review/SavedSceneImage.h"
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
    explicit SavedContextLink(QWidget* parent) : KorvanelLabel(InterfaceText::verbatim(QString()), parent)
    {
        setCursor(Qt::PointingHandCursor);
        setTextColor(KorvanelEnvironment::of(parent).korvanelAccent);
        // A link like any other control: Tab reaches it, Space or Return opens it.
        setFocusPolicy(Qt::StrongFocus);
        KorvanelFocusRing::attach(this, 2);
    }

    // Called again for each titled card with an accepted address, so it replaces everything
    // derived from the address at once: click target, tooltip and accessible texts.
    void setLink(const QString& title, const QUrl& url)
    {
        m_url = url;
        setInterfaceText(InterfaceText::verbatim(title));
        // A tooltip guesses whether its text is rich text; converting it first makes characters
        // such as "&" or "<" in an address appear literally.
        setToolTip(Qt::convertFromPlainText(m_url.toDisplayString()));
        setAccessibleName(title);
        setAccessibleDescription(m_url.toDisplayString());
    }

protected:
    bool event(QEvent* event) override
    {
        // The accent colour was copied in the constructor, so it has to be read again when the
        // environment changes. The event still goes on to the base class.
        if (event->type() == KorvanelEnvironment::changeEventType())
            setTextColor(KorvanelEnvironment::of(this).korvanelAccent);
        return KorvanelLabel::event(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the label, so dragging off before letting go cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QDesktopServices::openUrl(m_url);
        KorvanelLabel::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // With a modifier held, the key is left to the base class, so shortcuts built on these
        // keys do not open the browser.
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

// Splits the encoded path at real slashes and decodes each segment by itself, so "%2e%2e" is
// recognised as "..". Encoded slashes and backslashes are refused beforehand, since decoding them
// later could create separators this split never saw.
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

// The host test matters because a string such as "https:page" has the right scheme but names no
// host. A refused address is not lost entirely: setContext then shows the title as plain text.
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
    // A missing port counts as 443, so an address that spells out ":443" matches a base without a
    // port.
    if (url.host() != serviceBase.host() || url.port(443) != serviceBase.port(443))
        return std::nullopt;
    // A prefix test alone would pass "/api/media/../v1/me".
    if (hasDotSegmentOrEncodedSlash(url))
        return std::nullopt;
    // The normalised path is used for this test only; the address is returned as it was parsed.
    // The bare prefix with nothing after it is refused too, as it names no file.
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
    , m_settings(settings)
{
    // The layout must exist before setContext, which adds the quoted block to it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setContext(context, video);
}

void SavedReviewContextView::setContext(const std::optional<MiningContext>& context,
                                        const std::optional<MiningVideoContext>& video)
{
    // Both addresses are replaced before the early return, so a view hidden for an empty card does
    // not keep the previous card's image or audio.
    m_audioURL = context ? mediaURL(context->audio) : std::nullopt;
    m_imageURL = context ? mediaURL(context->image) : std::nullopt;
    if (!context && !video) {
        setVisible(false);
        return;
    }
    if (!m_block) {
        m_block = new ReviewQuotedBlock(8, this);
        m_block->setObjectName(QStringLiteral("savedContextBlock"));
        layout()->addWidget(m_block);
    }

    const bool titled = context && context->sourceTitle && !context->sourceTitle->isEmpty();
    // The link and the plain title exclude each other: an accepted address fills the link, any
    // other titled context fills the label, and an untitled one hides both.
    const std::optional<QUrl> url = titled ? sourceURL(context->sourceUrl) : std::nullopt;
    if (url) {
        // The casts in this method rely on part() making exactly this type for this enum value;
        // change both together.
        auto* link = static_cast<SavedContextLink*>(part(linkPart));
        link->setLink(*context->sourceTitle, *url);
        link->show();
    } else {
        hidePart(linkPart);
    }
    if (titled && !url) {
        auto* title = static_cast<KorvanelLabel*>(part(titlePart));
        title->setInterfaceText(InterfaceText::verbatim(*context->sourceTitle));
        title->show();
    } else {
        hidePart(titlePart);
    }
    if (context && !context->snippet.isEmpty()) {
        auto* snippet = static_cast<FuriganaText*>(part(snippetPart));
        if (!snippet->selectedText().isEmpty()) { // what was selected in another card's snippet goes with it
            snippet->setSelectable(false);
            snippet->setSelectable(true);
        }
        snippet->setValue(context->snippet);
        snippet->show();
    } else {
        hidePart(snippetPart);
    }
    if (m_imageURL) {
        // An image of another address is a new image view; the same address keeps the one shown.
        auto* image = static_cast<SavedSceneImage*>(m_parts.at(imagePart));
        if (image && image->url() != *m_imageURL) {
            // Deleting the widget also takes it out of the block's layout. The slot must be
            // cleared with it, or part() would return the dangling pointer.
            delete image;
            m_parts.at(imagePart) = nullptr;
        }
        part(imagePart)->show();
    } else {
        hidePart(imagePart);
    }
    if (m_audioURL)
        part(audioPart)->show();
    else
        hidePart(audioPart);
    // The subtitle comes from the video alone, so it can appear for a card without a mining
    // context.
    if (video && video->subtitle && !video->subtitle->isEmpty()) {
        auto* subtitle = static_cast<FuriganaText*>(part(subtitlePart));
        subtitle->setValue(*video->subtitle);
        subtitle->show();
    } else {
        hidePart(subtitlePart);
    }
    // The video example player comes with the dictionary screen's video view.
    setVisible(true);
}

// Needs m_block to exist, since new widgets are its children. An existing widget is returned as it
// is, possibly hidden and with the last card's content, so the caller fills and shows it.
QWidget* SavedReviewContextView::part(Part which)
{
    if (QWidget* made = m_parts.at(which))
        return made;
    QWidget* made = nullptr;
    Qt::Alignment alignment;
    switch (which) {
    case linkPart: {
        auto* link = new SavedContextLink(m_block);
        link->setObjectName(QStringLiteral("sourceLink"));
        link->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
        made = link;
        break;
    }
    case titlePart: {
        auto* title = new KorvanelLabel(InterfaceText::verbatim(QString()), m_block);
        title->setObjectName(QStringLiteral("sourceTitle"));
        title->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
        title->setTextStyle(KorvanelTextStyle::secondary);
        made = title;
        break;
    }
    case snippetPart:
    case subtitlePart: {
        auto* text = new FuriganaText(m_settings, QString(), m_block);
        text->setObjectName(which == snippetPart ? QStringLiteral("snippet") : QStringLiteral("videoSubtitle"));
        text->setFont(KorvanelStyles::font(KorvanelFont::body));
        text->setSelectable(true);
        made = text;
        break;
    }
    case imagePart: {
        auto* image = new SavedSceneImage(m_imageURL.value_or(QUrl()), m_block);
        image->setObjectName(QStringLiteral("sceneImage"));
        made = image;
        break;
    }
    case audioPart: {
        auto* audio =
            new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Аудио из контекста")), std::nullopt, 30, m_block);
        audio->setObjectName(QStringLiteral("contextAudioButton"));
        audio->setSymbolName(QStringLiteral("speaker.wave.2.fill"));
        // Reads m_audioURL at click time instead of capturing the address, so the one button
        // follows every later setContext.
        connect(audio, &QAbstractButton::clicked, this, [this] {
            if (!m_audioURL)
                return;
            // The task object is dropped at once; a QCoro coroutine keeps running without it, and
            // nothing here waits for playback to end.
            QCoro::Task<void> play = m_model.playSceneAudio(*m_audioURL);
            Q_UNUSED(play);
        });
        made = audio;
        alignment = Qt::AlignLeading;
        break;
    }
    case partCount: break;
    }
    // In the block's order, after the parts before it that exist.
    int index = 0;
    // Hidden parts count as well, because they keep their place in the layout. If the snippet and
    // the audio button exist and the image is new, the count is 0 + 0 + 1, so the image goes in at
    // 1, between them.
    for (int earlier = 0; earlier < which; ++earlier)
        index += m_parts.at(earlier) ? 1 : 0;
    m_block->column()->insertWidget(index, made, 0, alignment);
    m_parts.at(which) = made;
    return made;
}

// Never creates a widget, so content that no card has had costs nothing.
void SavedReviewContextView::hidePart(Part which)
{
    if (QWidget* made = m_parts.at(which))
        made->hide();
}

} // namespace korvanel

#include "SavedReviewContextView.moc"
