#pragma once
// The deck detail screen's card filters: the JLPT level, the script of the
// card's front and the word frequency, their stored forms and titles, the
// three application-wide stored settings ("deckCardsLevelFilter",
// "deckCardsScriptFilter", "deckCardsFrequencyFilter", each "all" by
// default), the rules for reading and toggling them, and the pass that turns
// a deck's cards into the list the screen shows.

#include "model/DeckCard.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvanel {

class SettingsStore;

class DeckCardFilters {
public:
    DeckCardFilters() = delete;

    // Cases in the order of every menu and stored list.
    enum class LevelFilter { all, n5, n4, n3, n2, n1 };
    enum class ScriptFilter { all, hiragana, katakana, kanji };
    enum class FrequencyFilter { all, frequentFirst, onlyFrequent, hideFrequent };

    static const QString levelKey;
    static const QString scriptKey;
    static const QString frequencyKey;

    static const QList<LevelFilter>& levelCases();
    static const QList<ScriptFilter>& scriptCases();
    static const QList<FrequencyFilter>& frequencyCases();

    static QString storedForm(LevelFilter level);
    static QString storedForm(ScriptFilter script);
    static QString storedForm(FrequencyFilter frequency);
    // The Russian titles (interface-text keys); a level's code is its title.
    static QString title(LevelFilter level);
    static QString title(ScriptFilter script);
    static QString title(FrequencyFilter frequency);
    // The case whose stored form is exactly `text`.
    static std::optional<LevelFilter> levelFilter(const QString& text);
    static std::optional<ScriptFilter> scriptFilter(const QString& text);
    static std::optional<FrequencyFilter> frequencyFilter(const QString& text);

    // The cases a stored list selects, in case order: pieces split at ","
    // (empty ones dropped, none trimmed) that equal a stored form exactly;
    // "all" and anything else select nothing. Empty: the filter is off.
    static QList<LevelFilter> selectedLevels(const QString& stored);
    static QList<ScriptFilter> selectedScripts(const QString& stored);
    // The stored list after switching `value` on or off among `options` (the
    // stored forms in case order): "all" when none or every option is left.
    static QString toggledFilter(const QString& value, const QString& stored, const QStringList& options);
    static QStringList levelOptions();
    static QStringList scriptOptions();

    // A rank in 1…100000, the same bound as the card's frequency label.
    static bool isFrequent(const DeckCard& card);

    // The stored choice, read once for a pass.
    struct Choice {
        QList<LevelFilter> levels;
        QList<ScriptFilter> scripts;
        // The stored frequency text; a text that names no case means all.
        QString frequency = QStringLiteral("all");

        static Choice read(const SettingsStore& store);
    };

    // `source` kept in order where the card passes the search (front,
    // reading and back against the query's candidates), the levels, the
    // scripts and the frequency filter, in that order; then reordered
    // frequent-first when the frequency choice says so.
    static QList<DeckCard> filteredDeckCards(const QList<DeckCard>& source, const QString& searchText, const Choice& choice);
    // The part of `filtered` the screen shows: as many cards as the model
    // has loaded so far.
    static QList<DeckCard> displayedCards(const QList<DeckCard>& filtered, qsizetype loadedCount);

    // The menu labels, in the interface language: the selected codes or
    // titles joined by ", ", else the title of "all".
    static QString levelLabel(const QString& stored);
    static QString scriptLabel(const QString& stored);
    static QString frequencyLabel(const QString& stored);
};

} // namespace korvanel
