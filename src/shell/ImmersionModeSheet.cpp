/*
 * Builds a fixed-width sheet that offers a learner immersion mode, naming their target level in
 * its text. Both buttons end in dismissRequested, and the sheet never hides or deletes itself, so
 * whoever shows it must act on that signal. Accepting first switches the mode on through
 * ImmersionModePolicy, using the settings store passed in, which must outlive the sheet. Escape
 * and the two Enter keys click the same buttons, so keyboard and mouse share one path.
 */
#include "shell/ImmersionModeSheet.h"

#include "model/ImmersionModePolicy.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvanel {

namespace {
const QString sentenceFormat =
    QStringLiteral("Ваш целевой уровень — %@. Попробуйте японский интерфейс без фуриганы, чтобы больше опираться на чтение.");
const QColor systemRed(255, 59, 48);
} // namespace

// The sentence is built from m_targetLevel because the parameter has already been moved from; this
// relies on m_targetLevel being declared before m_sentence. The label and buttons start without a
// parent and get this sheet as theirs when the layouts take them in.
ImmersionModeSheet::ImmersionModeSheet(QString targetLevel, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_targetLevel(std::move(targetLevel))
    , m_settings(settings)
    , m_sentence(new KorvanelLabel(InterfaceText::verbatim(sentence(m_targetLevel))))
    , m_later(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Позже")), systemRed, 38))
    , m_enable(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Включить режим погружения")), std::nullopt, 38))
{
    setFixedWidth(540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Режим погружения")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold));
    title->setTextStyle(KorvanelTextStyle::primary);
    column->addWidget(title);

    m_sentence->setFont(KorvanelStyles::font(KorvanelFont::body));
    m_sentence->setWordWrap(true);
    column->addWidget(m_sentence);

    auto* note = new KorvanelLabel(InterfaceText::key(QStringLiteral(
        "Режим можно в любой момент включить или выключить в настройках. При выключении вернутся прежние язык и фуригана.")));
    note->setFont(KorvanelStyles::font(KorvanelFont::callout));
    note->setTextStyle(KorvanelTextStyle::secondary);
    note->setWordWrap(true);
    column->addWidget(note);

    column->addWidget(new KorvanelDivider);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(m_later);
    buttons->addWidget(m_enable);
    column->addLayout(buttons);

    connect(m_later, &QAbstractButton::clicked, this, &ImmersionModeSheet::dismissRequested);
    // The mode is set before the signal goes out, so a listener that reads the settings on
    // dismissal finds the new state.
    connect(m_enable, &QAbstractButton::clicked, this, [this] {
        ImmersionModePolicy::setEnabled(true, m_settings);
        Q_EMIT dismissRequested();
    });
    // The sheet covers the window, so its keys hold in the whole window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_later, &QAbstractButton::click);
    // Qt reports the main Return key and the keypad Enter as different keys, so each needs its own
    // shortcut.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* accept = new QShortcut(QKeySequence(key), this);
        accept->setContext(Qt::WindowShortcut);
        connect(accept, &QShortcut::activated, m_enable, &QAbstractButton::click);
    }
}

// Looks up the format with %@ still in it, then inserts the level: the lookup text stays the same
// for every level.
QString ImmersionModeSheet::sentence(const QString& targetLevel)
{
    QString text = KorvanelLocalization::text(sentenceFormat);
    return text.replace(QStringLiteral("%@"), targetLevel);
}

void ImmersionModeSheet::changeEvent(QEvent* event)
{
    // The label holds a finished sentence, not a key, so it is composed again for the new
    // language.
    if (event->type() == QEvent::LanguageChange)
        m_sentence->setInterfaceText(InterfaceText::verbatim(sentence(m_targetLevel)));
    QWidget::changeEvent(event);
}

void ImmersionModeSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

} // namespace korvanel
