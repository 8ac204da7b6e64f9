#pragma once
// A small sample account served by the stand-in service, to run the
// application against by hand (tools/sample-account) and to keep the sample
// decodable in tests: a profile, 90 days of study activity, three decks of
// Japanese words with Russian translations and the review queue of their
// due and new cards; a small dictionary (searches, single and batched
// lookups with ranks), grammar points with examples and a cloze check,
// phrase translation and word audio (a short WAV made in code); the word
// 橋 with eight head groups of one reading and their pitch accents; どの and
// saitei (さいてい) with exact, frequent and other hits, pitch accents, furigana
// examples and grammar points for the dictionary screen; the
// grammar point 〜てしまう with Markdown, structure lines and three exercises;
// the words 吾輩, 名前 and 人間 of the sample run's books and those of its video's subtitles;
// media uploads (one file, or the JPEG frames of an animation); and the
// writes of the deck screens: card actions (deleting and moving cards change
// the account, the other actions are accepted), making, renaming and
// deleting decks (up to two made decks), bulk adds (which find the words
// already held but make no new cards) and saving a looked-up word.
//
// Every request must carry "Authorization: Bearer <token()>", else it gets
// 401 as from the service; a request for a route the account does not serve
// gets 404 with {"message":"Not found"}. To serve a further endpoint, add its
// route in install().

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace korvanel {

class StandInService;

class SampleAccount {
public:
    SampleAccount() = delete;

    // The one token the account accepts.
    static QString token();
    // The profile's name.
    static QString name();
    // The decks' identifiers, in the order of the deck list.
    static QStringList deckIDs();
    // How many cards the deck `deckID` holds (0 for another identifier).
    static int cardCount(const QString& deckID);
    // The message of the answer to a request without the account's token.
    static QString unauthorizedMessage();

    // Routes the account's endpoints on `service` and makes its fallback
    // answer as the service does for an unknown route. Due times, creation
    // times and the activity days (by the local calendar) are counted from
    // `now`.
    static void install(StandInService& service, const QDateTime& now = QDateTime::currentDateTimeUtc());
};

} // namespace korvanel
