/*
 * Builds the sign-in page and keeps it in step with the model and the settings. Typed text goes to
 * the model at once, and the model's signals lead back to refresh, which derives the button's
 * state and the status line from the model. Return and the button share submitToken, which has the
 * model save the token it already holds. A language choice goes to the settings store; the texts
 * are set again when a LanguageChange event arrives, and the colours follow the environment's own
 * change event.
 */
#include "shell/LoginView.h"

#include "base/SettingsStore.h"
#include "client/KorvanelError.h"
#include "client/ServiceEndpoint.h"
#include "core/KorvanelModel.h"
#include "core/LocalAppSettings.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelFocusRing.h"
#include "model/SettingsEnumerations.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelLogo.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsInputSurface.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolMenuButton.h"

#include <QAccessible>
#include <QActionGroup>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvanel {

namespace {

// KorvanelLocalConfiguration::apply writes the same key, so the two spellings must stay equal.
const QString userSelectedKey = QStringLiteral("interfaceLanguageUserSelected");

QString trimmed(const QString& text)
{
    return text.trimmed(); // whitespace and newlines at both ends
}

// The language menu's label: "globe" at the title-3 size, 10 points apart
// from the 11-point chevron in a 12-point-wide frame.
SymbolMenuButton* makeLanguageButton()
{
    return new SymbolMenuButton(
        {{QStringLiteral("globe"), KorvanelSymbol::pixelSizeFor(KorvanelStyles::interfacePoints(KorvanelFont::title3))},
         {QStringLiteral("chevron.up.chevron.down"), KorvanelSymbol::pixelSizeFor(11), 12}},
        10);
}

} // namespace

LoginButton::LoginButton(QWidget* parent) : KorvanelAccentButton(InterfaceText::key(QStringLiteral("Войти")), parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A step of 30 degrees every 50 ms makes 12 steps, or one full turn in 600 ms.
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void LoginButton::setBusy(bool busy)
{
    // LoginView::refresh calls this on every model signal it follows. Without the early return,
    // each call would set the title again and restart the running timer's interval, making the arc
    // stutter.
    if (m_busy == busy)
        return;
    m_busy = busy;
    setTitle(InterfaceText::key(busy ? QStringLiteral("Входим…") : QStringLiteral("Войти")));
    // The timer runs just while busy, so an idle button causes no repaints.
    if (busy)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

QSize LoginButton::sizeHint() const
{
    const QFontMetrics metrics(KorvanelStyles::font(KorvanelFont::headline));
    return QSize(labelWidth() + 40, metrics.height() + 20);
}

QSize LoginButton::minimumSizeHint() const
{
    // Lets a layout squeeze the button below its label's width, but not below its full height.
    return QSize(80, sizeHint().height());
}

void LoginButton::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the arc lies on top of the button.
    KorvanelAccentButton::paintEvent(event);
    if (!m_busy)
        return;
    // A small turning arc before the centred label.
    const qreal diameter = 12;
    // The label counts as centred, and the arc ends 8 pixels before it. With a width of 406 and a
    // label of 100, the label starts at 153 and the arc at 133.
    const qreal labelLeft = (width() - labelWidth()) / 2.0;
    const QRectF arc(labelLeft - diameter - 8, (height() - diameter) / 2.0, diameter, diameter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negated start makes
    // the arc turn clockwise; its length is three quarters of a circle.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

// Keeps the InterfaceText itself, not just the shown string, so that the title can be looked up
// again after a language change.
LinkButton::LinkButton(const InterfaceText& title, QWidget* parent) : QAbstractButton(parent), m_title(title)
{
    setCursor(Qt::PointingHandCursor);
    setFont(KorvanelStyles::font(KorvanelFont::callout));
    setText(m_title.shown());
    setAccessibleName(m_title.shown());
    KorvanelFocusRing::attach(this, 4);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 4, metrics.height() + 2);
}

// Draws the bare text with no button frame. The accent is taken from the environment at paint
// time, so a repaint is enough to pick up a new one.
void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(KorvanelEnvironment::of(this).korvanelAccent);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void LinkButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setText(m_title.shown());
        setAccessibleName(m_title.shown());
        // The size hint follows the text's width, so the layout must ask again or a longer
        // translation would be cut off.
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

LoginView::LoginView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_token(new QLineEdit)
    , m_surface(nullptr)
    , m_visibility(new SymbolButton(QStringLiteral("eye")))
    , m_signIn(new LoginButton)
    , m_status(new KorvanelLabel)
    , m_register(new LinkButton(InterfaceText::key(QStringLiteral("Зарегистрироваться"))))
    , m_language(makeLanguageButton())
    , m_languages(new QActionGroup(this))
{
    setMinimumSize(620, 680);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Equal stretches above and below keep the column centred vertically as the window grows.
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(24);
    column->setAlignment(Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);

    column->addWidget(new KorvanelLogo(84), 0, Qt::AlignHCenter);
    auto* welcome = new KorvanelLabel(InterfaceText::key(QStringLiteral("Добро пожаловать в Korvanel")));
    welcome->setFont(KorvanelStyles::systemFont(28, QFont::DemiBold));
    welcome->setAlignment(Qt::AlignCenter);
    column->addWidget(welcome, 0, Qt::AlignHCenter);

    auto* card = new KorvanelCardFrame(16, 1.0);
    card->setFixedWidth(450);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(22, 22, 22, 22);
    rows->setSpacing(14);
    column->addWidget(card, 0, Qt::AlignHCenter);

    // Token row.
    auto* tokenRow = new QHBoxLayout;
    tokenRow->setSpacing(8);
    m_token->setFont(KorvanelStyles::font(KorvanelFont::body));
    m_token->setFrame(false);
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setText(m_model.tokenInput());
    // Built here and not in the initializer list because it wraps the configured field.
    // refreshEnvironment uses it, so it must exist before the calls at the end of the constructor.
    m_surface = new SettingsInputSurface(m_token, true);
    tokenRow->addWidget(m_surface, 1);
    m_visibility->setTint(SymbolButton::Tint::accent);
    // Reached by Tab but not focused by a click, so the token field keeps the focus when the user
    // shows or hides the token.
    m_visibility->setFocusPolicy(Qt::TabFocus);
    tokenRow->addWidget(m_visibility);
    rows->addLayout(tokenRow);

    m_signIn->setFont(KorvanelStyles::font(KorvanelFont::headline));
    rows->addWidget(m_signIn);

    m_status->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_status->setTextStyle(KorvanelTextStyle::secondary);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMaximumWidth(390);
    m_status->setLineLimit(3);
    rows->addWidget(m_status, 0, Qt::AlignHCenter);

    rows->addWidget(m_register, 0, Qt::AlignHCenter);

    // Language menu: the four languages, the current one checked.
    // Not an exclusive group: the menu then marks the current language with a
    // check mark, not a radio dot (setLoginLanguage keeps one checked).
    QMenu* menu = m_language->menu();
    m_languages->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // refreshTexts names these actions by position, so this order and its list of names must
    // change together.
    for (const InterfaceLanguage language :
         {InterfaceLanguage::system, InterfaceLanguage::russian, InterfaceLanguage::english, InterfaceLanguage::japanese}) {
        QAction* action = menu->addAction(QString());
        action->setCheckable(true);
        action->setData(rawValue(language));
        m_languages->addAction(action);
        // Qt emits triggered for a user's choice and not for setChecked, so the marks set in
        // setLoginLanguage do not call it again.
        connect(action, &QAction::triggered, this, [this, language] { setLoginLanguage(language); });
    }
    rows->addWidget(m_language, 0, Qt::AlignHCenter);

    // textEdited reports the user's edits and not setText, so text coming from the model is not
    // sent back to it.
    connect(m_token, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setTokenInput(text); });
    // Return works even while the button is disabled, which is why submitToken repeats the
    // button's conditions.
    connect(m_token, &QLineEdit::returnPressed, this, &LoginView::submitToken);
    connect(m_signIn, &QAbstractButton::clicked, this, &LoginView::submitToken);
    connect(m_visibility, &QAbstractButton::clicked, this, [this] { setTokenVisible(!m_isTokenVisible); });
    connect(m_register, &QAbstractButton::clicked, this, [] {
        QUrl url = ServiceEndpoint::baseUrl();
        url.setPath(QStringLiteral("/register"));
        QDesktopServices::openUrl(url);
    });
    connect(&m_model, &KorvanelModel::tokenInputChanged, this, [this] {
        // While the user types, the model reports back the text the field already has. Setting it
        // again would move the cursor to the end, so typing in the middle of a token would jump.
        if (m_token->text() != m_model.tokenInput())
            m_token->setText(m_model.tokenInput());
        refresh();
    });
    connect(&m_model, &KorvanelModel::isLoadingModuleChanged, this, &LoginView::refresh);
    connect(&m_model, &KorvanelModel::statusChanged, this, &LoginView::refresh);

    // The menu actions were created without text; this first call names them.
    refreshTexts();
    refresh();
    refreshEnvironment();
}

// Filters out two messages that this page does not show: the finished one and the missing token.
// Both are compared as localized text, so the result depends on the current interface language.
QString LoginView::shownStatus(const QString& status)
{
    if (status.isEmpty() || status == KorvanelLocalization::text(QStringLiteral("Готово."))
        || status == KorvanelError::missingToken().errorDescription())
        return QString();
    return status;
}

// The word for "system" is written in the system's own language, not in the chosen interface
// language; any other default gives the English word.
QString LoginView::systemLanguageName()
{
    switch (interfaceLanguageSystemDefault()) {
    case InterfaceLanguage::russian: return QStringLiteral("Системный");
    case InterfaceLanguage::japanese: return QStringLiteral("システム");
    default: return QStringLiteral("System");
    }
}

void LoginView::submitToken()
{
    if (m_model.isLoadingModule())
        return;
    if (trimmed(m_model.tokenInput()).isEmpty())
        return;
    // Takes no text from the field: the model works from its own token input, kept current by the
    // textEdited connection.
    m_model.saveToken();
}

void LoginView::setLoginLanguage(InterfaceLanguage language)
{
    const bool changed = language != m_loginLanguage;
    m_loginLanguage = language;
    // Runs before the test for a change. Choosing the current language again makes Qt uncheck its
    // action, and this loop puts the mark back.
    for (QAction* action : m_languages->actions())
        action->setChecked(action->data().toString() == rawValue(language));
    // Stops here when showEvent merely restores the language already held, so showing the page
    // does not record a choice the user never made.
    if (!changed)
        return;
    m_settings.set(interfaceLanguageKey, rawValue(language));
    m_settings.set(userSelectedKey, true);
}

void LoginView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen starts from the stored language; a stored language other
    // than "system" counts as the user's choice.
    const auto stored = fromRawValue<InterfaceLanguage>(LocalAppSettings::text(m_settings, interfaceLanguageKey));
    // Text that names no known language counts as "system". This runs at each show, so a language
    // changed elsewhere is picked up when the page returns.
    setLoginLanguage(stored.value_or(InterfaceLanguage::system));
}

void LoginView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

bool LoginView::event(QEvent* event)
{
    // QWidget has no separate handler for this event type, so it is caught here and then passed
    // on.
    if (event->type() == KorvanelEnvironment::changeEventType())
        refreshEnvironment();
    return QWidget::event(event);
}

void LoginView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

// Reads everything afresh from the model, so it can be called in any order and as often as signals
// arrive.
void LoginView::refresh()
{
    const bool loading = m_model.isLoadingModule();
    m_signIn->setBusy(loading);
    // A token of nothing but whitespace keeps the button disabled; submitToken applies the same
    // trimmed test.
    m_signIn->setEnabled(!loading && !trimmed(m_model.tokenInput()).isEmpty());
    const QString status = shownStatus(m_model.status());
    m_status->setInterfaceText(InterfaceText::verbatim(status));
    // A hidden label takes no room in the layout, so an empty status leaves no gap between the
    // button and the link.
    m_status->setVisible(!status.isEmpty());
}

void LoginView::refreshTexts()
{
    const QString tokenName = KorvanelLocalization::text(QStringLiteral("API-токен"));
    m_token->setPlaceholderText(tokenName);
    m_token->setAccessibleName(tokenName);
    // The tip names what a click will do, so it depends on the visibility as well as on the
    // language.
    const QString tip =
        KorvanelLocalization::text(m_isTokenVisible ? QStringLiteral("Скрыть токен") : QStringLiteral("Показать токен"));
    m_visibility->setToolTip(tip);
    m_visibility->setAccessibleText(InterfaceText::verbatim(tip));
    const QString language = KorvanelLocalization::text(QStringLiteral("Язык"));
    m_language->setToolTip(language);
    m_language->setAccessibleName(language);
    const QList<QAction*> actions = m_languages->actions();
    // Each language is named in itself, so just the first entry can vary. The order is that of the
    // constructor's loop.
    const QStringList names{systemLanguageName(), QStringLiteral("Русский"), QStringLiteral("English"), QStringLiteral("日本語")};
    for (int i = 0; i < actions.size() && i < names.size(); ++i)
        actions[i]->setText(names[i]);
}

void LoginView::refreshEnvironment()
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    // The field has a border of its own just while no palette is active.
    m_surface->setShowsBorder(!environment.korvanelPalette.has_value());
    update();
}

void LoginView::setTokenVisible(bool visible)
{
    // Must be stored before refreshTexts, which reads it to choose the tip.
    m_isTokenVisible = visible;
    m_token->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    m_visibility->setSymbolName(visible ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    refreshTexts();
}

} // namespace korvanel
