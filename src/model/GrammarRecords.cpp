#include "model/GrammarRecords.h"

#include "model/KorvanelLocalization.h"

#include <unicode/regex.h>

#include <memory>

namespace korvanel {

namespace {

// ICU meaning: "." stops at every line terminator.
const icu::RegexPattern* markedPart()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(u"<g>.*?</g>", 0, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}

} // namespace

QString GrammarExample::id() const
{
    return jp + QLatin1Char('-') + answer.value_or(QString());
}

std::optional<QString> GrammarExample::exercise() const
{
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const icu::RegexPattern* pattern = markedPart();
    if (!pattern)
        return std::nullopt;
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(jp.utf16()), int32_t(jp.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher || !matcher->find(0, status) || U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString output = matcher->replaceAll(icu::UnicodeString(u"＿＿＿"), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(output.getBuffer()), output.length());
}

QString GrammarCheckResponse::verdictText() const
{
    return correct.value_or(false) ? KorvanelLocalization::text(QStringLiteral("Верно"))
                                   : KorvanelLocalization::text(QStringLiteral("Попробуйте ещё раз"));
}

} // namespace korvanel
