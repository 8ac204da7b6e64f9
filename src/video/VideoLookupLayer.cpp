/*
 * Shows the lookup card for the hovered subtitle word over the picture and keeps it in place
 * there. The state's hover signals, a resize of the canvas and a new subtitle frame all lead to
 * refresh(), which picks the card, the loading view or nothing, asks VideoOverlayLayout::cardFrame
 * for a place and moves the layer onto it. Both children fill the layer, and at most one of them
 * is on show. The layer does not change the hover state itself: the close button and the pointer's
 * coming and going are sent on as signals for the owner to act on.
 */
#include "video/VideoLookupLayer.h"

#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "presentation/LookupResultCard.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelStyles.h"
#include "ui/SymbolButton.h"
#include "video/VideoOverlayLayout.h"
#include "video/VideoScreenState.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace korvanel {

namespace {

constexpr QSizeF cardSize(440, 440);
constexpr QSizeF loadingSize(440, 64);
constexpr double cornerRadius = 14;

// The loading card: a small turning indicator on the window's background.
class LookupLoadingView : public QWidget {
public:
    explicit LookupLoadingView(QWidget* parent) : QWidget(parent)
    {
        m_turn.setInterval(80);
        // Each tick moves the pattern on by one dot, so a full turn of eight takes 640 ms.
        connect(&m_turn, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 8;
            update();
        });
    }

protected:
    // The timer runs only between show and hide, so a hidden indicator causes no repaints.
    void showEvent(QShowEvent*) override { m_turn.start(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VideoOverlayLayout::fillRounded(painter, QRectF(rect()), cornerRadius, environment.systemColors.color(QPalette::Window));
        const QPointF centre = QRectF(rect()).center();
        QColor dot = environment.systemColors.color(QPalette::WindowText);
        for (int i = 0; i < 8; ++i) {
            const double angle = (i * 45.0) * M_PI / 180.0;
            // The dot just behind m_step is the brightest and the one at m_step the faintest. At
            // step 3, dot 2 gives 7/7 and alpha 1.0, dot 1 gives 6/7 and about 0.89, and dot 3
            // gives 0 and 0.2. Adding 8 keeps the remainder from going negative.
            dot.setAlphaF(0.2 + 0.8 * (((i - m_step) + 8) % 8) / 7.0);
            painter.setBrush(dot);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(centre + QPointF(std::cos(angle) * 7, std::sin(angle) * 7), 1.6, 1.6);
        }
    }

private:
    QTimer m_turn;
    int m_step = 0;
};

} // namespace

VideoLookupOverlayCard::VideoLookupOverlayCard(KorvanelModel& model, SettingsStore& settings, const LookupHit& hit,
                                               QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_close(new SymbolButton(QStringLiteral("xmark"), InterfaceText::key(QStringLiteral("Закрыть карточку"))))
    , m_scroll(new QScrollArea)
    , m_card(new LookupResultCard(model, settings, hit, LookupResultCard::Options{false, true, true}))
{
    auto* column = new QVBoxLayout(this);
    // Clear of the rounded corners at the bottom, where the scroll bar ends.
    column->setContentsMargins(0, 0, 2, 8);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(40);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 8, 10, 8);
    row->addStretch(1);
    // The member is typed QAbstractButton; the cast holds because the initialiser list makes a
    // SymbolButton.
    static_cast<SymbolButton*>(m_close)->setTint(SymbolButton::Tint::secondary);
    row->addWidget(m_close);
    column->addWidget(header);
    auto* content = new QWidget;
    auto* padding = new QVBoxLayout(content);
    padding->setContentsMargins(10, 0, 10, 10);
    padding->addWidget(m_card);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll area, viewport and content all stay unpainted so that the rounded fill from
    // paintEvent() shows through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    m_card->setGrammarResults(m_model.grammarResults());
    connect(m_close, &QAbstractButton::clicked, this, &VideoLookupOverlayCard::closeRequested);
    retranslate();
}

// The grammar results are handed over even for an equal hit, but the hit itself only when it
// differs: the layer calls this on every refresh, a mere move included, and the card should not be
// filled again for that.
void VideoLookupOverlayCard::setHit(const LookupHit& hit)
{
    m_card->setGrammarResults(m_model.grammarResults());
    if (!(hit == m_card->hit()))
        m_card->setHit(hit);
}

void VideoLookupOverlayCard::retranslate()
{
    m_close->setToolTip(KorvanelLocalization::text(QStringLiteral("Закрыть карточку")));
}

void VideoLookupOverlayCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void VideoLookupOverlayCard::paintEvent(QPaintEvent*)
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The canvas under the accent at 0.12, as one colour.
    const QColor canvas = KorvanelCanvasStyle{}.resolve(environment);
    const QColor accent = environment.korvanelAccent;
    // Blends one channel. With 200 under and 100 over, 176 + 12 gives 188.
    const auto mix = [](double under, double over) { return int(std::lround(under * 0.88 + over * 0.12)); };
    const QColor fill(mix(canvas.red(), accent.red()), mix(canvas.green(), accent.green()), mix(canvas.blue(), accent.blue()),
                      canvas.alpha());
    VideoOverlayLayout::fillRounded(painter, QRectF(rect()), cornerRadius, fill);
}

VideoLookupLayer::VideoLookupLayer(VideoScreenState& state, KorvanelModel& model, SettingsStore& settings, QWidget* canvas)
    : QWidget(canvas)
    , m_state(state)
    , m_model(model)
    , m_settings(settings)
    , m_canvas(canvas)
    , m_loading(new LookupLoadingView(this))
{
    m_loading->hide();
    // A resize of the canvas does not resize this layer, so the canvas's own events are watched to
    // place the card again.
    if (m_canvas)
        m_canvas->installEventFilter(this);
    connect(&m_state, &VideoScreenState::hoveredHitChanged, this, &VideoLookupLayer::refresh);
    connect(&m_state, &VideoScreenState::hoveredWordChanged, this, &VideoLookupLayer::refresh);
    connect(&m_state, &VideoScreenState::hoveredWordFrameChanged, this, &VideoLookupLayer::refresh);
    connect(&m_state, &VideoScreenState::miningDraftChanged, this, &VideoLookupLayer::refreshDraft);
    hide();
    refresh();
}

VideoLookupLayer::~VideoLookupLayer() = default;

void VideoLookupLayer::setSubtitleFrame(const std::optional<QRectF>& frame)
{
    if (frame == m_subtitleFrame)
        return;
    m_subtitleFrame = frame;
    refresh();
}

std::optional<QRectF> VideoLookupLayer::cardFrame() const
{
    if (m_shown == Shown::nothing)
        return std::nullopt;
    // geometry() is in the parent's coordinates, which are the picture area's.
    return QRectF(geometry());
}

void VideoLookupLayer::refreshDraft()
{
    // Without a card the draft is not lost: it stays in the state, and refresh() calls this again
    // once it has made the card.
    if (m_card)
        m_card->card()->setMiningDraft(m_state.miningDraft());
}

void VideoLookupLayer::refresh()
{
    const std::optional<LookupHit>& hit = m_state.hoveredHit();
    // A hit wins over loading, so the card appears as soon as one is set.
    Shown wanted = hit ? Shown::card : m_state.isLoading() ? Shown::loading : Shown::nothing;
    std::optional<QRectF> frame;
    if (wanted != Shown::nothing && m_canvas) {
        frame = VideoOverlayLayout::cardFrame(m_canvas->size(), m_subtitleFrame, m_state.hoveredWordFrame(),
                                              wanted == Shown::card ? cardSize : loadingSize);
    }
    // cardFrame may find no place. The layer then counts as showing nothing, and past the return
    // below the frame can be dereferenced.
    if (!frame)
        wanted = Shown::nothing;
    m_shown = wanted;
    if (wanted == Shown::nothing) {
        hide();
        return;
    }
    if (wanted == Shown::card) {
        if (!m_card) {
            m_card = new VideoLookupOverlayCard(m_model, m_settings, *hit, this);
            connect(m_card, &VideoLookupOverlayCard::closeRequested, this, &VideoLookupLayer::closeRequested);
            // The draft may have been set before this card existed, when miningDraftChanged had no
            // card to reach.
            refreshDraft();
        } else {
            m_card->setHit(*hit);
        }
        m_loading->hide();
        m_card->show();
    } else {
        if (m_card)
            m_card->hide();
        m_loading->show();
    }
    const QRect placed(int(std::lround(frame->x())), int(std::lround(frame->y())), int(std::lround(frame->width())),
                       int(std::lround(frame->height())));
    setGeometry(placed);
    const QRect inside(QPoint(0, 0), placed.size());
    // Both children get the size, the hidden one too, in the layer's own coordinates and so from
    // (0, 0).
    if (m_card)
        m_card->setGeometry(inside);
    m_loading->setGeometry(inside);
    show();
    // Puts the layer above its siblings in the picture area, the subtitle box among them.
    raise();
}

// Only watches: the base class's answer is returned, so the canvas still handles its resize.
bool VideoLookupLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void VideoLookupLayer::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void VideoLookupLayer::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}

} // namespace korvanel
