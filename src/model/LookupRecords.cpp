/*
 * Compares lookup records and derives from a hit its head groups, the readings to offer and a copy
 * narrowed to one spelling. The head groups are the base: both the primary group and the narrowing
 * search only them, while the readings are gathered from all groups. Texts are matched under
 * canonical equivalence throughout, so two spellings that differ only in composition count as one.
 * Nothing here changes the hit it is called on.
 */
#include "model/LookupRecords.h"

#include "base/UnicodeText.h"
#include "model/DictionaryTextCleaner.h"

#include <QSet>

#include <algorithm>

namespace korvanel {
namespace {

bool same(const QString& a, const QString& b)
{
    return text::canonicallyEqual(a, b);
}

bool same(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // An absent text equals only another absent one, not an empty one; `*b` is read only once both
    // are known to be present.
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// A reading matches when none is asked for, or when it is the one asked for.
bool readingMatches(const QString& kana, const std::optional<QString>& reading)
{
    return !reading || reading->isEmpty() || same(kana, *reading);
}

// Takes `reading` into `taken` when it is new there. Readings are held in
// composed form, so canonically equivalent readings count once.
bool takeNew(QSet<QString>& taken, const QString& reading)
{
    // Only the key is composed; the caller keeps the reading as it was written, so the first form
    // met is the one shown.
    const QString key = text::nfc(reading);
    if (taken.contains(key))
        return false;
    taken.insert(key);
    return true;
}

} // namespace

QString LookupSense::id() const
{
    return source + u'-' + ru;
}

bool operator==(const LookupSense& a, const LookupSense& b)
{
    return same(a.source, b.source) && same(a.pos, b.pos) && same(a.tags, b.tags) && same(a.ru, b.ru);
}

QString LookupGroup::id() const
{
    return jp + u'-' + kana + u'-' + QString::number(accent.value_or(-1));
}

std::optional<FrequencyInfo> LookupGroup::frequencyInfo() const
{
    return FrequencyInfo::fromJitenRank(jitenRank);
}

bool operator==(const LookupGroup& a, const LookupGroup& b)
{
    return same(a.jp, b.jp) && same(a.kana, b.kana) && a.accent == b.accent && same(a.pos, b.pos) && same(a.tags, b.tags)
        && a.frequency == b.frequency && a.freq == b.freq && a.frequencyRank == b.frequencyRank && a.isCommon == b.isCommon
        && a.senses == b.senses && a.jitenRank == b.jitenRank;
}

QString LookupReadingVariant::id() const
{
    return reading + u'-' + headword.value_or(QString()) + u'-' + note.value_or(QString());
}

bool operator==(const LookupReadingVariant& a, const LookupReadingVariant& b)
{
    return same(a.reading, b.reading) && same(a.headword, b.headword) && same(a.note, b.note) && a.isKanaOnly == b.isKanaOnly;
}

QString LookupHit::id() const
{
    return jp + u'-' + kana + u'-' + ru;
}

QList<LookupGroup> LookupHit::headwordGroups() const
{
    if (!headGroups)
        return groups;
    // Clamping keeps first() within the list: of 3 groups, a count of 5 gives 3 and a count of -1
    // gives none.
    const qint64 count = std::clamp<qint64>(*headGroups, 0, groups.size());
    return groups.first(qsizetype(count));
}

std::optional<LookupGroup> LookupHit::primaryHeadwordGroup() const
{
    const QList<LookupGroup> heads = headwordGroups();
    for (const LookupGroup& group : heads) {
        if (same(group.jp, jp) && same(group.kana, kana))
            return group;
    }
    if (heads.isEmpty())
        return std::nullopt;
    return heads.first();
}

QList<LookupReadingVariant> LookupHit::readingVariants() const
{
    QList<LookupReadingVariant> variants;
    // Shared by both passes below, so a reading already given by a marker is not offered again by
    // a group, and the marker's headword and note win.
    QSet<QString> taken;
    for (const LookupGroup& group : groups) {
        for (const LookupSense& sense : group.senses) {
            for (const DictionaryTextCleaner::ReadingMarker& marker : DictionaryTextCleaner::readingMarkers(sense.ru)) {
                // The empty check comes first so that an empty reading never enters `taken`.
                if (!marker.reading.isEmpty() && takeNew(taken, marker.reading))
                    variants.append({marker.reading, marker.headword, marker.note, true});
            }
        }
    }
    for (const LookupGroup& group : groups) {
        const QString reading = text::trimmed(group.kana);
        if (reading.isEmpty() || !takeNew(taken, reading))
            continue;
        // A group written just as it is read has no separate headword to show, so the headword
        // stays absent and the variant is flagged as kana only.
        const bool kanaOnly = same(group.jp, group.kana);
        variants.append({reading, kanaOnly ? std::nullopt : std::optional<QString>(group.jp), std::nullopt, kanaOnly});
    }
    return variants;
}

std::optional<LookupHit> LookupHit::matchingSpelling(const QString& spelling, const std::optional<QString>& reading,
                                                     bool preservingHeadwordMatches) const
{
    const QList<LookupGroup> heads = headwordGroups();
    QList<LookupGroup> matches;
    for (const LookupGroup& group : heads) {
        if (same(group.jp, spelling) && readingMatches(group.kana, reading))
            matches.append(group);
    }
    // No head group fits, but the hit's own form may still do so, for example when `headGroups` is
    // 0; the hit is then returned whole, with its groups unfiltered.
    if (matches.isEmpty()) {
        if (same(jp, spelling) && readingMatches(kana, reading))
            return *this;
        return std::nullopt;
    }

    const LookupGroup& first = matches.first();
    LookupHit narrowed;
    narrowed.jp = spelling;
    narrowed.kana = first.kana;
    // When preserving, every head group stays, even those of another spelling or reading, and the
    // first match still supplies the reading, meaning and rank. Groups beyond the head ones are
    // dropped either way.
    narrowed.groups = preservingHeadwordMatches ? heads : matches;
    // Set to the full size so that headwordGroups() on the narrowed hit returns all the groups it
    // kept.
    narrowed.headGroups = narrowed.groups.size();
    // The meaning has to follow the chosen group, so it is taken from that group's first sense,
    // cleaned without a length limit; the hit's own text serves only when the group has no senses.
    narrowed.ru =
        first.senses.isEmpty() ? ru : DictionaryTextCleaner::clean(first.senses.first().ru, DictionaryTextCleaner::noLimit);
    // The hit's rank belongs to its own form and reading. For another form the group's rank is
    // used, even if absent, rather than lending it a rank that is not its own.
    narrowed.jitenRank = same(first.jp, jp) && same(first.kana, kana) ? jitenRank : first.jitenRank;
    narrowed.matchLength = matchLength;
    narrowed.contextual = contextual;
    return narrowed;
}

bool operator==(const LookupHit& a, const LookupHit& b)
{
    return same(a.jp, b.jp) && same(a.kana, b.kana) && a.matchLength == b.matchLength && a.headGroups == b.headGroups
        && a.contextual == b.contextual && same(a.ru, b.ru) && a.groups == b.groups && a.jitenRank == b.jitenRank;
}

bool operator==(const LookupResult& a, const LookupResult& b)
{
    return same(a.query, b.query) && a.hit == b.hit;
}

} // namespace korvanel
