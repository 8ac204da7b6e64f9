#include "model/CapturedText.h"

#include "base/UnicodeText.h"
#include "model/IcuRegex.h"

namespace korvanel {

namespace {

// ICU's "\s" is the White_Space property, so it matches U+00A0, U+3000 and
// every line break; Qt's default "\s" is ASCII only.
QString collapseWhitespace(const QString& text)
{
    static const IcuRegex whitespaceRuns(u"\\s+");
    return whitespaceRuns.replaceAll(text, u" ");
}

bool sameOptionalText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || text::canonicallyEqual(*a, *b);
}

} // namespace

QString CapturedText::normalized() const
{
    return text::trimmed(collapseWhitespace(value));
}

std::optional<MiningContext> CapturedText::clipboardContext() const
{
    if (source != Source::clipboard)
        return std::nullopt;
    MiningContext context;
    context.kind = QStringLiteral("reading");
    context.sourceTitle = sourceTitle.value_or(QStringLiteral("Буфер обмена"));
    context.snippet = normalized();
    return context;
}

bool operator==(const CapturedText& a, const CapturedText& b)
{
    return a.source == b.source && text::canonicallyEqual(a.value, b.value) && sameOptionalText(a.sourceTitle, b.sourceTitle);
}

} // namespace korvanel
