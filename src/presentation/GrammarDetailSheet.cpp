/*
 * Loads the detail of one grammar point the first time the sheet is shown and turns it into a
 * column of explanation, structure lines, practice and examples. load() fills m_detail and calls
 * buildDetail(), which makes the widgets; from then on setInput(), setChecking(), check() and
 * advance() change the input, the busy flag, the result and the example index, and
 * refreshPractice() redraws the practice from them. State therefore has to be set before
 * refreshPractice() runs. The load is held by the sheet and cancelled with it, while a check runs
 * detached behind QPointers and may end after the sheet is gone.
 */
#include "presentation/GrammarDetailSheet.h"

#include "base/Errors.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "presentation/FuriganaText.h"
#include "presentation/GrammarPractice.h"
#include "presentation/MarkdownTextView.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <exception>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);

// The text goes in as a key, unlike in selectableText(), which shows its text verbatim.
KorvanelLabel* header(const QString& russian)
{
    auto* label = new KorvanelLabel(InterfaceText::key(russian));
    label->setFont(KorvanelStyles::font(KorvanelFont::headline, QFont::DemiBold));
    return label;
}

KorvanelLabel* selectableText(const QString& text)
{
    auto* label = new KorvanelLabel(InterfaceText::verbatim(text));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// m_column is laid on m_body, which comes from the base's contentWidget(), so m_body has to stay
// declared before m_column. Until the load ends the column holds just the busy bar.
GrammarDetailSheet::GrammarDetailSheet(KorvanelModel& model, SettingsStore& settings, const GrammarPoint& point, QWidget* parent)
    : EditorSheet(point.title, QString(), new QWidget, parent)
    , m_model(model)
    , m_settings(settings)
    , m_point(point)
    , m_body(contentWidget())
    , m_column(new QVBoxLayout(m_body))
    , m_progress(new QProgressBar)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // An empty range makes QProgressBar show a busy indicator instead of a share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_column->addWidget(m_progress, 0, Qt::AlignHCenter);
}

GrammarDetailSheet::~GrammarDetailSheet() = default;

// m_started is not reset, so showing the sheet again neither loads twice nor adds the widgets a
// second time, also after a failed load.
void GrammarDetailSheet::showEvent(QShowEvent* event)
{
    EditorSheet::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_load.start([this](CancelToken token) { return load(token); });
}

QCoro::Task<void> GrammarDetailSheet::load(CancelToken token)
{
    try {
        GrammarDetailResponse detail = co_await m_model.loadGrammarDetail(m_point.slug, token);
        // A cancellation that came while the reply was on its way stops here, before m_detail or a
        // widget is touched.
        token.throwIfCancelled();
        m_detail = std::move(detail);
        buildDetail();
    } catch (const CancelledError&) {
        // The sheet went away (or the account changed): nothing is set.
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A cancelled load can also end in some other error, so the token is asked too; in both
        // cases the coroutine returns without touching a member.
        if (isCancellation(failure) || token.isCancelled())
            co_return;
        m_error = errorText(failure);
        m_progress->hide();
        setError(m_error);
    }
}

// Needs m_detail to be set. The practice widgets are made only if an example yields a question;
// otherwise m_question stays null and refreshPractice() returns at once.
void GrammarDetailSheet::buildDetail()
{
    m_progress->hide();
    const GrammarDetailResponse& detail = *m_detail;
    // Keeps the examples that give a question, in their order. If the first and third of three
    // examples do, m_exercises holds two and m_exampleIndex runs over 0 and 1.
    for (const GrammarExample& example : detail.examples) {
        if (GrammarPractice::question(example))
            m_exercises.append(example);
    }

    if (detail.point.explanationMd) {
        m_explanation = new MarkdownTextView;
        m_explanation->setMarkdownText(*detail.point.explanationMd);
        m_column->addWidget(m_explanation);
    }
    if (detail.point.structure && !detail.point.structure->isEmpty()) {
        m_column->addWidget(header(QStringLiteral("Структура")));
        for (const QString& line : *detail.point.structure)
            m_column->addWidget(new FuriganaText(m_settings, line));
    }
    if (!m_exercises.isEmpty()) {
        m_column->addWidget(new KorvanelDivider);
        m_column->addWidget(header(QStringLiteral("Практика")));
        m_question = new FuriganaText(m_settings);
        m_column->addWidget(m_question);
        m_answerField = new EditorField(QStringLiteral("Ваш ответ"));
        connect(m_answerField, &EditorField::textEdited, this, &GrammarDetailSheet::setInput);
        m_column->addWidget(m_answerField);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        m_checkButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Проверить")), std::nullopt, 32);
        m_nextButton = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Следующий пример")), std::nullopt, 32);
        connect(m_checkButton, &QAbstractButton::clicked, this, &GrammarDetailSheet::check);
        connect(m_nextButton, &QAbstractButton::clicked, this, &GrammarDetailSheet::advance);
        row->addWidget(m_checkButton);
        row->addWidget(m_nextButton);
        row->addStretch(1);
        m_column->addLayout(row);
        m_verdict = new KorvanelLabel;
        m_verdict->setFont(KorvanelStyles::font(KorvanelFont::body, QFont::DemiBold));
        m_message = selectableText(QString());
        m_message->setFont(KorvanelStyles::font(KorvanelFont::callout));
        m_column->addWidget(m_verdict);
        m_column->addWidget(m_message);
    }
    if (!detail.examples.isEmpty()) {
        m_column->addWidget(new KorvanelDivider);
        m_column->addWidget(header(QStringLiteral("Примеры")));
        for (const GrammarExample& example : detail.examples) {
            auto* sentence = new FuriganaText(m_settings, example.jp);
            sentence->setSelectable(true);
            m_column->addWidget(sentence);
            if (example.ru) {
                KorvanelLabel* translation = selectableText(*example.ru);
                translation->setTextStyle(KorvanelTextStyle::secondary);
                m_column->addWidget(translation);
            }
        }
    }
    refreshPractice();
}

void GrammarDetailSheet::setInput(const QString& input)
{
    m_input = input;
    m_result.reset(); // a verdict never stands beside another answer
    refreshPractice();
}

void GrammarDetailSheet::setChecking(bool busy)
{
    m_busy = busy;
    refreshPractice();
}

// The answer field and both buttons are disabled while busy, so the verdict that comes back
// belongs to the answer and the example still shown.
void GrammarDetailSheet::check()
{
    if (m_busy || m_exampleIndex < 0 || m_exampleIndex >= m_exercises.size())
        return;
    const GrammarExample& exercise = m_exercises.at(m_exampleIndex);
    if (!exercise.answer)
        return;
    m_result.reset();
    m_error.reset();
    setError(std::nullopt);
    setChecking(true);
    // Not tied to the sheet: a check that ends after the sheet closed
    // changes nothing that is still shown.
    runCheck(QPointer(this), QPointer(&m_model), m_input, *exercise.answer, m_point.slug);
}

// The arguments are taken by value because the coroutine outlives the call that started it. After
// the await the sheet is tested before any use. The result or the error is stored before
// setChecking(false), which redraws the practice from it.
QCoro::Task<void> GrammarDetailSheet::runCheck(QPointer<GrammarDetailSheet> sheet, QPointer<KorvanelModel> model, QString input,
                                               QString answer, QString slug)
{
    if (!model)
        co_return;
    try {
        GrammarCheckResponse result = co_await model->checkGrammar(input, answer, slug);
        if (!sheet)
            co_return;
        sheet->m_result = std::move(result);
        sheet->setChecking(false);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!sheet)
            co_return;
        sheet->m_error = errorText(failure);
        sheet->setError(sheet->m_error);
        sheet->setChecking(false);
    }
}

// Wraps round: with three exercises the index goes 0, 1, 2, 0. A running check holds the index, so
// its verdict cannot land on another question.
void GrammarDetailSheet::advance()
{
    if (m_busy || m_exercises.size() < 2)
        return;
    m_exampleIndex = int((m_exampleIndex + 1) % m_exercises.size());
    m_error.reset();
    setError(std::nullopt);
    if (m_answerField)
        m_answerField->setText(QString());
    // Called directly, so the old answer and its verdict go even if the field does not report a
    // text set by code.
    setInput(QString());
}

void GrammarDetailSheet::refreshPractice()
{
    if (!m_question)
        return;
    // The index is valid here, because m_question exists only when there is at least one exercise.
    const GrammarExample& exercise = m_exercises.at(m_exampleIndex);
    m_question->setValue(GrammarPractice::question(exercise).value_or(QString()));
    m_answerField->setEnabled(!m_busy);
    m_checkButton->setEnabled(!m_busy && !m_input.trimmed().isEmpty());
    m_nextButton->setEnabled(!m_busy && m_exercises.size() >= 2);
    if (m_result) {
        // A result that carries no judgement is shown as a wrong answer.
        const bool correct = m_result->correct.value_or(false);
        m_verdict->setInterfaceText(InterfaceText::key(correct ? QStringLiteral("Верно") : QStringLiteral("Попробуйте ещё раз")));
        m_verdict->setTextColor(correct ? KorvanelEnvironment::of(this).korvanelAccent : systemRed);
        m_verdict->show();
        m_message->setInterfaceText(InterfaceText::verbatim(m_result->message.value_or(QString())));
        m_message->setVisible(m_result->message.has_value());
    } else {
        m_verdict->hide();
        m_message->hide();
    }
}

} // namespace korvanel
