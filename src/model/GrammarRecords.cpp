/*
 * Derives the identity, the fill-in exercise and the verdict text of grammar records from their
 * decoded fields.
 */
#include "model/GrammarRecords.h"

#include "model/IcuRegex.h"
#include "model/KorvanelLocalization.h"

namespace korvanel {

namespace {

// ICU meaning: "." stops at every line terminator.
const IcuRegex& markedPart()
{
    // The lazy ".*?" ends at the nearest closing tag, so "<g>a</g>b<g>c</g>" gives two blanks with
    // "b" kept between them.
    static const IcuRegex pattern(u"<g>.*?</g>");
    return pattern;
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
    const IcuRegex& pattern = markedPart();
    // Without this test an unmarked sentence would come back unchanged, as an exercise with no
    // blank.
    if (!pattern.firstMatch(jp))
        return std::nullopt;
    return pattern.replaceAll(jp, u"＿＿＿");
}

QString GrammarCheckResponse::verdictText() const
{
    return correct.value_or(false) ? KorvanelLocalization::text(QStringLiteral("Верно"))
                                   : KorvanelLocalization::text(QStringLiteral("Попробуйте ещё раз"));
}

} // namespace korvanel
