/*
 * Turns a deck's cards into the list a screen shows, from a search text and three stored filter
 * texts. Three constant tables tie a case to its stored text and title, and the lookups in both
 * directions go through them. Choice::read turns the settings into a choice, filteredDeckCards
 * tests the cards against it, and displayedCards then cuts the result to the loaded count.
 * toggledFilter returns a new stored text and saves nothing itself, so the caller has to store it
 * before the next read can see it.
 */
#include "deckviews/DeckCardFilters.h"

#include "base/SettingsStore.h"
#include "lookup/FrequencySort.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/IcuRegex.h"
#include "model/KorvanelLocalization.h"

#include <QSet>

#include <array>
#include <vector>

namespace korvanel {

namespace {

// One case with its saved text and the interface-text key of its title. Both pointers refer to
// string literals, so the table can be constexpr and nothing has to be freed.
struct LevelRow {
    DeckCardFilters::LevelFilter level;
    const char16_t* stored;
    const char16_t* title;
};
struct ScriptRow {
    DeckCardFilters::ScriptFilter script;
    const char16_t* stored;
    const char16_t* title;
};
struct FrequencyRow {
    DeckCardFilters::FrequencyFilter frequency;
    const char16_t* stored;
    const char16_t* title;
};

using L = DeckCardFilters::LevelFilter;
using S = DeckCardFilters::ScriptFilter;
using F = DeckCardFilters::FrequencyFilter;

// The rows must stand in enum order, because storedForm and title use the case's value as an
// index: L::n4 is 2 and levelRows[2] is the N4 row. A new case needs its row at the same position.
// The two tables below follow the same rule.
constexpr std::array levelRows{
    LevelRow{L::all, u"all", u"Все уровни"}, LevelRow{L::n5, u"N5", u"N5"}, LevelRow{L::n4, u"N4", u"N4"},
    LevelRow{L::n3, u"N3", u"N3"},           LevelRow{L::n2, u"N2", u"N2"}, LevelRow{L::n1, u"N1", u"N1"},
};
constexpr std::array scriptRows{
    ScriptRow{S::all, u"all", u"Все системы"},
    ScriptRow{S::hiragana, u"hiragana", u"Хирагана"},
    ScriptRow{S::katakana, u"katakana", u"Катакана"},
    ScriptRow{S::kanji, u"kanji", u"Кандзи"},
};
constexpr std::array frequencyRows{
    FrequencyRow{F::all, u"all", u"Все слова"},
    FrequencyRow{F::frequentFirst, u"frequentFirst", u"Частотные сначала"},
    FrequencyRow{F::onlyFrequent, u"onlyFrequent", u"Только частотные"},
    FrequencyRow{F::hideFrequent, u"hideFrequent", u"Скрыть частотные"},
};

QString text(const char16_t* literal)
{
    return QString::fromUtf16(literal);
}

// Split at "," with empty pieces dropped and nothing trimmed.
QStringList pieces(const QString& stored)
{
    return stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The script tests, compiled once. Script, not script extensions: 。, 、
// and ・ belong to no Japanese script, ー only through the class.
const IcuRegex& hiraganaPattern()
{
    // The anchors make the test cover the whole front: ひらがな passes, 食べる fails on 食, and an empty
    // front fails because + needs one character.
    static const IcuRegex pattern(u"^[\\p{sc=Hiragana}ー]+$");
    return pattern;
}
const IcuRegex& katakanaPattern()
{
    static const IcuRegex pattern(u"^[\\p{sc=Katakana}ー]+$");
    return pattern;
}
const IcuRegex& kanjiPattern()
{
    // Without anchors one Han character anywhere is enough, so 食べる passes here though it fails the
    // hiragana test. A front mixing hiragana and katakana without kanji passes none of the three.
    static const IcuRegex pattern(u"\\p{sc=Han}");
    return pattern;
}

const IcuRegex& patternOf(S script)
{
    // S::all has no pattern of its own and ends at the kanji one. selectedScripts leaves it out,
    // so a choice made by Choice::read does not bring it here.
    switch (script) {
    case S::hiragana: return hiraganaPattern();
    case S::katakana: return katakanaPattern();
    case S::kanji:
    case S::all: break;
    }
    return kanjiPattern();
}

} // namespace

// The names under which the settings are saved. After a rename, read would miss the value kept
// under the old name and fall back to "all".
const QString DeckCardFilters::levelKey = QStringLiteral("deckCardsLevelFilter");
const QString DeckCardFilters::scriptKey = QStringLiteral("deckCardsScriptFilter");
const QString DeckCardFilters::frequencyKey = QStringLiteral("deckCardsFrequencyFilter");

const QList<L>& DeckCardFilters::levelCases()
{
    static const QList<L> cases{L::all, L::n5, L::n4, L::n3, L::n2, L::n1};
    return cases;
}

const QList<S>& DeckCardFilters::scriptCases()
{
    static const QList<S> cases{S::all, S::hiragana, S::katakana, S::kanji};
    return cases;
}

const QList<F>& DeckCardFilters::frequencyCases()
{
    static const QList<F> cases{F::all, F::frequentFirst, F::onlyFrequent, F::hideFrequent};
    return cases;
}

QString DeckCardFilters::storedForm(L level)
{
    // Indexes the table by the case's value, without a search, which relies on the row order
    // above.
    return text(levelRows[std::size_t(level)].stored);
}

QString DeckCardFilters::storedForm(S script)
{
    return text(scriptRows[std::size_t(script)].stored);
}

QString DeckCardFilters::storedForm(F frequency)
{
    return text(frequencyRows[std::size_t(frequency)].stored);
}

QString DeckCardFilters::title(L level)
{
    return text(levelRows[std::size_t(level)].title);
}

QString DeckCardFilters::title(S script)
{
    return text(scriptRows[std::size_t(script)].title);
}

QString DeckCardFilters::title(F frequency)
{
    return text(frequencyRows[std::size_t(frequency)].title);
}

std::optional<L> DeckCardFilters::levelFilter(const QString& value)
{
    // An exact comparison, letter case included: "N5" gives L::n5, "n5" gives none. "all" is found
    // here as L::all, while selectedLevels skips it.
    for (const LevelRow& row : levelRows) {
        if (value == QStringView(row.stored))
            return row.level;
    }
    return std::nullopt;
}

std::optional<S> DeckCardFilters::scriptFilter(const QString& value)
{
    for (const ScriptRow& row : scriptRows) {
        if (value == QStringView(row.stored))
            return row.script;
    }
    return std::nullopt;
}

std::optional<F> DeckCardFilters::frequencyFilter(const QString& value)
{
    for (const FrequencyRow& row : frequencyRows) {
        if (value == QStringView(row.stored))
            return row.frequency;
    }
    return std::nullopt;
}

QList<L> DeckCardFilters::selectedLevels(const QString& stored)
{
    const QStringList parts = pieces(stored);
    QList<L> selected;
    // Walks the table rather than the pieces, so the result is in case order and free of
    // duplicates: "N1,N5,N1" gives n5, n1.
    for (const LevelRow& row : levelRows) {
        if (row.level != L::all && parts.contains(text(row.stored)))
            selected.append(row.level);
    }
    return selected;
}

QList<S> DeckCardFilters::selectedScripts(const QString& stored)
{
    const QStringList parts = pieces(stored);
    QList<S> selected;
    for (const ScriptRow& row : scriptRows) {
        if (row.script != S::all && parts.contains(text(row.stored)))
            selected.append(row.script);
    }
    return selected;
}

QString DeckCardFilters::toggledFilter(const QString& value, const QString& stored, const QStringList& options)
{
    // Pieces that are not among the options are dropped, so "all" starts as an empty set: toggling
    // "N3" on "all" gives "N3".
    QSet<QString> chosen;
    for (const QString& piece : pieces(stored)) {
        if (options.contains(piece))
            chosen.insert(piece);
    }
    // `value` has to be one of the options, since it counts towards the size compared below while
    // the join takes options alone.
    if (chosen.contains(value))
        chosen.remove(value);
    else
        chosen.insert(value);
    // Choosing everything filters nothing, so it is stored like choosing nothing: with
    // "N5,N4,N3,N2" stored, adding N1 makes five of five and gives "all".
    if (chosen.isEmpty() || chosen.size() == options.size())
        return QStringLiteral("all");
    QStringList ordered;
    // A QSet has no order, so the options supply it and equal choices give equal texts.
    for (const QString& option : options) {
        if (chosen.contains(option))
            ordered.append(option);
    }
    return ordered.join(QLatin1Char(','));
}

QStringList DeckCardFilters::levelOptions()
{
    return {QStringLiteral("N5"), QStringLiteral("N4"), QStringLiteral("N3"), QStringLiteral("N2"), QStringLiteral("N1")};
}

QStringList DeckCardFilters::scriptOptions()
{
    return {QStringLiteral("hiragana"), QStringLiteral("katakana"), QStringLiteral("kanji")};
}

bool DeckCardFilters::isFrequent(const DeckCard& card)
{
    // A missing rank, 0 or a negative one counts as not frequent; 100000 is still frequent, 100001
    // is not.
    return card.jitenRank && *card.jitenRank >= 1 && *card.jitenRank <= 100000;
}

DeckCardFilters::Choice DeckCardFilters::Choice::read(const SettingsStore& store)
{
    const QString all = QStringLiteral("all");
    Choice choice;
    // A setting not yet stored reads as "all", which selects no case and so leaves the filter off.
    choice.levels = selectedLevels(store.text(levelKey).value_or(all));
    choice.scripts = selectedScripts(store.text(scriptKey).value_or(all));
    choice.frequency = store.text(frequencyKey).value_or(all);
    return choice;
}

QList<DeckCard> DeckCardFilters::filteredDeckCards(const QList<DeckCard>& source, const QString& searchText, const Choice& choice)
{
    // Everything a card is tested against is made once for the pass.
    const QStringList candidates = SearchQueryNormalizer::lookupCandidates(searchText);
    // Without a non-empty candidate the search test is skipped for all cards.
    const bool searching = std::any_of(candidates.cbegin(), candidates.cend(), [](const QString& c) { return !c.isEmpty(); });
    QStringList levelCodes;
    for (const L level : choice.levels)
        levelCodes.append(storedForm(level));
    // The pointers refer to the function-local static patterns, which live until the program ends.
    QList<const IcuRegex*> patterns;
    for (const S script : choice.scripts)
        patterns.append(&patternOf(script));
    // An unknown text gives no value, which equals none of the cases compared below, so it works
    // like F::all.
    const std::optional<F> frequency = frequencyFilter(choice.frequency);

    // The passing cards are noted first and copied once, into a list of
    // their exact size: a card is a large record.
    std::vector<const DeckCard*> passed;
    for (const DeckCard& card : source) {
        const QString front = card.displayFront();
        if (searching && !SearchQueryNormalizer::matches({front, card.displayReading(), card.displayBack()}, candidates))
            continue;
        // With a level chosen, a card without a level, or with one that has no display text, is
        // left out.
        if (!levelCodes.isEmpty()) {
            const std::optional<QString> shown = card.level ? card.level->displayString() : std::nullopt;
            if (!shown)
                continue;
            const QString upper = shown->toUpper();
            // One matching code is enough, and it may stand anywhere in the upper-cased text: a
            // level shown as "jlpt n3" passes for N3.
            if (std::none_of(levelCodes.cbegin(), levelCodes.cend(), [&](const QString& code) { return upper.contains(code); }))
                continue;
        }
        // The front has to match just one of the chosen scripts, so choosing more scripts widens
        // the list.
        if (!patterns.isEmpty() && std::none_of(patterns.cbegin(), patterns.cend(), [&](const IcuRegex* p) {
                return p->firstMatch(front).has_value();
            }))
            continue;
        if (frequency == F::onlyFrequent && !isFrequent(card))
            continue;
        if (frequency == F::hideFrequent && isFrequent(card))
            continue;
        // Points into `source`, which stays unchanged until the copies below are made.
        passed.push_back(&card);
    }
    // Every card passed, in its order: the same list, shared, not copied.
    if (passed.size() == size_t(source.size()) && frequency != F::frequentFirst)
        return source;
    QList<DeckCard> kept;
    kept.reserve(qsizetype(passed.size()));
    for (const DeckCard* card : passed)
        kept.append(*card);
    if (frequency == F::frequentFirst) {
        // The first member is 0 for all cards, so the rank alone tells two frequent cards apart.
        // The rank is read after isFrequent has shown that it exists.
        return stableFrequencySort(kept, [](const DeckCard& card) -> std::optional<FrequencyPriority> {
            if (!isFrequent(card))
                return std::nullopt;
            return FrequencyPriority{0, *card.jitenRank};
        });
    }
    return kept;
}

QList<DeckCard> DeckCardFilters::displayedCards(const QList<DeckCard>& filtered, qsizetype loadedCount)
{
    // With 120 cards and 50 loaded, the first 50 are returned. A negative count is raised to 0,
    // because QList::first must not get a negative length.
    return filtered.size() <= loadedCount ? filtered : filtered.first(std::max<qsizetype>(0, loadedCount));
}

QString DeckCardFilters::levelLabel(const QString& stored)
{
    const QList<L> levels = selectedLevels(stored);
    if (levels.isEmpty())
        return KorvanelLocalization::text(title(L::all));
    // Codes are shown untranslated, so "N1,N5" becomes "N5, N1". scriptLabel translates its titles
    // one by one instead.
    QStringList codes;
    for (const L level : levels)
        codes.append(storedForm(level));
    return codes.join(QStringLiteral(", "));
}

QString DeckCardFilters::scriptLabel(const QString& stored)
{
    const QList<S> scripts = selectedScripts(stored);
    if (scripts.isEmpty())
        return KorvanelLocalization::text(title(S::all));
    QStringList titles;
    for (const S script : scripts)
        titles.append(KorvanelLocalization::text(title(script)));
    return titles.join(QStringLiteral(", "));
}

QString DeckCardFilters::frequencyLabel(const QString& stored)
{
    // A text that names no case is labelled as "all", in line with how filteredDeckCards treats
    // it.
    return KorvanelLocalization::text(title(frequencyFilter(stored).value_or(F::all)));
}

} // namespace korvanel
