/*
 * Keeps the typed text in m_text and splits it again on each edit to update the counter and the
 * submit button. Submitting goes through add() to the static coroutine run(), which awaits the
 * model and stores the answer in m_result. While m_result is set the field and the submit button
 * stay disabled, and startOver() clears it to begin again. A language change rebuilds the counter
 * and the report from this stored state, without a new request.
 */
#include "decks/BulkWordsSheet.h"

#include "base/UnicodeText.h"
#include "core/ErrorText.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QColor systemRed(255, 59, 48);

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u'\u3001':
    case u';':
    case u'\n':
    case u'\r':
    case u'\t': return true;
    default: return false;
    }
}

QString filled(const QString& russian, qint64 value)
{
    // The text is looked up with the placeholder still in it, so one table entry serves every
    // number. The number goes in afterwards: "%lld из 200 слов" with 12 becomes "12 из 200 слов".
    return KorvanelLocalization::text(russian).replace(QStringLiteral("%lld"), QString::number(value));
}

} // namespace

QStringList BulkWordInput::words(const QString& text)
{
    // Every separator is a single UTF-16 unit, so no surrogate is ever split.
    QStringList words;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the text closes the last piece as a
    // separator would. For "a, b" the piece "a" closes at i = 1 and " b" at i = 4, trimmed to "b".
    // Empty text makes one pass with an empty piece and gives no words.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text.at(i)))
            continue;
        const QString piece = text::trimmed(text.mid(start, i - start));
        if (!piece.isEmpty())
            words.append(piece);
        // Moves on even when the piece was dropped, so "a,,b" gives two words and the next piece
        // never includes the separator.
        start = i + 1;
    }
    return words;
}

// The widgets are created without a parent; adding them to the layouts of the content widget and
// of m_report gives them one, and with it their owner.
BulkWordsSheet::BulkWordsSheet(KorvanelModel& model, QString deckID, QWidget* parent)
    : EditorSheet(QStringLiteral("Добавить слова списком"), QStringLiteral("Добавить"), new QWidget, parent)
    , m_model(model)
    , m_deckID(std::move(deckID))
    , m_field(new EditorField(QStringLiteral("Слова — по одному на строку"), true))
    , m_counter(new KorvanelLabel)
    , m_report(new QWidget)
    , m_added(new KorvanelLabel)
    , m_exists(new KorvanelLabel)
    , m_newList(new QPushButton)
{
    auto* column = new QVBoxLayout(contentWidget());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_field);
    m_counter->setFont(KorvanelStyles::font(KorvanelFont::callout));
    column->addWidget(m_counter);

    auto* report = new QVBoxLayout(m_report);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(12);
    auto* counts = new QHBoxLayout;
    counts->addWidget(m_added);
    counts->addStretch(1);
    counts->addWidget(m_exists);
    report->addLayout(counts);
    // The titles must keep the order of `items` in showResult(), which fills m_lists and
    // m_listTexts by index. A title added or moved here alone would put words under the wrong
    // heading.
    for (const char16_t* title : {u"Не найдены", u"Пропущены", u"Слишком длинные", u"В других колодах"}) {
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(12);
        lines->addWidget(new KorvanelDivider);
        auto* heading = new KorvanelLabel(InterfaceText::key(QString::fromUtf16(title)));
        heading->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
        lines->addWidget(heading);
        auto* words = new KorvanelLabel;
        words->setWordWrap(true);
        words->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(words);
        report->addWidget(list);
        m_lists.append(list);
        m_listTexts.append(words);
    }
    // A plain (flat) button; its title comes from the same table.
    m_newList->setFlat(true);
    KorvanelFocusRing::attach(m_newList, 4);
    m_newList->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    report->addWidget(m_newList, 0, Qt::AlignLeft);
    m_report->hide();
    column->addWidget(m_report);

    connect(m_field, &EditorField::textEdited, this, [this](const QString& text) {
        m_text = text;
        refreshState();
    });
    connect(m_newList, &QPushButton::clicked, this, [this] { startOver(); });
    setSubmit([this] { add(); });
    // Comes last because it uses the button, the counter and the field created above. It also sets
    // the first state: zero words, so submitting is off.
    retranslate();
}

void BulkWordsSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    EditorSheet::changeEvent(event);
}

void BulkWordsSheet::retranslate()
{
    m_newList->setText(KorvanelLocalization::text(QStringLiteral("Новый список")));
    refreshState();
    // The report's labels hold finished strings with the numbers already in them, so they have to
    // be built again from m_result in the new language.
    if (m_result)
        showResult();
}

void BulkWordsSheet::refreshState()
{
    const qsizetype count = BulkWordInput::words(m_text).size();
    m_counter->setInterfaceText(InterfaceText::verbatim(filled(QStringLiteral("%lld из 200 слов"), count)));
    if (count > BulkWordInput::maximumWords) {
        m_counter->setTextColor(systemRed);
    } else {
        m_counter->setTextColor(QColor());
        m_counter->setTextStyle(KorvanelTextStyle::secondary);
    }
    m_field->setEnabled(!m_result);
    // 1 and 200 words can be sent, 0 and 201 cannot. A stored result also blocks submitting, so a
    // list that was just added is not sent twice.
    setCanSubmit(count >= 1 && count <= BulkWordInput::maximumWords && !m_result);
}

void BulkWordsSheet::add()
{
    // A second submit during a request would start another run() with the same words.
    if (isBusy())
        return;
    const QStringList words = BulkWordInput::words(m_text);
    setBusy(true);
    // Removes the message of an earlier failed attempt before the new one starts.
    setError(std::nullopt);
    // Not kept and never cancelled: the answer reaches the sheet only while it exists.
    run(QPointer(this), QPointer(&m_model), words, m_deckID);
}

// Static, with its arguments held by value, because the coroutine can outlive the sheet. After the
// await it reaches the sheet only through the QPointer, which becomes null when the sheet is
// destroyed.
QCoro::Task<void> BulkWordsSheet::run(QPointer<BulkWordsSheet> sheet, QPointer<KorvanelModel> model, QList<QString> words,
                                      QString deckID)
{
    if (!model)
        co_return;
    std::optional<BulkAddResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await model->addWords(std::move(words), deckID);
    } catch (...) {
        // The failure is kept rather than shown here, so that one check of `sheet` below covers
        // both outcomes.
        failure = std::current_exception();
    }
    if (!sheet)
        co_return;
    if (failure) {
        sheet->setError(errorText(failure));
    } else {
        sheet->m_result = std::move(response);
        sheet->showResult();
    }
    sheet->setBusy(false);
    // Must follow the assignment of m_result, which decides whether the field is locked. After a
    // failure m_result is still empty, so the same words can be sent again.
    sheet->refreshState();
}

void BulkWordsSheet::showResult()
{
    // m_result is read unchecked: call this only once it has been set.
    const BulkAddResponse& result = *m_result;
    m_added->setInterfaceText(InterfaceText::verbatim(filled(QStringLiteral("Добавлено: %lld"), result.added)));
    m_exists->setInterfaceText(InterfaceText::verbatim(filled(QStringLiteral("Уже в колоде: %lld"), result.exists)));
    QStringList elsewhere;
    for (const BulkElsewhere& entry : result.elsewhere)
        elsewhere.append(entry.word);
    const QList<QStringList> items{result.notFound, result.skipped, result.tooLong, elsewhere};
    for (qsizetype i = 0; i < items.size(); ++i) {
        m_listTexts[i]->setInterfaceText(InterfaceText::verbatim(items[i].join(QStringLiteral(", "))));
        m_lists[i]->setVisible(!items[i].isEmpty());
    }
    m_report->show();
}

void BulkWordsSheet::startOver()
{
    // The field and m_text are emptied separately, so the count is right whether or not setText()
    // emits textEdited.
    m_text.clear();
    m_field->setText(QString());
    m_result.reset();
    m_report->hide();
    // Only after the reset above does this enable the field again; submitting stays off because no
    // words are left.
    refreshState();
}

} // namespace korvanel
