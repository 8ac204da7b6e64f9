/*
 * Shows a word's video link as a toggle button, a player that exists just while it is shown, and a
 * button that opens the link outside. The constructor classifies the link once, and that result
 * decides whether the toggle is visible and which kind of player setShowingPlayer creates. The
 * frame owns the player and deletes it on hiding; the view watches it through guarded pointers
 * that turn null by themselves. Volume changes in the settings store are passed on to the player
 * that is alive.
 */
#include "presentation/wordvideo/WordVideoExample.h"

#include "base/SettingsStore.h"
#include "core/LocalAppSettings.h"
#include "model/KorvanelLocalization.h"
#include "presentation/wordvideo/NativeExamplePlayer.h"
#include "presentation/wordvideo/YouTubeExamplePlayer.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QString volumeKey = QStringLiteral("wordVideoVolume");
constexpr int maximumPlayerWidth = 480;
constexpr qreal playerCornerRadius = 10;
constexpr int symbolTextGap = 5;

// Holds the player at 16:9 inside the width it gets, at most 480 wide,
// clipped to a rounded rectangle.
class PlayerFrame : public QWidget {
public:
    explicit PlayerFrame(QWidget* parent = nullptr) : QWidget(parent)
    {
        // Without this flag the layout would not ask heightForWidth, and the frame would not
        // follow its width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMaximumWidth(maximumPlayerWidth);
    }

    // Takes ownership of the player; null just removes the present one. The old player is deleted
    // at once, not later, so this must not be called from inside that player's own event handling.
    void setPlayer(QWidget* player)
    {
        delete m_player;
        m_player = player;
        if (player) {
            // setParent hides a widget, so it has to be shown explicitly afterwards.
            player->setParent(this);
            player->show();
            placePlayer();
        }
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // A width of 320 gives 180; a width of 600 is first cut to 480 and gives 270.
    int heightForWidth(int width) const override { return std::min(width, maximumPlayerWidth) * 9 / 16; }
    QSize sizeHint() const override { return QSize(maximumPlayerWidth, heightForWidth(maximumPlayerWidth)); }
    QSize minimumSizeHint() const override { return QSize(160, 90); }

protected:
    void resizeEvent(QResizeEvent*) override { placePlayer(); }

private:
    void placePlayer()
    {
        // The guarded pointer is null before the first player and after one is deleted, while
        // resize events still arrive.
        if (!m_player)
            return;
        // Fit 16:9 into the frame, centred on the leading edge's line.
        int w = std::min(width(), maximumPlayerWidth);
        // Width leads unless the height is too small. A 320 by 200 frame gives 320 by 180, placed
        // 10 down; a 480 by 180 frame would need 270, so the height becomes 180 and the width 320.
        int h = w * 9 / 16;
        if (h > height()) {
            h = height();
            w = h * 16 / 9;
        }
        m_player->setGeometry(0, (height() - h) / 2, w, h);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, w, h), playerCornerRadius, playerCornerRadius);
        // A mask does not scale with its widget, so it is rebuilt at every placement.
        m_player->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QPointer<QWidget> m_player;
};

} // namespace

WordVideoLinkButton::WordVideoLinkButton(const QString& symbolName, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbolName)
{
    setCursor(Qt::PointingHandCursor);
    setFont(KorvanelStyles::font(KorvanelFont::callout));
    setTitle(title);
    KorvanelFocusRing::attach(this, 4);
}

void WordVideoLinkButton::setTitle(const QString& title)
{
    // The untranslated title is kept, and the button's text is its translation; a language change
    // calls this again with the kept title to translate it anew.
    m_title = title;
    setText(KorvanelLocalization::text(m_title));
    setAccessibleName(text());
    updateGeometry();
    update();
}

QSize WordVideoLinkButton::sizeHint() const
{
    // Must agree with paintEvent, which places the text after the symbol and the gap. The symbol
    // size is rounded up so that a fraction is not cut off: a symbol of 15.2 and a text of 80 give
    // 16 + 5 + 80 + 4 = 105.
    const QFontMetrics metrics(font());
    const qreal symbol = KorvanelSymbol::pixelSizeFor(font().pointSizeF());
    return QSize(int(std::ceil(symbol)) + symbolTextGap + metrics.horizontalAdvance(text()) + 4,
                 std::max(metrics.height(), int(std::ceil(symbol))) + 2);
}

void WordVideoLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Read at each paint rather than stored, so an environment change needs no more than the
    // repaint that changeEvent requests.
    QColor accent = KorvanelEnvironment::of(this).korvanelAccent;
    if (isDown())
        accent.setAlphaF(0.7);
    const qreal symbol = KorvanelSymbol::pixelSizeFor(font().pointSizeF());
    const QRectF symbolRect(0, (height() - symbol) / 2, symbol, symbol);
    KorvanelSymbol::paint(painter, symbolRect, m_symbol, accent, symbol);
    painter.setFont(font());
    painter.setPen(accent);
    const QRectF textRect(symbol + symbolTextGap, 0, width() - symbol - symbolTextGap, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void WordVideoLinkButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setTitle(m_title);
    else if (event->type() == KorvanelEnvironment::changeEventType())
        update();
    QAbstractButton::changeEvent(event);
}

// The reference and the native flag are set before the body runs, because hasPlayer() reads both.
// The buttons and the frame are created without a parent and get this view as theirs through the
// layout.
WordVideoExample::WordVideoExample(const QUrl& url, std::optional<double> endSeconds, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_endSeconds(endSeconds)
    , m_settings(settings)
    , m_reference(YouTubeExampleReference::from(url, endSeconds))
    , m_isNativeVideo(WordVideoLinks::isNativeVideo(url))
    , m_toggle(new WordVideoLinkButton(QStringLiteral("play.rectangle"), QStringLiteral("Видео-пример")))
    , m_open(new WordVideoLinkButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Открыть видео")))
    , m_frame(new PlayerFrame)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    column->addWidget(m_frame);
    column->addWidget(m_open, 0, Qt::AlignLeft);
    m_toggle->setVisible(hasPlayer());
    m_frame->hide();
    m_open->setVisible(WordVideoLinks::mayOpenExternally(m_url));
    // Tooltips may be read as rich text; the conversion keeps characters such as & in the address
    // literal.
    m_open->setToolTip(Qt::convertFromPlainText(m_url.toString()));

    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setShowingPlayer(!m_isShowingPlayer); });
    connect(m_open, &QAbstractButton::clicked, this, [this] { WordVideoLinks::openExternally(m_url); });
    // The view is the context object, so the connection ends with it even though the store lives
    // on.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == volumeKey)
            volumeChanged();
    });
}

double WordVideoExample::volume() const
{
    return LocalAppSettings::real(m_settings, volumeKey);
}

void WordVideoExample::setShowingPlayer(bool showing)
{
    // Repeating the present state does nothing, so a running player is not replaced by a new one.
    if (!hasPlayer() || showing == m_isShowingPlayer)
        return;
    m_isShowingPlayer = showing;
    m_toggle->setTitle(showing ? QStringLiteral("Скрыть видео-пример") : QStringLiteral("Видео-пример"));
    // The member is a plain QWidget pointer because PlayerFrame is local to this file; the
    // constructor puts nothing else there, so the static cast holds.
    auto* frame = static_cast<PlayerFrame*>(m_frame);
    if (!showing) {
        // Deletes the player, which also turns m_scene or m_native null.
        frame->setPlayer(nullptr);
        m_frame->hide();
        return;
    }
    QWidget* player = nullptr;
    // A link that names a scene gets the scene player even if it also counts as native. Otherwise
    // hasPlayer() has ensured that the link is native.
    if (m_reference) {
        m_scene = new YouTubeExamplePlayer(*m_reference, volume());
        player = m_scene;
    } else {
        m_native = new NativeExamplePlayer(m_url, volume());
        player = m_native;
    }
    // The frame comes first: a player shown inside a hidden frame would get no show event yet, and
    // the native player creates its handle in that event.
    m_frame->show();
    frame->setPlayer(player);
}

void WordVideoExample::volumeChanged()
{
    // At most one of the two pointers is set. With the player hidden both are null, and the next
    // player reads the stored volume when it is made.
    const double stored = volume();
    if (m_scene)
        m_scene->setVolume(stored);
    if (m_native)
        m_native->setVolume(stored);
}

} // namespace korvanel
