/*
 * Puts one of two screens into the window by the model's signed-in state, and keeps two sheets in
 * step with the model and the settings. Signals lead into showScreenForState, evaluateSuggestion
 * and followPendingWord, which compare what is wanted with what is up and then open, close or
 * replace. Both sheets are held back by m_appeared until the first show event runs the two checks.
 * A closing sheet writes to the model or the settings, and that write can call straight back into
 * this view, so the handlers forget the sheet before they write.
 */
#include "shell/ContentView.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "core/LocalAppSettings.h"
#include "model/ImmersionModePolicy.h"
#include "model/SettingsEnumerations.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "shell/ImmersionModeSheet.h"
#include "ui/KorvanelSheet.h"
#include "shell/LoginView.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvanel {

namespace {
// The names under which the settings are stored; after renaming one, the value kept under the old
// name is no longer read here.
const QString furiganaKey = QStringLiteral("furiganaDisplayMode");
const QString didSuggestKey = QStringLiteral("didSuggestImmersionMode");
const QString userSelectedKey = QStringLiteral("interfaceLanguageUserSelected");
constexpr int switchAnimationMs = 200;

// The screen that is leaving, as it last looked, painted over the new one
// at a falling opacity; it takes no clicks.
class LeavingScreen : public QWidget {
public:
    LeavingScreen(QPixmap picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No background is drawn, so the new screen shows wherever the picture does not reach.
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Kept at its size and centred when the window grows for the new screen.
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        // The picture counts device pixels, the widget logical ones: on a 2x display an 800-wide
        // screen is grabbed at 1600 pixels but measures 800 here. In a view grown to 1000 it
        // starts at (1000 - 800) / 2 = 100.
        const QSizeF size = m_picture.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};
} // namespace

ContentView::ContentView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The language rule runs before any screen reads the stored language
    // (children see their show event before their parent does).
    if (!LocalAppSettings::flag(m_settings, userSelectedKey))
        m_settings.set(interfaceLanguageKey, QStringLiteral("system"));
    // The signals are connected after this, so neither the language write above nor the making of
    // the first screen comes back through them.
    showScreenForState();

    connect(&m_model, &KorvanelModel::isAuthenticatedChanged, this, [this] {
        showScreenForState();
        evaluateSuggestion();
    });
    // Connected ahead of followPendingWord because slots run in connection order: a newly waiting
    // word first closes the immersion offer, then opens the deck chooser.
    for (auto changed : {&KorvanelModel::userChanged, &KorvanelModel::overviewChanged, &KorvanelModel::selectedDeckChanged,
                         &KorvanelModel::pendingVocabularyHitChanged})
        connect(&m_model, changed, this, &ContentView::evaluateSuggestion);
    connect(&m_model, &KorvanelModel::pendingVocabularyHitChanged, this, &ContentView::followPendingWord);
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        // A setting that shouldSuggestImmersion comes to depend on must be added here too, or the
        // offer will not react to it.
        if (key == interfaceLanguageKey || key == furiganaKey || key == didSuggestKey
            || key == QStringLiteral("didSuggestImmersionAtN2"))
            evaluateSuggestion();
    });
}

ContentView::~ContentView()
{
    // The screens are deleted after this destructor, with the widget's
    // children, and some of them tell the model or the settings on their
    // way out; what they announce must no longer reach this view.
    disconnect(&m_model, nullptr, this, nullptr);
    disconnect(&m_settings, nullptr, this, nullptr);
}

std::optional<QString> ContentView::targetLevel() const
{
    // A profile without a level does not end the search; the overview is asked next.
    if (m_model.user() && m_model.user()->targetLevel)
        return m_model.user()->targetLevel;
    if (m_model.overview() && m_model.overview()->targetLevel)
        return m_model.overview()->targetLevel;
    return std::nullopt;
}

bool ContentView::shouldSuggestImmersion() const
{
    // An open deck or a waiting word takes precedence. As evaluateSuggestion closes the sheet when
    // this returns false, selecting a deck while the offer is up also uses the offer up.
    if (!m_model.isAuthenticated() || m_model.selectedDeck() || m_model.pendingVocabularyHit())
        return false;
    if (!ImmersionModePolicy::isEligible(targetLevel()))
        return false;
    if (ImmersionModePolicy::isEnabled(LocalAppSettings::text(m_settings, interfaceLanguageKey),
                                       LocalAppSettings::text(m_settings, furiganaKey)))
        return false;
    return !ImmersionModePolicy::hasHandledSuggestion(m_settings);
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    // Set before the two calls, since both refuse to open a sheet while it is false.
    m_appeared = true;
    evaluateSuggestion();
    followPendingWord();
}

void ContentView::followPendingWord()
{
    const std::optional<LookupHit>& pending = m_model.pendingVocabularyHit();
    if (!pending) {
        if (m_deckSheet)
            m_deckSheet->dismiss();
        return;
    }
    // A second word arriving while the chooser is open replaces the word in it instead of stacking
    // another sheet.
    if (m_deckSheet) {
        if (auto* chooser = qobject_cast<AddVocabularyToDeckSheet*>(m_deckSheet->content()))
            chooser->setHit(*pending);
        return;
    }
    if (!m_appeared || !window())
        return;
    KorvanelSheet* sheet = AddVocabularyToDeckSheet::makeSheet(m_model, *pending);
    // Recorded before the sheet is presented, so that a signal arriving meanwhile finds it and
    // does not open a second one.
    m_deckSheet = sheet;
    connect(sheet, &KorvanelSheet::dismissed, this, [this, sheet] {
        if (m_deckSheet == sheet)
            m_deckSheet = nullptr;
        // Deleted later because this runs inside the sheet's own signal.
        sheet->deleteLater();
        // When the sheet closes because the word was already cleared, there is nothing to write.
        // Otherwise the write leads back to followPendingWord, which finds neither word nor sheet
        // and stops.
        if (m_model.pendingVocabularyHit())
            m_model.setPendingVocabularyHit(std::nullopt);
    });
    sheet->present(window());
}

void ContentView::showScreenForState()
{
    const bool authenticated = m_model.isAuthenticated();
    // The optional is empty at first and an empty one equals neither true nor false, so the first
    // call makes a screen in either state.
    if (m_shownAuthenticated == authenticated)
        return;
    m_shownAuthenticated = authenticated;

    QWidget* previous = m_login ? static_cast<QWidget*>(m_login) : static_cast<QWidget*>(m_main);
    // The leaving screen's picture, taken while it still shows.
    QPixmap picture;
    // The grab includes the child widgets, so the real screen can be hidden at once while its
    // image fades.
    if (previous && previous->isVisible())
        picture = previous->grab();
    QWidget* next = nullptr;
    if (authenticated) {
        m_main = new MainContentView(m_model, m_settings, m_moduleLoader);
        next = m_main;
    } else {
        m_login = new LoginView(m_model, m_settings);
        next = m_login;
    }
    if (previous) {
        layout()->removeWidget(previous);
        previous->hide();
        // Deleted later because the state change may have been started by a control on this very
        // screen.
        previous->deleteLater();
    }
    layout()->addWidget(next);
    next->show();
    if (m_switch) {
        // A switch during a switch: the older picture goes at once.
        m_switch->stop();
        // A fade stopped half-way does not emit finished, so its overlay is removed here; the
        // animation is the overlay's child and goes with it.
        m_switch->parent()->deleteLater();
        // The guarded pointer would stay set until the deferred deletion, and the return below may
        // leave no new fade to replace it.
        m_switch = nullptr;
    }
    if (picture.isNull())
        return; // the first screen (or one never shown) appears as it is

    auto* leaving = new LeavingScreen(std::move(picture), this);
    leaving->setGeometry(rect());
    leaving->raise();
    leaving->show();
    auto* fade = new QVariantAnimation(leaving);
    fade->setDuration(switchAnimationMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, leaving,
            [leaving](const QVariant& value) { leaving->setOpacity(value.toReal()); });
    // Deleting the overlay also deletes the fade, which turns m_switch null by itself.
    connect(fade, &QVariantAnimation::finished, leaving, &QObject::deleteLater);
    m_switch = fade;
    fade->start();
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay is not in the layout, so it has to be given the new size by hand.
    if (m_switch) {
        if (auto* leaving = qobject_cast<QWidget*>(m_switch->parent()))
            leaving->setGeometry(rect());
    }
}

void ContentView::evaluateSuggestion()
{
    if (!m_appeared)
        return;
    const bool show = shouldSuggestImmersion();
    if (!show) {
        if (m_sheet)
            m_sheet->dismiss(); // closing this way counts as handled too
        return;
    }
    if (m_sheet || !window())
        return;
    auto* content = new ImmersionModeSheet(targetLevel().value_or(QStringLiteral("N2")), m_settings);
    auto* sheet = new KorvanelSheet(content);
    sheet->setDismissOnOutsideClick(true);
    m_sheet = sheet;
    // A close request from the content takes the same route as a click outside, ending in the
    // handler below.
    connect(content, &ImmersionModeSheet::dismissRequested, sheet, &KorvanelSheet::dismiss);
    connect(sheet, &KorvanelSheet::dismissed, this, [this, sheet] {
        // Must precede the settings write: that write calls evaluateSuggestion again, which would
        // dismiss the closing sheet a second time if it were still recorded.
        if (m_sheet == sheet)
            m_sheet = nullptr;
        sheet->deleteLater();
        m_settings.set(didSuggestKey, true);
    });
    sheet->present(window());
}

} // namespace korvanel
