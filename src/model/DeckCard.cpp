/*
 * Chooses what a card shows from its overlapping, loosely typed members and builds the locally
 * edited copy of a card. The text accessors hand an ordered list of candidates to one helper that
 * returns the first non-blank one, so the order in each list is the precedence. Accent and context
 * accessors work the same way on raw JSON values: one that doesn't read counts as absent and the
 * next is tried. Nothing is cached and the card is never changed; an edit goes out to JSON and
 * back into a new card.
 */
#include "model/DeckCard.h"

#include "base/UnicodeText.h"
#include "model/IntegerText.h"
#include "model/KorvanelLocalization.h"

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {
namespace {

// The first present candidate that is not empty once trimmed, as trimmed.
std::optional<QString> firstNonEmpty(std::initializer_list<const std::optional<QString>*> candidates)
{
    // Holds pointers, so no text is copied until one is chosen; front "  " and jp " 猫 " give "猫".
    for (const std::optional<QString>* candidate : candidates) {
        if (!*candidate)
            continue;
        QString shown = text::trimmed(**candidate);
        if (!shown.isEmpty())
            return shown;
    }
    return std::nullopt;
}

// A named object keeps `word ? word->jp : none` an lvalue, so the accessors bind a reference
// instead of copying the optional.
const std::optional<QString> none;

// `accent` when its display text is an integer text, else the "accent"
// member of a `pitch` object when its display text is one.
std::optional<qint64> accentPosition(const std::optional<JSONValue>& accent, const std::optional<JSONValue>& pitch)
{
    if (accent) {
        if (const std::optional<QString> shown = accent->displayString()) {
            // An accent that is present but not an integer text doesn't end the search; `pitch` is
            // still tried.
            if (const std::optional<qint64> position = integerFromText(*shown))
                return position;
        }
    }
    if (pitch) {
        if (const JSONValue* member = pitch->member(u"accent"_s)) {
            if (const std::optional<QString> shown = member->displayString())
                return integerFromText(*shown);
        }
    }
    return std::nullopt;
}

// A loosely typed member read as a record, when it is an object that reads.
template<class Record>
std::optional<Record> objectAs(const std::optional<JSONValue>& member)
{
    if (!member || member->kind() != JSONValue::Kind::object)
        return std::nullopt;
    // Only DecodeError becomes "absent"; other exceptions pass through to the caller.
    try {
        return json::decode<Record>(*member);
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<qint64> CardWord::pitchAccent() const
{
    return accentPosition(accent, pitch);
}

QString DeckCard::displayFront() const
{
    const std::optional<QString>& wordJp = word ? word->jp : none;
    if (std::optional<QString> shown = firstNonEmpty({&front, &jp, &wordJp, &reading, &kana}))
        return *std::move(shown);
    return KorvanelLocalization::text(u"Карточка"_s);
}

QString DeckCard::displayBack() const
{
    const std::optional<QString>& wordRu = word ? word->ru : none;
    return firstNonEmpty({&back, &ru, &wordRu}).value_or(QString());
}

QString DeckCard::displayReading() const
{
    const std::optional<QString>& wordKana = word ? word->kana : none;
    return firstNonEmpty({&reading, &kana, &wordKana}).value_or(QString());
}

QString DeckCard::id() const
{
    // Tested for presence, not content, so an empty `cardId` is returned as it is.
    if (cardId)
        return *cardId;
    // Cards without a `cardId` that show the same front share this id, and it changes when the
    // shown front does: "猫" gives "deck-card-猫".
    return u"deck-card-"_s + displayFront();
}

std::optional<qint64> DeckCard::pitchAccent() const
{
    if (const std::optional<qint64> own = accentPosition(accent, pitch))
        return own;
    return word ? word->pitchAccent() : std::nullopt;
}

std::optional<FrequencyInfo> DeckCard::frequencyInfo() const
{
    return FrequencyInfo::fromJitenRank(jitenRank);
}

std::optional<MiningContext> DeckCard::savedMiningContext() const
{
    // A `scene` object that fails to decode is passed over, so a readable `textContext` can still
    // win.
    for (const std::optional<JSONValue>* candidate : {&scene, &textContext, &context}) {
        if (std::optional<MiningContext> saved = objectAs<MiningContext>(*candidate))
            return saved;
    }
    return std::nullopt;
}

std::optional<MiningVideoContext> DeckCard::miningVideoContext() const
{
    return objectAs<MiningVideoContext>(video);
}

DeckCard DeckCard::applyingEditorUpdate(const CardActionRequest& request) const
{
    try {
        // Through the card's own JSON form, so that the result is exactly
        // what decoding the edited card would give.
        const JSONValue encoded = json::toJSONValue(*this);
        if (!encoded.object())
            return *this;
        JSONValue::Object members = *encoded.object();
        if (request.action == u"update") {
            const std::pair<QString, const std::optional<QString>*> edits[] = {
                {u"front"_s, &request.front},         {u"back"_s, &request.back},
                {u"reading"_s, &request.reading},     {u"partOfSpeech"_s, &request.partOfSpeech},
                {u"exampleJp"_s, &request.exampleJp}, {u"exampleRu"_s, &request.exampleRu},
                {u"note"_s, &request.note},
            };
            // An absent value leaves the member alone, while a present empty text overwrites it.
            for (const auto& [name, value] : edits) {
                if (*value)
                    members.insert(name, JSONValue::fromString(**value));
            }
        }
        // Applies to every action, "update" included. The explicit flag is tested first, so
        // "suspend" with `suspended` false leaves the card unsuspended.
        if (request.suspended)
            members.insert(u"suspended"_s, JSONValue::fromBool(*request.suspended));
        else if (request.action == u"suspend")
            members.insert(u"suspended"_s, JSONValue::fromBool(true));
        else if (request.action == u"unsuspend")
            members.insert(u"suspended"_s, JSONValue::fromBool(false));
        return json::decode<DeckCard>(json::encode(JSONValue::fromObject(std::move(members))));
    } catch (const json::DecodeError&) {
        // All edits are dropped together, so a caller never gets a half-edited card.
        return *this;
    }
}

} // namespace korvanel
