/*
 * Shows a phrase with its translation in a sheet, and provides the button that opens it. The first
 * show event starts the load, a coroutine that waits for the model and writes the outcome into the
 * sheet's translation, error and busy fields; refresh then derives the widgets from those fields.
 * A failed load offers a retry through the same coroutine.
 */
#include "presentation/PhraseTranslation.h"

#include "base/Errors.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <exception>

namespace korvanel {

namespace {

KorvanelLabel* selectableText()
{
    auto* label = new KorvanelLabel;
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

PhraseTranslationSheet::PhraseTranslationSheet(KorvanelModel& model, const QString& text, QWidget* parent)
    : EditorSheet(QStringLiteral("Перевод реплики"), QStringLiteral("Повторить"), new QWidget, parent)
    , m_model(model)
    , m_text(text)
    , m_line(selectableText())
    , m_progress(new QProgressBar)
    , m_translationLabel(selectableText())
{
    auto* column = new QVBoxLayout(contentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_line->setInterfaceText(InterfaceText::verbatim(text));
    column->addWidget(m_line);
    column->addWidget(new KorvanelDivider);
    // A range of 0 to 0 makes QProgressBar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addWidget(m_translationLabel);
    refresh();
}

PhraseTranslationSheet::~PhraseTranslationSheet() = default;

void PhraseTranslationSheet::showEvent(QShowEvent* event)
{
    EditorSheet::showEvent(event);
    // Qt can send several show events, for instance when a window is restored, so only the first
    // one starts a translation.
    if (m_started)
        return;
    m_started = true;
    if (m_busy)
        return;
    m_busy = true;
    m_error.reset();
    refresh();
    m_load.start([this](CancelToken token) { return load(QPointer(this), QPointer(&m_model), m_text, token); });
}

void PhraseTranslationSheet::retry()
{
    if (m_busy)
        return;
    m_busy = true;
    m_error.reset();
    refresh();
    // Not tied to the sheet's life, as a retry is the user's own action.
    load(QPointer(this), QPointer(&m_model), m_text, CancelToken());
}

// The parameters are taken by value because they live in the coroutine frame across the wait, when
// a caller's references may be gone; the QPointers turn null if their objects are destroyed.
QCoro::Task<void> PhraseTranslationSheet::load(QPointer<PhraseTranslationSheet> sheet, QPointer<KorvanelModel> model,
                                               QString text, CancelToken token)
{
    if (!model)
        co_return;
    try {
        QString translation = co_await model->translatePhrase(text, token);
        // The sheet may have been destroyed during the wait, so it is tested before anything is
        // written to it.
        if (!sheet || token.isCancelled())
            co_return;
        sheet->m_translation = std::move(translation);
        sheet->m_busy = false;
        sheet->refresh();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!sheet || token.isCancelled())
            co_return;
        sheet->m_busy = false;
        // A cancellation ends the busy state but leaves m_error empty, so no message is shown.
        if (!isCancellation(failure))
            sheet->m_error = errorText(failure);
        sheet->refresh();
    }
}

void PhraseTranslationSheet::refresh()
{
    m_progress->setVisible(m_busy);
    m_translationLabel->setInterfaceText(InterfaceText::verbatim(m_translation.value_or(QString())));
    m_translationLabel->setVisible(m_translation.has_value());
    setError(m_error);
    // The retry action is set only after a failure and while nothing runs; retry clears m_error
    // and sets m_busy, which withdraws it again.
    if (m_error && !m_busy)
        setSubmit([this] { retry(); });
    else
        setSubmit({});
}

PhraseTranslationButton::PhraseTranslationButton(KorvanelModel& model, const QString& text, bool compact, QWidget* parent)
    : LookupHeaderButton(compact ? InterfaceText() : InterfaceText::key(QStringLiteral("Перевести реплику")), std::nullopt,
                         std::nullopt, 32, parent)
    , m_model(model)
    , m_compact(compact)
{
    setSymbolName(QStringLiteral("character.bubble"));
    setText(text);
    retranslate();
    connect(this, &QAbstractButton::clicked, this, &PhraseTranslationButton::open);
}

void PhraseTranslationButton::setText(const QString& text)
{
    m_text = text;
    // Text of white space alone disables the button. A sheet already open keeps showing the line
    // it was built with.
    setEnabled(!text.trimmed().isEmpty());
}

void PhraseTranslationButton::open()
{
    if (m_text.trimmed().isEmpty() || m_sheet)
        return;
    auto* sheet = new PhraseTranslationSheet(m_model, m_text);
    m_sheet = sheet;
    // Deletion is deferred because the sheet is still emitting dismissed at this point.
    connect(sheet, &KorvanelSheet::dismissed, sheet, &QObject::deleteLater);
    sheet->present(window());
}

void PhraseTranslationButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    LookupHeaderButton::changeEvent(event);
}

void PhraseTranslationButton::retranslate()
{
    const QString title = KorvanelLocalization::text(QStringLiteral("Перевести реплику"));
    // Rich text lets Qt wrap a long tooltip, and the conversion escapes characters that would read
    // as markup.
    setToolTip(Qt::convertFromPlainText(title, Qt::WhiteSpaceNormal));
    setAccessibleName(title);
}

} // namespace korvanel
