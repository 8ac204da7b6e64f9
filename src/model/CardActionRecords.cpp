/*
 * Builds the nested context object by hand, because its rule for absent fields differs from field
 * to field.
 */
#include "model/CardActionRecords.h"

namespace korvanel {

std::optional<JSONValue> AddVocabularyRequest::textBody() const
{
    if (!text)
        return std::nullopt;
    JSONValue::Object body;
    body.insert(QStringLiteral("kind"), JSONValue::fromString(text->kind));
    body.insert(QStringLiteral("sourceUrl"), JSONValue::fromString(text->sourceUrl.value_or(QString())));
    body.insert(QStringLiteral("sourceTitle"), JSONValue::fromString(text->sourceTitle.value_or(QString())));
    body.insert(QStringLiteral("snippet"), JSONValue::fromString(text->snippet));
    // An absent image or audio gets no key at all, whereas an absent sourceUrl above is written as
    // an empty text.
    if (text->image)
        body.insert(QStringLiteral("image"), JSONValue::fromString(*text->image));
    if (text->audio)
        body.insert(QStringLiteral("audio"), JSONValue::fromString(*text->audio));
    return JSONValue::fromObject(std::move(body));
}

} // namespace korvanel
