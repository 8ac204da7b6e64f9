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
    if (head != QStringLiteral("Kenrowa") && !head.startsWith(QStringLiteral("JMdict")))
        return std::nullopt;
    const QString content = text::trimmed(line.mid(colon + 1));
    if (content.isEmpty())
        return std::nullopt;
    return SourceLine{head + QLatin1Char(':'), content};
}

QStringList ReviewAnswerView::lines(const QString& value)
{
    static const QRegularExpression beforeLabel(QStringLiteral("\\s+(?=(?:JMdict\\s*\\([^)]*\\)|Kenrowa):)"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString broken = value;
    broken.replace(beforeLabel, QStringLiteral("\n"));
    return DictionaryTextCleaner::lines(broken, true);
}

ReviewAnswerView::ReviewAnswerView(SettingsStore& settings, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QFont title2 = KorvanelStyles::font(KorvanelFont::title2);
    for (const QString& line : lines(value)) {
        if (const std::optional<SourceLine> split = sourceLine(line)) {
            auto* pair = new QVBoxLayout;
            pair->setSpacing(4);
            auto* source = new KorvanelLabel(InterfaceText::verbatim(split->source), this);
            source->setObjectName(QStringLiteral("answerSource"));
            source->setFont(KorvanelStyles::font(KorvanelFont::callout, QFont::DemiBold));
            source->setTextStyle(KorvanelTextStyle::secondary);
            pair->addWidget(source);
            auto* content = new FuriganaText(settings, split->content, this);
            content->setObjectName(QStringLiteral("answerLine"));
            content->setFont(title2);
            pair->addWidget(content);
            column->addLayout(pair);
        } else {
            auto* whole = new FuriganaText(settings, line, this);
            whole->setObjectName(QStringLiteral("answerLine"));
            whole->setFont(title2);
            column->addWidget(whole);
        }
    }
}

} // namespace korvanel
