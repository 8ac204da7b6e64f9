#include "model/CapturedText.h"

#include "base/UnicodeText.h"

#include <unicode/regex.h>

#include <memory>

namespace korvanel {

namespace {

// ICU's "\s" is the White_Space property, so it matches U+00A0, U+3000 and
// every line break; Qt's default "\s" is ASCII only.
const icu::RegexPattern* whitespaceRuns()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(u"\\s+", 0, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}

QString collapseWhitespace(const QString& text)
{
    const icu::RegexPattern* pattern = whitespaceRuns();
    if (!pattern)
        return text;
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return text;
    const icu::UnicodeString output = matcher->replaceAll(icu::UnicodeString(u' '), status);
    if (U_FAILURE(status))
        return text;
    return QString(reinterpret_cast<const QChar*>(output.getBuffer()), output.length());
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
    return a.source == b.source && text::canonicallyEqual(a.value, b.value)
        && sameOptionalText(a.sourceTitle, b.sourceTitle);
}

} // namespace korvanel
