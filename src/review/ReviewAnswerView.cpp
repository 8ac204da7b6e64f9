/*
 * Turns an answer string into a column of captioned rows. `lines` breaks the text before source
 * labels and cleans it, `sourceLine` separates a label from what follows, and `showLines` writes
 * the result into rows that are added when needed and otherwise reused. A changed value takes the
 * same path again.
 */
#include "review/ReviewAnswerView.h"

#include "base/UnicodeText.h"
#include "model/DictionaryTextCleaner.h"
#include "presentation/FuriganaText.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvanel {

std::optional<ReviewAnswerView::SourceLine> ReviewAnswerView::sourceLine(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString head = text::trimmed(line.left(colon));
    // The prefix test admits any suffix: "JMdict (ru): дом" gives "JMdict (ru):" and "дом", while
    // "Note: x" has no source and stays whole.
    if (head != QStringLiteral("Kenrowa") && !head.startsWith(QStringLiteral("JMdict")))
        return std::nullopt;
    const QString content = text::trimmed(line.mid(colon + 1));
    if (content.isEmpty())
        return std::nullopt;
    return SourceLine{head + QLatin1Char(':'), content};
}

QStringList ReviewAnswerView::lines(const QString& value)
{
    // The lookahead consumes just the white space, so the label survives the replacement: "a
    // JMdict (ru): b Kenrowa: c" becomes "a", "JMdict (ru): b" and "Kenrowa: c" before cleaning.
    static const QRegularExpression beforeLabel(QStringLiteral("\\s+(?=(?:JMdict\\s*\\([^)]*\\)|Kenrowa):)"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString broken = value;
    broken.replace(beforeLabel, QStringLiteral("\n"));
    return DictionaryTextCleaner::lines(broken, true);
}

ReviewAnswerView::ReviewAnswerView(SettingsStore& settings, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_value(value)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    showLines();
}

void ReviewAnswerView::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    showLines();
}

void ReviewAnswerView::showLines()
{
    // Each line is a caption over its content; a line without a source label
    // hides the caption, and lines an earlier answer left over are hidden.
    const QStringList shown = lines(m_value);
    // The cast holds because the constructor installs a QVBoxLayout before its first call here.
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (m_lines.size() < shown.size()) {
        auto* pair = new QVBoxLayout;
        pair->setSpacing(4);
        Line line;
        line.source = new KorvanelLabel(InterfaceText::verbatim(QString()), this);
        line.source->setObjectName(QStringLiteral("answerSource"));
        line.source->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
        line.source->setTextStyle(KorvanelTextStyle::secondary);
        pair->addWidget(line.source);
        line.content = new FuriganaText(m_settings, QString(), this);
        line.content->setObjectName(QStringLiteral("answerLine"));
        line.content->setFont(KorvanelStyles::font(KorvanelFont::title2));
        pair->addWidget(line.content);
        column->addLayout(pair);
        m_lines.append(line);
    }
    // Runs over the rows made, not the lines to show: with three rows and one line, the second and
    // third are hidden.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines.at(i);
        if (i >= shown.size()) {
            line.source->hide();
            line.content->hide();
            continue;
        }
        const std::optional<SourceLine> split = sourceLine(shown.at(i));
        // A line without a source also clears the caption left by the previous answer.
        line.source->setInterfaceText(InterfaceText::verbatim(split ? split->source : QString()));
        line.source->setVisible(split.has_value());
        line.content->setValue(split ? split->content : shown.at(i));
        line.content->setVisible(true);
    }
}

} // namespace korvanel
