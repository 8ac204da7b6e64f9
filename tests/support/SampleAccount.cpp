/*
 * Answers the endpoints of a study service for a client under test. install() builds one Account
 * from the word table and the given moment, and the handlers it registers share that account, so a
 * deck edit, a card move or a grade shows in later answers. Read handlers compute their JSON from
 * the account at each request; write handlers change the account or its ReviewLog, or merely
 * accept. The dictionary, grammar, media and hand-written card routes keep no account state. All
 * routes but the two sample media files check the token first, and so does the fallback that
 * answers 404.
 */
#include "support/SampleAccount.h"

#include "support/MultipartForm.h"
#include "support/StandInService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// The account's data is a fixed table of words; everything the endpoints
// answer is derived from it and from the moment of install(), so the answers
// agree with each other (the due counts match the queue, the deck counts
// match the card pages, the streak matches the activity).

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

namespace {

// ---- The words ----------------------------------------------------------------

constexpr int newCard = -1; // `dueInDays` of a card never studied

// One row of a deck's table. Rows are filled by position, so a field put in the middle shifts the
// values of all existing rows. The pointers refer to string literals, which live as long as the
// program.
struct Word {
    const char* jp;
    const char* kana;
    const char* ru;
    const char* level;
    const char* partOfSpeech;
    const char* exampleJp;
    const char* exampleRu;
    int accent;
    int dueInDays; // newCard, 0 (due today) or the days until it falls due
};

// The ID becomes part of the routes and of the card IDs ("food" gives "food-11"), and a word's
// place in `words` gives its number, so a row inserted in the middle renumbers the cards after it.
struct SampleDeck {
    const char* id;
    const char* name;
    const char* description;
    bool isDefault;
    std::vector<Word> words;
};

// Built once, on first use, and constant from then on. Cards and handlers keep pointers into this
// table, so it must neither be rebuilt nor become a temporary.
const std::vector<SampleDeck>& sampleDecks()
{
    static const std::vector<SampleDeck> all{
        {"n5-basics",
         "Базовая лексика N5",
         "Самые частые слова первого уровня.",
         true,
         {
             {"水", "みず", "вода", "N5", "существительное", "水を一杯ください。", "Стакан воды, пожалуйста.", 0, 0},
             {"食べる", "たべる", "есть, кушать", "N5", "глагол", "朝ご飯を食べる。", "Завтракать.", 2, 0},
             {"学校", "がっこう", "школа", "N5", "существительное", "学校は駅の近くです。", "Школа рядом со станцией.", 0, 3},
             {"先生", "せんせい", "учитель", "N5", "существительное", "先生に質問します。", "Я задаю вопрос учителю.", 3, 0},
             {"友達", "ともだち", "друг", "N5", "существительное", "友達と映画を見ました。", "Я смотрел фильм с другом.", 0, 6},
             {"大きい", "おおきい", "большой", "N5", "прилагательное", "大きい犬がいます。", "Там большая собака.", 3, 0},
             {"新しい", "あたらしい", "новый", "N5", "прилагательное", "新しい靴を買いました。", "Я купил новую обувь.", 4, 12},
             {"行く", "いく", "идти, ехать", "N5", "глагол", "明日、東京に行きます。", "Завтра я еду в Токио.", 0, 0},
             {"見る", "みる", "смотреть, видеть", "N5", "глагол", "テレビを見る。", "Смотреть телевизор.", 1, 1},
             {"本", "ほん", "книга", "N5", "существительное", "この本はとても面白い。", "Эта книга очень интересная.", 1, 20},
             {"時間", "じかん", "время", "N5", "существительное", "時間がありません。", "У меня нет времени.", 0, newCard},
             {"雨", "あめ", "дождь", "N5", "существительное", "雨が降っています。", "Идёт дождь.", 1, newCard},
             {"静か", "しずか", "тихий, спокойный", "N5", "на-прилагательное", "図書館は静かです。", "В библиотеке тихо.", 1,
              newCard},
             {"毎日", "まいにち", "каждый день", "N5", "наречие", "毎日日本語を勉強します。", "Я каждый день учу японский.", 1,
              newCard},
         }},
        {"food",
         "Еда и кухня",
         "Продукты, блюда и всё, что нужно в ресторане.",
         false,
         {
             {"ご飯", "ごはん", "варёный рис; еда", "N5", "существительное", "ご飯ができました。", "Еда готова.", 1, 0},
             {"魚", "さかな", "рыба", "N5", "существительное", "魚を焼きます。", "Я жарю рыбу.", 0, 2},
             {"野菜", "やさい", "овощи", "N5", "существительное", "野菜を毎日食べましょう。", "Давайте есть овощи каждый день.",
              0, 0},
             {"おいしい", "おいしい", "вкусный", "N5", "прилагательное", "このラーメンはおいしい。", "Этот рамен вкусный.", 0, 5},
             {"料理", "りょうり", "блюдо; готовка", "N4", "существительное", "母は料理が上手です。", "Мама хорошо готовит.", 1,
              0},
             {"飲む", "のむ", "пить", "N5", "глагол", "お茶を飲みませんか。", "Не выпить ли нам чаю?", 1, 9},
             {"ケーキ", "ケーキ", "торт", "N5", "существительное", "ケーキを二つ買ってください。", "Купи, пожалуйста, два торта.",
              1, newCard},
             {"甘い", "あまい", "сладкий", "N5", "прилагательное", "このケーキは甘すぎる。", "Этот торт слишком сладкий.", 0,
              newCard},
             {"箸", "はし", "палочки для еды", "N4", "существительное", "箸で食べるのは難しい。", "Есть палочками трудно.", 1,
              newCard},
             {"注文", "ちゅうもん", "заказ", "N3", "существительное", "注文をお願いします。", "Примите заказ, пожалуйста.", 0,
              newCard},
             {"辛い", "からい", "острый", "N4", "прилагательное", "辛い料理が好きです。", "Я люблю острую еду.", 2, 0},
         }},
        {"travel",
         "Путешествия",
         "Вокзал, аэропорт, гостиница и дорога.",
         false,
         {
             {"駅", "えき", "станция, вокзал", "N5", "существительное", "駅まで歩いて十分です。",
              "До станции десять минут пешком.", 1, 0},
             {"切符", "きっぷ", "билет", "N5", "существительное", "切符を買いました。", "Я купил билет.", 0, 4},
             {"空港", "くうこう", "аэропорт", "N4", "существительное", "空港までバスで行きます。",
              "До аэропорта я еду на автобусе.", 0, 0},
             {"旅行", "りょこう", "путешествие, поездка", "N4", "существительное", "来月、京都へ旅行します。",
              "В следующем месяце я еду в Киото.", 0, 15},
             {"地図", "ちず", "карта", "N5", "существительное", "地図を見せてください。", "Покажите, пожалуйста, карту.", 1, 0},
             {"荷物", "にもつ", "багаж, вещи", "N4", "существительное", "荷物が重いです。", "Багаж тяжёлый.", 1, 7},
             {"予約", "よやく", "бронирование", "N3", "существительное", "ホテルを予約しました。", "Я забронировал отель.", 0,
              newCard},
             {"道", "みち", "дорога, путь", "N5", "существительное", "道に迷いました。", "Я заблудился.", 0, newCard},
             {"乗る", "のる", "садиться (в транспорт), ехать", "N5", "глагол", "電車に乗ります。", "Я сажусь в поезд.", 0,
              newCard},
             {"遠い", "とおい", "далёкий", "N5", "прилагательное", "海はここから遠いです。", "Море далеко отсюда.", 0, 0},
             {"案内", "あんない", "сопровождение; справка", "N3", "существительное", "駅の案内所はどこですか。",
              "Где справочное бюро станции?", 3, newCard},
         }},
    };
    return all;
}

// ---- The account, made from the words at install() --------------------------

struct Card {
    QString id;
    // A move changes this field alone; the card's ID goes on naming the deck it was made for, so
    // never read the deck from the ID.
    QString deckID;
    // Points into the static word table. makeAccount() sets it for each card, and the JSON
    // functions rely on that and dereference it without a check.
    const Word* word = nullptr;
    QString state; // "new", "learning" or "review"
    QDateTime createdAt;
    // Absent for a new card, which keeps new cards out of the due counts and out of
    // nextVocabDue().
    std::optional<QDateTime> due;

    // The bound is inclusive: a card due at exactly `now` counts as due. nextVocabDue() asks for a
    // strictly later time, so no card falls under both.
    bool isDueNow(const QDateTime& now) const { return due && *due <= now; }
};

struct ActivityDay {
    QDate date;
    qint64 reviewsDone = 0;
    qint64 newVocab = 0;
    qint64 newGrammar = 0;

    bool isActive() const { return reviewsDone + newVocab + newGrammar > 0; }
};

// Grammar is not in the decks; the account-wide figures only.
constexpr qint64 grammarTotal = 40;
// Of the 40 points 18 are learned, so overview() reports the other 22 as new.
constexpr qint64 grammarLearned = 18;
// Added to the size of the vocabulary queue in the due totals, but only in answers about the whole
// account.
constexpr qint64 grammarDue = 3;
// Today's work so far.
constexpr qint64 todayVocabDone = 12;
// Together with the 12 words above this makes today's 14 reviews, the figure that overview(),
// stats() and statsToday() share.
constexpr qint64 todayGrammarDone = 2;
// How many days of activity there are. It bounds the "days" parameter of the statistics and ends
// the loop in streak(), which would otherwise run on for as long as it met no rest day.
constexpr qint64 longestActivity = 365;

// A deck made or renamed through the service while the account runs.
struct DeckEdit {
    QString name;
    QString description;
};

// The grades of this run: graded cards leave the queue until their grade is
// undone; the undo takes back the last grade only.
struct ReviewLog {
    QStringList graded;      // in the order they were graded
    bool failedOnce = false; // the failing card's first grade was answered 503
    // Numbers the undo tokens and is not lowered by an undo, so its present value names the token
    // of the newest grade.
    int undoTokens = 0;
};

// The card whose first grade the service answers with 503, so that a kept
// grade and its resend can be tried by hand.
const QString failingCardID = QStringLiteral("travel-10");
// The card that carries a saved context with a clip and a scene image, and a
// dictionary answer with source labels; the most overdue card, so the queue
// starts with it, and the failing card comes next.
const QString contextCardID = QStringLiteral("food-11");

// The learner's state as the handlers see it. Counts, queues and streaks are computed on demand
// instead of being stored, so a write handler that edits the cards has no totals to bring up to
// date.
struct Account {
    QDateTime now;     // UTC
    QDate today;       // the learner's calendar day
    QList<Card> cards; // in the decks' order, each deck's words in table order
    // What the learner changed: renamed sample decks, decks made (in order)
    // and decks deleted. Made decks hold no cards.
    QMap<QString, DeckEdit> renamedDecks;
    QList<std::pair<QString, DeckEdit>> madeDecks;
    QSet<QString> deletedDecks;
    // Numbers the card IDs that addWord() hands out; no card is added to `cards` for them.
    int addedWords = 0;
    // Held through a pointer so that review() and reviewUndo() can change the log of an account
    // they receive as const. A copied Account would share the log with its source.
    std::shared_ptr<ReviewLog> log = std::make_shared<ReviewLog>();

    // Without a deck every card passes; an unknown deck ID gives an empty list and no error. The
    // result is a copy in account order, which callers are free to sort.
    QList<Card> cardsOf(const std::optional<QString>& deckID) const
    {
        QList<Card> result;
        for (const Card& card : cards) {
            if (!deckID || card.deckID == *deckID)
                result.append(card);
        }
        return result;
    }

    // Newest first, as the service lists a deck's cards.
    QList<Card> newestFirst(const std::optional<QString>& deckID) const
    {
        QList<Card> result = cardsOf(deckID);
        std::stable_sort(result.begin(), result.end(), [](const Card& a, const Card& b) { return a.createdAt > b.createdAt; });
        return result;
    }

    // The review queue: cards due now, most overdue first, then new cards
    // in the order they were added.
    QList<Card> queue(const std::optional<QString>& deckID) const
    {
        // Leaves out graded cards and cards that wait for a later day. Untouched, the account
        // queues 25 of its 36 cards: 13 due and 12 new.
        QList<Card> due;
        QList<Card> fresh;
        for (const Card& card : cardsOf(deckID)) {
            // A grade is only noted in the log and the card itself stays as it was, so taking the
            // ID out of the log again is all an undo needs to bring the card back to its old
            // place.
            if (log->graded.contains(card.id))
                continue;
            if (card.isDueNow(now))
                due.append(card);
            else if (card.state == QLatin1String("new"))
                fresh.append(card);
        }
        // The saved-context card food-11 is 5.5 hours overdue and travel-10, whose first grade
        // fails, 5 hours, so they come first; n5-basics-08 follows with 4 hours. Cards equally
        // overdue keep the order of the decks.
        std::stable_sort(due.begin(), due.end(), [](const Card& a, const Card& b) { return *a.due < *b.due; });
        // The oldest new card leads: n5-basics-11 was added about 65 days ago, food-07 about 48
        // and travel-07 about 23, so the new cards come out in table order.
        std::stable_sort(fresh.begin(), fresh.end(), [](const Card& a, const Card& b) { return a.createdAt < b.createdAt; });
        return due + fresh;
    }

    qint64 count(const std::optional<QString>& deckID, const QString& state) const
    {
        qint64 n = 0;
        for (const Card& card : cardsOf(deckID))
            n += card.state == state ? 1 : 0;
        return n;
    }

    qint64 dueNow(const std::optional<QString>& deckID) const
    {
        qint64 n = 0;
        for (const Card& card : cardsOf(deckID))
            n += card.isDueNow(now) ? 1 : 0;
        return n;
    }

    // The earliest due time still ahead, or nullopt when no card waits. In the untouched account
    // this is n5-basics-09, due in one day, one hour and 20 minutes.
    std::optional<QDateTime> nextVocabDue() const
    {
        std::optional<QDateTime> next;
        for (const Card& card : cards) {
            if (card.due && *card.due > now && (!next || *card.due < *next))
                next = card.due;
        }
        return next;
    }

    // The activity `daysAgo` days before today: a steady learner with a few
    // rest days, lighter weekends and an unbroken run of the last two weeks.
    ActivityDay activity(int daysAgo) const
    {
        // Depends on nothing but the day, so repeated calls agree. The streaks, the totals and the
        // daily lists each call it anew and still match one another.
        ActivityDay day;
        day.date = today.addDays(-daysAgo);
        if (daysAgo == 0) {
            // Today does not go through the mixing below: its figures are fixed, so that they fit
            // the work overview() reports as done.
            day.reviewsDone = todayVocabDone + todayGrammarDone;
            day.newVocab = 2;
            day.newGrammar = 1;
            return day;
        }
        // Scrambles the day's number into bits that look random. Unsigned multiplication wraps by
        // definition, so a given day yields the same value on every run and platform, which a
        // random generator with a varying seed would not.
        quint32 h = quint32(daysAgo) * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        // Only days 14 and further back can be empty, so the current streak is at least 14 days:
        // today and the 13 days before it.
        if (daysAgo > 13 && h % 9 == 0)
            return day; // a rest day
        const bool weekend = day.date.dayOfWeek() >= 6;
        // The base lies between 20 and 60; weekdays keep it and weekends get three fifths, rounded
        // down, so a base of 33 gives 19 on a Saturday. The least possible value is 12, which is
        // why only a rest day breaks a streak.
        day.reviewsDone = (20 + qint64(h % 41)) * (weekend ? 3 : 5) / 5;
        // Taken from higher bits than the review count, so that the figures do not rise and fall
        // together; the ranges are 0 to 5 words and, below, 0 to 2 grammar points.
        day.newVocab = qint64((h >> 8) % 6);
        day.newGrammar = qint64((h >> 16) % 3);
        return day;
    }

    // The days in a row up to today with any activity.
    qint64 streak() const
    {
        qint64 days = 0;
        // The limit is tested first, so activity() is not asked about days beyond the recorded
        // span. The result is the number of the first inactive day, as day 0 is today.
        while (days < longestActivity && activity(int(days)).isActive())
            ++days;
        return days;
    }

    qint64 longestStreak() const
    {
        qint64 longest = 0;
        qint64 run = 0;
        // Walks from the oldest day to today and starts again at zero after each rest day. The
        // last run is the current streak, so the longest can't come out shorter than streak().
        for (int daysAgo = longestActivity - 1; daysAgo >= 0; --daysAgo) {
            run = activity(daysAgo).isActive() ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

// Everything is placed relative to `now`, which then stays frozen in the account: however long a
// run lasts, no further card falls due and the calendar day does not change.
std::shared_ptr<Account> makeAccount(const QDateTime& now)
{
    auto account = std::make_shared<Account>();
    account->now = now.toUTC();
    // The learner's day is the local one. At 01:00 in a zone three hours ahead of UTC, the UTC
    // date would still be yesterday, and the activity would end a day early.
    account->today = now.toLocalTime().date();
    const std::vector<SampleDeck>& all = sampleDecks();
    for (std::size_t d = 0; d < all.size(); ++d) {
        const SampleDeck& sample = all[d];
        // Decks start 85, 60 and 35 days back, and each row is two days younger than the one
        // before, shifted by one to five hours. food-11 (d = 1, i = 10) is 85 - 25 - 20 = 40 days
        // and one hour old. With many more rows or decks the difference would fall below zero and
        // put the creation time in the future.
        for (std::size_t i = 0; i < sample.words.size(); ++i) {
            const Word& word = sample.words[i];
            Card card;
            // Numbers start at 1 and are padded to two digits, so the eleventh word of "food" is
            // "food-11". failingCardID and contextCardID are written in this form and must name
            // rows that exist.
            card.id = QStringLiteral("%1-%2").arg(QLatin1String(sample.id)).arg(i + 1, 2, 10, QLatin1Char('0'));
            card.deckID = QLatin1String(sample.id);
            card.word = &word;
            // The first deck is the oldest; within a deck, words were added
            // two days apart in table order.
            card.createdAt = account->now.addDays(-qint64(85 - 25 * d - 2 * i)).addSecs(-3600 * qint64(i % 5 + 1));
            if (word.dueInDays == newCard) {
                card.state = QStringLiteral("new");
            } else if (word.dueInDays == 0) {
                // Among the words due today this picks n5-basics-02, n5-basics-06 and travel-10,
                // so the account starts with 3 cards in learning and 21 in review.
                card.state = i % 4 == 1 ? QStringLiteral("learning") : QStringLiteral("review");
                // Half an hour more overdue with each row: the first word by 30 minutes, the
                // eleventh by 5.5 hours. This gives the queue a definite order within a deck.
                card.due = account->now.addSecs(-1800 * qint64(i + 1));
            } else {
                card.state = QStringLiteral("review");
                // At least one whole day ahead, plus ten minutes per row, so these cards are not
                // due at `now` and two words of one deck with the same number of days still
                // differ.
                card.due = account->now.addDays(word.dueInDays).addSecs(600 * qint64(i));
            }
            account->cards.append(card);
        }
    }
    return account;
}

// ---- JSON -------------------------------------------------------------------

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Converted to UTC first, so the text ends in "Z" whatever zone the time came in. The format
// carries whole seconds and drops milliseconds.
QString isoTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

StandInResponse answer(const QJsonObject& body, int status = 200)
{
    return StandInResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

// The shape of every refusal in this account: a status and a "message" for the client to read.
StandInResponse message(int status, const QString& text)
{
    return answer(QJsonObject{{"message", text}}, status);
}

// The frequency rank some words carry (Jiten's, 1 the most frequent); none
// for the rest, so the deck's frequency filter has something to leave out.
std::optional<qint64> jitenRank(const Word& word)
{
    // Keyed by the written form, so a word in the decks must be spelled here exactly as in its
    // row. A missing word gives nullopt, and the callers then leave the field out and do not send
    // a zero.
    static const QHash<QString, qint64> ranks{
        {QStringLiteral("水"), 410},      {QStringLiteral("食べる"), 320}, {QStringLiteral("学校"), 650},
        {QStringLiteral("先生"), 540},    {QStringLiteral("行く"), 45},    {QStringLiteral("見る"), 60},
        {QStringLiteral("時間"), 150},    {QStringLiteral("ご飯"), 2100},  {QStringLiteral("おいしい"), 1800},
        {QStringLiteral("ケーキ"), 4300}, {QStringLiteral("辛い"), 6400},  {QStringLiteral("駅"), 900},
        {QStringLiteral("空港"), 5200},   {QStringLiteral("予約"), 3900},
    };
    const auto rank = ranks.constFind(text(word.jp));
    return rank == ranks.cend() ? std::nullopt : std::optional<qint64>(*rank);
}

QJsonObject wordJSON(const Word& word)
{
    return QJsonObject{{"jp", text(word.jp)}, {"kana", text(word.kana)}, {"ru", text(word.ru)}, {"accent", word.accent}};
}

// A card as a deck's card page describes it.
// The saved context of the mined card: a reading source, a snippet, the
// scene image and the clip.
QJsonObject savedContextJSON()
{
    // The image and audio addresses must stay equal to the two media routes that install()
    // registers. Braces in the snippet pair a written form with its reading.
    return QJsonObject{{"kind", "reading"},
                       {"sourceUrl", "https://www3.nhk.or.jp/news/easy/"},
                       {"sourceTitle", "NHK News Web Easy"},
                       {"snippet", text("この{店|みせ}のカレーはとても{辛|から}い。")},
                       {"image", "/api/media/sample-scene.png"},
                       {"audio", "/api/media/sample-context.wav"}};
}

QJsonObject deckCardJSON(const Card& card)
{
    const Word& word = *card.word;
    // The word's fields stand at the top level and again under "word"; both are read from the same
    // row, so a change to the table reaches both.
    QJsonObject json{
        {"cardId", card.id},
        {"jp", text(word.jp)},
        {"kana", text(word.kana)},
        {"ru", text(word.ru)},
        {"word", wordJSON(word)},
        {"state", card.state},
        {"createdAt", isoTime(card.createdAt)},
        {"suspended", false},
        {"level", text(word.level)},
        {"partOfSpeech", text(word.partOfSpeech)},
        {"exampleJp", text(word.exampleJp)},
        {"exampleRu", text(word.exampleRu)},
        {"accent", word.accent},
    };
    // A card without a due time lacks the key altogether, and no null is sent; the same holds for
    // the rank and the saved context below.
    if (card.due)
        json.insert(QStringLiteral("due"), isoTime(*card.due));
    if (const std::optional<qint64> rank = jitenRank(word))
        json.insert(QStringLiteral("jitenRank"), *rank);
    // The mined card shows its saved context, with the scene image and the
    // clip, in the deck's card detail too.
    if (card.id == contextCardID)
        json.insert(QStringLiteral("textContext"), savedContextJSON());
    return json;
}

// A card as the card list describes it.
QJsonObject listedCardJSON(const Card& card)
{
    // Leaner than deckCardJSON(): the word appears only under "word", and level, example and saved
    // context are left out.
    QJsonObject json{
        {"cardId", card.id},
        {"type", "vocab"},
        {"state", card.state},
        {"suspended", false},
        {"word", wordJSON(*card.word)},
        {"createdAt", isoTime(card.createdAt)},
    };
    if (card.due)
        json.insert(QStringLiteral("due"), isoTime(*card.due));
    if (const std::optional<qint64> rank = jitenRank(*card.word))
        json.insert(QStringLiteral("jitenRank"), *rank);
    return json;
}

QJsonObject queueItemJSON(const Card& card, bool withContext)
{
    const Word& word = *card.word;
    // "id" names the place in the queue and "cardId" the card. Grading goes by "cardId", so the
    // two must not be swapped.
    QJsonObject json{
        {"id", QStringLiteral("queue-") + card.id},
        {"cardId", card.id},
        {"kind", "vocab"},
        {"jp", text(word.jp)},
        {"kana", text(word.kana)},
        {"ru", text(word.ru)},
        {"reading", text(word.kana)},
        {"level", text(word.level)},
        {"partOfSpeech", text(word.partOfSpeech)},
        {"exampleJp", text(word.exampleJp)},
        {"exampleRu", text(word.exampleRu)},
        {"accent", word.accent},
    };
    if (card.id == contextCardID) {
        // Inserting an existing key replaces its value, so this overrides the plain translation
        // set above with the answer that carries source labels.
        json.insert(QStringLiteral("ru"),
                    QStringLiteral("острый JMdict (ru): острый; пряный; жгучий Kenrowa: о вкусе: острый, солёный"));
        json.insert(QStringLiteral("textContext"), savedContextJSON());
    }
    // The sentence context only where the word stands in it as written.
    if (withContext && text(word.exampleJp).contains(text(word.jp))) {
        // 食べる stands in 朝ご飯を食べる。 and gets a context; the example for 行く holds only the inflected
        // 行きます, so that card gets none and the client has no target to look for in vain.
        json.insert(QStringLiteral("context"),
                    QJsonObject{{"jp", text(word.exampleJp)},
                                {"ru", text(word.exampleRu)},
                                {"targetJp", text(word.jp)},
                                {"targetKana", text(word.kana)}});
    }
    return json;
}

QJsonObject deckJSON(const Account& account, const SampleDeck& sample)
{
    const QString id = QLatin1String(sample.id);
    // A rename replaces name and description together. Without one, the texts come from the table,
    // which is constant and can't take the new name itself.
    const DeckEdit texts = account.renamedDecks.value(id, DeckEdit{text(sample.name), text(sample.description)});
    // Counted from the cards at each request, so moved and deleted cards show at once in both
    // decks concerned.
    const qint64 cardCount = account.cardsOf(id).size();
    const qint64 newCount = account.count(id, QStringLiteral("new"));
    const qint64 dueCount = account.dueNow(id);
    // "total" repeats the deck's own three figures from the same variables.
    return QJsonObject{
        {"id", id},
        {"name", texts.name},
        {"description", texts.description},
        {"cardCount", cardCount},
        {"isDefault", sample.isDefault},
        {"newCount", newCount},
        {"dueCount", dueCount},
        {"limits", QJsonObject{{"newPerDay", 10}, {"reviewsPerDay", 100}, {"desiredRetentionPercent", 90}}},
        {"depth", 0},
        {"collapsed", false},
        {"total", QJsonObject{{"cardCount", cardCount}, {"newCount", newCount}, {"dueCount", dueCount}}},
    };
}

QJsonArray decksJSON(const Account& account)
{
    // Sample decks come first, in table order and without the deleted ones; the decks made during
    // the run follow in the order they were made.
    QJsonArray decks;
    for (const SampleDeck& sample : sampleDecks()) {
        if (!account.deletedDecks.contains(QLatin1String(sample.id)))
            decks.append(deckJSON(account, sample));
    }
    for (const auto& [id, texts] : account.madeDecks) {
        decks.append(QJsonObject{{"id", id},
                                 {"name", texts.name},
                                 {"description", texts.description},
                                 {"cardCount", 0},
                                 {"isDefault", false},
                                 {"newCount", 0},
                                 {"dueCount", 0},
                                 {"depth", 0}});
    }
    return decks;
}

QJsonObject activityJSON(const ActivityDay& day)
{
    return QJsonObject{{"date", day.date.toString(Qt::ISODate)},
                       {"reviewsDone", day.reviewsDone},
                       {"newVocab", day.newVocab},
                       {"newGrammar", day.newGrammar}};
}

// The last `days` days, oldest first, ending today.
QJsonArray activityJSON(const Account& account, int days)
{
    QJsonArray daily;
    // Counts down to 0, so the list runs from the oldest day to today: with `days` at 30 it starts
    // 29 days ago.
    for (int daysAgo = days - 1; daysAgo >= 0; --daysAgo)
        daily.append(activityJSON(account.activity(daysAgo)));
    return daily;
}

// ---- Requests -----------------------------------------------------------------

std::optional<QString> queryValue(const StandInRequest& request, const QString& name)
{
    const QUrlQuery query(QString::fromLatin1(request.query()));
    // An absent parameter and an empty one differ: without "deckId" a request means all decks,
    // while "deckId=" names a deck with an empty ID, which holds no cards.
    if (!query.hasQueryItem(name))
        return std::nullopt;
    // Percent escapes are decoded here, so that Japanese and Russian text can be compared with the
    // tables.
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// A whole number from the query within `low`…`high`; `fallback` when absent or not a number.
int queryNumber(const StandInRequest& request, const QString& name, int fallback, int low, int high)
{
    bool ok = false;
    // For the statistics, whose range is 1 to 365 with a fallback of 30, "days=0" gives 1,
    // "days=9999" gives 365, and "days=abc" or a number too large for an int gives 30.
    const int value = queryValue(request, name).value_or(QString()).toInt(&ok);
    return ok ? std::clamp(value, low, high) : fallback;
}

// The "deckId" of a request; none for all decks (a deck the account does not have has no cards).
std::optional<QString> deckFilter(const StandInRequest& request)
{
    return queryValue(request, QStringLiteral("deckId"));
}

// Cursors are "offset:<n>" of the list they page through.
int cursorOffset(const StandInRequest& request)
{
    const QString cursor = queryValue(request, QStringLiteral("cursor")).value_or(QString());
    bool ok = false;
    // The 7 is the length of "offset:". An absent cursor, another prefix, a broken number and a
    // negative one all lead to 0, the first page, and not to an error.
    const int offset = cursor.startsWith(QLatin1String("offset:")) ? cursor.mid(7).toInt(&ok) : 0;
    return ok ? std::max(offset, 0) : 0;
}

QString cursorAt(int offset)
{
    // The inverse of cursorOffset(); the prefix must stay the same in both.
    return QStringLiteral("offset:%1").arg(offset);
}

using Handler = StandInService::Handler;

// Puts the token check in front of a handler, so the handlers themselves don't look at the header.
// The wrapped handler is moved into the returned function, which owns it from then on.
Handler authorized(Handler handler)
{
    return [handler = std::move(handler)](const StandInRequest& request) {
        // The header must equal the whole text, "Bearer " included. A missing header is an empty
        // optional, which is unequal to any value, so it takes the same 401 path.
        if (request.header("Authorization") != "Bearer " + SampleAccount::token().toUtf8())
            return message(401, SampleAccount::unauthorizedMessage());
        return handler(request);
    };
}

// ---- Endpoints ----------------------------------------------------------------

StandInResponse me(const Account& account)
{
    // "vocabLearned" counts cards in review only, so cards still in learning are not in it: 21 of
    // 36 at the start.
    return answer(QJsonObject{
        {"name", SampleAccount::name()},
        {"targetLevel", "N4"},
        {"streak", account.streak()},
        {"grammarLearned", grammarLearned},
        {"vocabLearned", account.count(std::nullopt, QStringLiteral("review"))},
        {"vocabContextSentenceMode", false},
        {"audioAutoplay", false},
        {"aiKey", false},
        {"vocabPerDay", 20},
        {"newPerDay", 10},
    });
}

StandInResponse overview(const Account& account)
{
    // At the start these four are 36 in all, 12 new, 3 learning and 21 in review. A deletion
    // changes them; a grade does not, because it leaves the card's state as it was.
    const qint64 total = account.cards.size();
    const qint64 fresh = account.count(std::nullopt, QStringLiteral("new"));
    const qint64 learning = account.count(std::nullopt, QStringLiteral("learning"));
    const qint64 review = account.count(std::nullopt, QStringLiteral("review"));
    // The length of the queue, so new cards count as well as due ones, and each grade lowers it
    // until it is undone.
    const qint64 vocabRemaining = account.queue(std::nullopt).size();
    const qint64 streak = account.streak();
    const qint64 longest = account.longestStreak();
    // Tomorrow at nine by the learner's clock, turned into UTC by isoTime(). "vocab" joins it only
    // when some card waits for a later time.
    QJsonObject nextDue{{"grammar", isoTime(QDateTime(account.today.addDays(1), QTime(9, 0)))}};
    if (const std::optional<QDateTime> vocab = account.nextVocabDue())
        nextDue.insert(QStringLiteral("vocab"), isoTime(*vocab));
    // In the untouched account "due" is 25 + 3 = 28, "reviewed" 12 + 2 = 14 and "goal" 20 + 3 + 2
    // = 25. Several figures go out under more than one key, so a change must reach all the keys
    // that carry it.
    return answer(QJsonObject{
        {"profile", QJsonObject{{"name", SampleAccount::name()}, {"displayName", SampleAccount::name()}, {"username", "anya"}}},
        {"name", SampleAccount::name()},
        {"targetLevel", "N4"},
        {"streak", QJsonObject{{"current", streak}, {"longest", longest}, {"best", longest}}},
        {"today",
         QJsonObject{
             {"reviewed", todayVocabDone + todayGrammarDone},
             {"goal", 20 + grammarDue + todayGrammarDone},
             {"due", vocabRemaining + grammarDue},
             {"doneVocab", todayVocabDone},
             {"doneGrammar", todayGrammarDone},
             {"doneTotal", todayVocabDone + todayGrammarDone},
             {"remainingVocab", vocabRemaining},
             {"remainingGrammar", grammarDue},
             {"remainingTotal", vocabRemaining + grammarDue},
         }},
        {"deckState",
         QJsonObject{
             {"new", fresh},
             {"learning", learning},
             {"review", review},
             {"total", total},
             {"learned", review},
             {"vocab", QJsonObject{{"total", total}, {"new", fresh}, {"learned", review}}},
             {"grammar",
              QJsonObject{{"total", grammarTotal}, {"new", grammarTotal - grammarLearned}, {"learned", grammarLearned}}},
             {"totalCards", total},
             {"newCards", fresh},
             {"learnedCards", review},
         }},
        {"daily", activityJSON(account, 30)},
        {"nextDue", nextDue},
        {"decks", decksJSON(account)},
    });
}

StandInResponse stats(const Account& account, const StandInRequest& request)
{
    const int days = queryNumber(request, QStringLiteral("days"), 30, 1, longestActivity);
    // Summed over the same days that "daily" lists, so a client that adds up the list arrives at
    // these totals.
    qint64 reviews = 0, newVocab = 0, newGrammar = 0;
    for (int daysAgo = 0; daysAgo < days; ++daysAgo) {
        const ActivityDay day = account.activity(daysAgo);
        reviews += day.reviewsDone;
        newVocab += day.newVocab;
        newGrammar += day.newGrammar;
    }
    return answer(QJsonObject{
        {"days", days},
        {"daily", activityJSON(account, days)},
        {"totals", QJsonObject{{"reviewsDone", reviews}, {"newGrammar", newGrammar}, {"newVocab", newVocab}}},
        {"streak", account.streak()},
        {"retention", QJsonObject{{"sevenDays", 0.87}, {"thirtyDays", 0.84}}},
    });
}

StandInResponse statsToday(const Account& account)
{
    const qint64 cards = account.activity(0).reviewsDone;
    // 14 cards at 9.5 seconds each make 133000 ms, a little over 2.2 minutes. "secPerCard" below
    // states the same pace in seconds and has to change along with this factor.
    const qint64 timeMs = cards * 9500;
    return answer(QJsonObject{
        {"cards", cards},
        {"timeMs", timeMs},
        {"minutes", double(timeMs) / 60000.0},
        {"secPerCard", 9.5},
        {"phrase", "Хороший темп — до цели дня осталось совсем немного."},
        {"retentionToday", 0.91},
    });
}

StandInResponse due(const Account& account, const StandInRequest& request)
{
    const std::optional<QString> deckID = deckFilter(request);
    const qint64 vocab = account.queue(deckID).size();
    // Grammar belongs to no deck, so a request for one deck reports none. "food" alone gives 8 (4
    // due and 4 new), the whole account 25 + 3 = 28.
    const qint64 grammar = deckID ? 0 : grammarDue;
    return answer(QJsonObject{{"grammar", grammar}, {"vocab", vocab}, {"total", grammar + vocab}});
}

StandInResponse decks(const Account& account)
{
    return answer(QJsonObject{{"decks", decksJSON(account)}});
}

// One page of a deck's cards, newest first, optionally only those whose
// word, reading or translation holds "q".
StandInResponse deckCards(const Account& account, const SampleDeck& sample, const StandInRequest& request)
{
    const QString id = QLatin1String(sample.id);
    const int perPage = queryNumber(request, QStringLiteral("perPage"), 50, 1, 1000);
    const int page = queryNumber(request, QStringLiteral("page"), 1, 1, 100000);
    // Trimmed, so a search of nothing but spaces counts as no search and lists the whole deck.
    const QString q = queryValue(request, QStringLiteral("q")).value_or(QString()).trimmed();
    const QList<Card> all = account.newestFirst(id);
    // Filtered before it is cut into pages, so page numbers count matches and a search starts at
    // page 1 with its newest match.
    QList<Card> matching;
    for (const Card& card : all) {
        const Word& word = *card.word;
        if (q.isEmpty() || text(word.jp).contains(q) || text(word.kana).contains(q)
            || text(word.ru).contains(q, Qt::CaseInsensitive))
            matching.append(card);
    }
    QJsonArray cards;
    // Page 2 at 5 per page covers indexes 5 to 9. A page beyond the end gives an empty list and no
    // error.
    for (qsizetype i = qsizetype(page - 1) * perPage; i < matching.size() && i < qsizetype(page) * perPage; ++i)
        cards.append(deckCardJSON(matching[i]));
    // Rounds up and is at least 1: 14 matches at 5 per page give (14 + 4) / 5 = 3 pages, and no
    // match still gives one empty page.
    const qint64 pageCount = std::max<qint64>(1, (matching.size() + perPage - 1) / perPage);
    // Taken before the search, like "total" and the facets, which describe the whole deck; only
    // "filtered" and the page count follow the search.
    const qint64 active = all.size();
    return answer(QJsonObject{
        {"deck", deckJSON(account, sample)},
        {"cards", cards},
        {"total", qint64(all.size())},
        {"filtered", qint64(matching.size())},
        {"page", page},
        {"pageCount", pageCount},
        {"perPage", perPage},
        {"facets",
         QJsonObject{
             {"state",
              QJsonObject{{"new", account.count(id, QStringLiteral("new"))},
                          {"learning", account.count(id, QStringLiteral("learning"))},
                          {"review", account.count(id, QStringLiteral("review"))}}},
             {"paused", 0},
             {"active", active},
             {"vocab", active},
             {"anki", 0},
             {"ankiDecks", QJsonArray()},
         }},
    });
}

// The card list: the cards named by "ids", or a deck's (all decks') cards
// newest first, paged by cursor.
StandInResponse cardList(const Account& account, const StandInRequest& request)
{
    QJsonArray cards;
    if (const std::optional<QString> ids = queryValue(request, QStringLiteral("ids"))) {
        // The answer keeps the order of the request, not the order of the account. IDs that match
        // no card are passed over in silence, so "cards" can be shorter than "limit", which is the
        // number of IDs asked for.
        const QStringList wanted = ids->split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : wanted) {
            for (const Card& card : account.cards) {
                if (card.id == id)
                    cards.append(listedCardJSON(card));
            }
        }
        return answer(QJsonObject{{"cards", cards}, {"limit", qint64(wanted.size())}, {"offset", 0}, {"hasMore", false}});
    }
    const QList<Card> listed = account.newestFirst(deckFilter(request));
    const int limit = queryNumber(request, QStringLiteral("limit"), 50, 1, 200);
    const int offset = cursorOffset(request);
    for (qsizetype i = offset; i < listed.size() && i < qsizetype(offset) + limit; ++i)
        cards.append(listedCardJSON(listed[i]));
    // At 20 per page over 36 cards, the first page has 0 + 20 < 36 and names "offset:20" as the
    // next; the second reaches 40 and names none. Offsets count into the list as it is at each
    // request, so a card deleted between two pages shifts the rest.
    const bool hasMore = qsizetype(offset) + limit < listed.size();
    QJsonObject body{{"cards", cards}, {"limit", limit}, {"offset", offset}, {"hasMore", hasMore}};
    if (hasMore)
        body.insert(QStringLiteral("nextCursor"), cursorAt(offset + limit));
    return answer(body);
}

// The review queue of vocabulary cards (no grammar cards in this account),
// paged by cursor.
StandInResponse queue(const Account& account, const StandInRequest& request)
{
    // A request without a type means vocabulary. Any other type gets an empty queue with a total
    // of 0 and not an error.
    const bool vocab = queryValue(request, QStringLiteral("type")).value_or(QStringLiteral("vocab")) == QLatin1String("vocab");
    const QList<Card> queued = vocab ? account.queue(deckFilter(request)) : QList<Card>();
    const int limit = queryNumber(request, QStringLiteral("limit"), 20, 1, 500);
    // Grades shorten the queue, so an offset handed out before a grade points further along the
    // remaining cards than it did when it was made.
    const int offset = cursorOffset(request);
    const bool withContext = queryValue(request, QStringLiteral("context")) == QStringLiteral("1");
    QJsonArray items;
    for (qsizetype i = offset; i < queued.size() && i < qsizetype(offset) + limit; ++i)
        items.append(queueItemJSON(queued[i], withContext));
    const bool hasMore = qsizetype(offset) + limit < queued.size();
    // "total" is the length of the whole queue, not of this page: 25 at the start, where the
    // default limit of 20 puts 20 items on the first page and 5 on the second.
    QJsonObject body{{"items", items}, {"total", qint64(queued.size())}, {"hasMore", hasMore}};
    if (hasMore)
        body.insert(QStringLiteral("nextCursor"), cursorAt(offset + limit));
    return answer(body);
}

// ---- Writes: card actions, decks, bulk adds and single adds ---------------

QJsonObject bodyOf(const StandInRequest& request)
{
    // A body that is not a JSON object becomes an empty one, so every field then reads as empty
    // and is caught by the checks each caller makes on its own fields.
    return QJsonDocument::fromJson(request.body).object();
}

// True for a deck made during the run as well as for a sample deck, and false for a sample deck
// once it is deleted. The write handlers use it to ask whether a deck exists now.
bool isSampleDeck(const Account& account, const QString& id)
{
    for (const SampleDeck& sample : sampleDecks()) {
        if (id == QLatin1String(sample.id))
            return !account.deletedDecks.contains(id);
    }
    return std::any_of(account.madeDecks.cbegin(), account.madeDecks.cend(), [&](const auto& made) { return made.first == id; });
}

// Both card-action routes: "delete" and "move" change the account; the
// other actions are accepted and counted (the sample keeps no flags).
StandInResponse cardAction(Account& account, const StandInRequest& request)
{
    const QJsonObject body = bodyOf(request);
    const QString action = body.value(QStringLiteral("action")).toString();
    // A set, so a card named twice is handled and counted once. When both fields are sent,
    // "cardIds" wins and "cardId" is not read.
    QSet<QString> ids;
    if (body.contains(QStringLiteral("cardIds"))) {
        for (const auto& id : body.value(QStringLiteral("cardIds")).toArray())
            ids.insert(id.toString());
    } else if (body.contains(QStringLiteral("cardId"))) {
        ids.insert(body.value(QStringLiteral("cardId")).toString());
    }
    if (ids.isEmpty())
        return message(400, QStringLiteral("No cards named"));
    qint64 count = 0;
    if (action == QLatin1String("delete")) {
        // removeIf() returns how many cards it took out, so IDs that match nothing don't raise the
        // count. The removed cards are gone from the queue, the deck counts and the overview
        // alike.
        count = account.cards.removeIf([&](const Card& card) { return ids.contains(card.id); });
        return answer(QJsonObject{{"ok", true}, {"deleted", count}});
    }
    if (action == QLatin1String("move")) {
        const QString target = body.value(QStringLiteral("toDeckId")).toString();
        // Checked before the first card is touched, so a refused move leaves all the cards where
        // they were.
        if (!isSampleDeck(account, target))
            return message(400, QStringLiteral("Unknown deck"));
        for (Card& card : account.cards) {
            if (ids.contains(card.id)) {
                // State, due time and card ID stay, so a moved card keeps its place in the
                // account-wide queue.
                card.deckID = target;
                ++count;
            }
        }
        return answer(QJsonObject{{"ok", true}, {"moved", count}});
    }
    // The actions that are acknowledged without effect. A new one must be listed here or handled
    // above, or else it is answered with 400.
    static const QSet<QString> accepted{QStringLiteral("update"), QStringLiteral("suspend"), QStringLiteral("unsuspend"),
                                        QStringLiteral("bury"),   QStringLiteral("unbury"),  QStringLiteral("setSuspended")};
    if (!accepted.contains(action))
        return message(400, QStringLiteral("Unknown action"));
    for (const Card& card : account.cards)
        count += ids.contains(card.id) ? 1 : 0;
    return answer(QJsonObject{{"ok", true}, {"changed", count}});
}

StandInResponse createDeck(Account& account, const StandInRequest& request)
{
    const QJsonObject body = bodyOf(request);
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        return message(400, QStringLiteral("A deck needs a name"));
    // The first deck made is "made-1". The routes for these IDs are registered ahead of time in
    // install(), so the form of the ID must match the list there.
    const QString id = QStringLiteral("made-%1").arg(account.madeDecks.size() + 1);
    account.madeDecks.append({id, DeckEdit{name, body.value(QStringLiteral("description")).toString()}});
    return answer(QJsonObject{{"id", id}, {"name", name}});
}

// PUT (name and description, or the study limits), PATCH (the default deck: accepted, the
// sample keeps its own) and DELETE of one deck.
StandInResponse editDeck(Account& account, const QString& id, const StandInRequest& request)
{
    // Comes before the look at the method, so a deck that is deleted or not yet made gets 404 for
    // each of the three methods, even though its routes are registered.
    if (!isSampleDeck(account, id))
        return message(404, QStringLiteral("Not found"));
    if (request.method == "PUT") {
        const QJsonObject body = bodyOf(request);
        // A deck's study limits: accepted, the sample keeps its own.
        if (!body.contains(QStringLiteral("name")))
            return answer(QJsonObject{{"ok", true}, {"id", id}});
        // Name and description are replaced together: a request that names the deck but leaves out
        // the description empties it.
        DeckEdit texts{body.value(QStringLiteral("name")).toString(), body.value(QStringLiteral("description")).toString()};
        for (auto& made : account.madeDecks) {
            if (made.first == id)
                made.second = texts;
        }
        // decksJSON() takes the texts of sample decks from here and those of made decks from
        // `madeDecks`. Writing both spares a test for the kind of deck; for a made deck this entry
        // is simply not read.
        account.renamedDecks.insert(id, texts);
        return answer(QJsonObject{{"ok", true}, {"id", id}});
    }
    if (request.method == "DELETE") {
        const QString moveTo = QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(QStringLiteral("moveToDeckId"));
        const bool deleteCards = request.query().contains("deleteCards=1");
        const bool holdsCards =
            std::any_of(account.cards.cbegin(), account.cards.cend(), [&](const Card& card) { return card.deckID == id; });
        // A deck with cards is deleted only if the request says what becomes of them. Both
        // refusals come before any change, so a failed delete leaves deck and cards whole.
        if (holdsCards && !deleteCards && moveTo.isEmpty())
            return message(409, QStringLiteral("Deck is not empty"));
        // The deck being deleted can't take its own cards, and a target that does not exist would
        // leave them in no listed deck.
        if (!moveTo.isEmpty() && (moveTo == id || !isSampleDeck(account, moveTo)))
            return message(400, QStringLiteral("Unknown deck"));
        // With a target the cards change decks. Without one their deck ID becomes empty, which
        // marks them for the removal in the next step. If a request asks for both a target and
        // deletion, the target wins and the cards are kept.
        for (Card& card : account.cards) {
            if (card.deckID == id)
                card.deckID = moveTo;
        }
        account.cards.removeIf([](const Card& card) { return card.deckID.isEmpty(); });
        // A sample deck can't leave the constant table and is hidden by its ID; a made deck is
        // taken off its list below. Each step has no visible effect on the other kind.
        account.deletedDecks.insert(id);
        account.madeDecks.removeIf([&](const auto& made) { return made.first == id; });
        return answer(QJsonObject{{"ok", true}, {"id", id}});
    }
    // What PATCH comes to: it is acknowledged and nothing changes.
    return answer(QJsonObject{{"ok", true}, {"id", id}});
}

// A bulk add: words already in the deck, words in another deck, and the
// rest as not found (the sample makes no new cards).
StandInResponse bulkAdd(const Account& account, const QString& deckID, const StandInRequest& request)
{
    const QJsonArray words = bodyOf(request).value(QStringLiteral("words")).toArray();
    qint64 exists = 0;
    QJsonArray notFound;
    QJsonArray elsewhere;
    for (const auto& value : words) {
        const QString word = value.toString();
        // The first card with the word is held until one in the asked deck turns up, which takes
        // its place, so a word held in both decks counts as already there. Asking "food" for 魚, 水
        // and 猫 gives one existing word, 水 elsewhere as n5-basics-01, and 猫 not found. Only the
        // written form is compared, not the reading.
        const Card* held = nullptr;
        for (const Card& card : account.cards) {
            if (text(card.word->jp) == word && (!held || card.deckID == deckID))
                held = &card;
        }
        if (held && held->deckID == deckID)
            ++exists;
        else if (held)
            elsewhere.append(QJsonObject{{"word", word}, {"cardId", held->id}});
        else
            notFound.append(word);
    }
    return answer(QJsonObject{{"ok", true},
                              {"added", 0},
                              {"exists", exists},
                              {"notFound", notFound},
                              {"skipped", QJsonArray()},
                              {"tooLong", QJsonArray()},
                              {"total", qint64(words.size())},
                              {"elsewhere", elsewhere}});
}

// A looked-up word saved with its context: accepted with a new card id.
StandInResponse addWord(Account& account, const StandInRequest& request)
{
    const QJsonObject body = bodyOf(request);
    if (body.value(QStringLiteral("jp")).toString().isEmpty())
        return message(400, QStringLiteral("A word needs its written form"));
    // The number makes each ID new, but no card joins the account, so the counts, the queue and
    // the deck pages stay as they were.
    return answer(QJsonObject{{"ok", true}, {"cardId", QStringLiteral("added-%1").arg(++account.addedWords)}});
}

// ---- Grading and its undo --------------------------------------------------

StandInResponse review(const Account& account, const StandInRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString cardID = body.value(QStringLiteral("cardId")).toString();
    const qint64 rating = body.value(QStringLiteral("rating")).toInteger();
    // A missing rating, or one that is no number, reads as 0 and fails the range test. The time
    // only has to be a string; its content is not examined.
    if (rating < 1 || rating > 4 || !body.value(QStringLiteral("reviewedAt")).isString())
        return message(400, QStringLiteral("Некорректная оценка"));
    const auto card = std::find_if(account.cards.cbegin(), account.cards.cend(), [&](const Card& c) { return c.id == cardID; });
    if (card == account.cards.cend())
        return message(404, QStringLiteral("Карточка не найдена"));
    ReviewLog& log = *account.log;
    // Stands after the checks, so a malformed grade does not use up the one failure. The flag is
    // set before the answer, the grade is not logged and no token is spent; the client's resend
    // then passes as an ordinary first grade.
    if (cardID == failingCardID && !log.failedOnce) {
        log.failedOnce = true;
        return message(503, QStringLiteral("Сервис временно недоступен"));
    }
    // A card is listed once however often it is graded, so taking out that one entry is enough to
    // put it back in the queue.
    if (!log.graded.contains(cardID))
        log.graded.append(cardID);
    const QString token = QStringLiteral("undo-%1").arg(++log.undoTokens);
    // Ratings 3 and 4 give three days, 1 and 2 give one. The date is only reported to the client;
    // the card in the account keeps its own due time.
    const QDateTime next = account.now.addDays(rating >= 3 ? 3 : 1);
    return answer(QJsonObject{{"ok", true},
                              {"state", "review"},
                              {"due", isoTime(next)},
                              {"stability", rating >= 3 ? 3.2 : 0.8},
                              {"undo", QJsonObject{{"token", token}, {"cardId", cardID}}}});
}

StandInResponse reviewUndo(const Account& account, const StandInRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString cardID = body.value(QStringLiteral("cardId")).toString();
    ReviewLog& log = *account.log;
    const QString expected = QStringLiteral("undo-%1").arg(log.undoTokens);
    // Card and token must both belong to the newest grade. After A got undo-1 and B undo-2, B can
    // be undone; A's undo is then refused, because the counter stays at 2 and undo-1 no longer
    // matches.
    if (log.graded.isEmpty() || log.graded.last() != cardID || body.value(QStringLiteral("token")).toString() != expected)
        return message(400, QStringLiteral("Эту оценку уже нельзя отменить"));
    log.graded.removeLast();
    return answer(QJsonObject{{"ok", true}});
}

// A 2×2 PNG of the scene (media addresses are fetched without the token).
QByteArray scenePNG()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGPQiFoARAwQCgAd5gSJoVLBMgAAAABJRU5ErkJggg==");
}

// ---- Dictionary, grammar, translation and word audio ----------------------

struct DictionaryWord {
    const char* jp;
    const char* kana;
    const char* ru;
    int rank;                      // 0: no rank
    int accent = 1;                // the pitch accent of its entry; -1: none
    const char* example = nullptr; // a furigana example with its translation ("jp ∥ ru")
};

// The order matters: exactWord() returns the first row that fits, so さいてい finds 最低 and not 裁定
// further down. Put a new word that shares a reading with an older one after it unless it should
// win.
const std::vector<DictionaryWord>& dictionaryWords()
{
    static const std::vector<DictionaryWord> words{
        {"猫", "ねこ", "кошка", 1450},
        {"犬", "いぬ", "собака", 1630},
        {"食べる", "たべる", "есть, кушать", 310},
        {"本", "ほん", "книга", 120},
        {"日本語", "にほんご", "японский язык", 890},
        {"猫舌", "ねこじた", "не выносящий горячего", 0},
        {"ラーメン", "らーめん", "рамэн (лапша)", 4200},
        {"橋", "はし", "мост", 1200}, // many groups with pitch accents: richWordJSON()
        // The dictionary screen's examples: どの and saitei (さいてい) find
        // exact, frequent and other hits, with pitch accents, furigana
        // examples and grammar points.
        {"どの", "どの", "который, какой (из нескольких)", 180, 1,
         "どの{本|ほん}を{読|よ}みますか ∥ какую книгу ты будешь читать?"},
        {"殿", "どの", "господин (после имени), уважаемый", 14000, 0, "{田中|たなか}{殿|どの} ∥ господину Танака"},
        {"どのくらい", "どのくらい", "сколько, насколько", 2600, 0, "{駅|えき}までどのくらいですか ∥ сколько до станции?"},
        {"どのように", "どのように", "каким образом, как", 0, 3},
        {"最低", "さいてい", "самый низкий, минимальный, отвратительный", 3100, 0,
         "{最低|さいてい}{気温|きおん}は{五度|ごど}だった ∥ минимальная температура была пять градусов"},
        {"最低限", "さいていげん", "минимум, необходимый минимум", 9800, 3,
         "{最低限|さいていげん}の{生活|せいかつ} ∥ жизнь на минимуме"},
        {"裁定", "さいてい", "решение (арбитража), вердикт", 0, 0},
        {"最低気温", "さいていきおん", "минимальная температура", 0, 5},
        // Words of the sample run's books (tools/sample-account/SampleLibrary.cpp).
        {"吾輩", "わがはい", "я (высокомерно, устар.)", 21000, 0},
        {"名前", "なまえ", "имя, название", 260, 0},
        {"人間", "にんげん", "человек, люди", 330, 0},
        // Words of the sample run's video subtitles (tools/run-sample-account.sh).
        {"こんにちは", "こんにちは", "здравствуйте, добрый день", 900, 0},
        {"はじめまして", "はじめまして", "приятно познакомиться", 2400, 4},
        {"今日", "きょう", "сегодня", 140, 1},
        {"いい", "いい", "хороший", 90, 1},
        {"天気", "てんき", "погода", 1100, 1},
        {"駅", "えき", "станция, вокзал", 610, 1},
        {"一緒", "いっしょ", "вместе", 520, 0},
        {"歩く", "あるく", "ходить пешком, гулять", 700, 2},
        {"行く", "いく", "идти, ехать", 60, 0},
        {"映画", "えいが", "кино, фильм", 450, 0},
        {"とても", "とても", "очень", 380, 0},
        {"面白い", "おもしろい", "интересный, забавный", 640, 4},
        {"勉強", "べんきょう", "учёба, занятия", 560, 0},
        {"続ける", "つづける", "продолжать", 730, 0},
        {"また", "また", "снова, ещё раз", 150, 0},
        {"明日", "あした", "завтра", 400, 3},
        {"会う", "あう", "встречаться, видеться", 330, 1},
    };
    return words;
}

// Inflected forms as the subtitle overlay's words come (MeCab's surface
// forms), answered with the entry of their dictionary form.
const std::vector<std::pair<const char*, const char*>>& inflectedForms()
{
    // The right-hand side must be the written form or reading of a row in dictionaryWords(), or
    // the inflected form finds nothing.
    static const std::vector<std::pair<const char*, const char*>> forms{
        {"歩い", "歩く"}, {"行き", "行く"}, {"面白かっ", "面白い"}, {"続け", "続ける"}, {"会い", "会う"},
    };
    return forms;
}

struct SampleGrammarPoint {
    // Serves as the last part of the point's address and as the Latin spelling grammarSearch()
    // looks through.
    const char* slug;
    const char* title;
    const char* meaning;
    const char* level;
    // Empty for te-shimau, whose examples come from richGrammarDetail(). In the other rows the <g>
    // marks enclose the taught form.
    const char* example;
    const char* exampleRu;
    // Must be the same text as between the <g> marks of the example, since it is sent as the
    // solution to that exercise.
    const char* answer;
};

const std::vector<SampleGrammarPoint>& grammarPoints()
{
    static const std::vector<SampleGrammarPoint> points{
        {"you-ni", "ように", "чтобы; так, чтобы", "N3", "忘れない<g>ように</g>メモする。", "Записываю, чтобы не забыть.",
         "ように"},
        {"tai", "〜たい", "хотеть (сделать)", "N5", "ラーメンが食べ<g>たい</g>。", "Хочу съесть рамэн.", "たい"},
        {"nagara", "ながら", "одновременно с", "N4", "音楽を聞き<g>ながら</g>勉強する。", "Занимаюсь, слушая музыку.", "ながら"},
        // Markdown, structure lines and several exercises: richGrammarDetail().
        {"te-shimau", "〜てしまう", "сделать до конца; нечаянно", "N4", "", "", ""},
        {"dono", "どの", "который; какой (из нескольких)", "N5", "<g>どの</g>{本|ほん}が{好|す}きですか。",
         "Какая книга тебе нравится?", "どの"},
        {"dono-kurai", "どのくらい", "сколько; насколько (о количестве, времени)", "N4",
         "{駅|えき}まで<g>どのくらい</g>かかりますか。", "Сколько времени ехать до станции?", "どのくらい"},
        {"saitei-demo", "最低でも", "как минимум; по меньшей мере", "N3",
         "<g>最低でも</g>{一日|いちにち}{一時間|いちじかん}は{勉強|べんきょう}する。", "Занимаюсь как минимум час в день.",
         "最低でも"},
    };
    return points;
}

bool wordMatches(const DictionaryWord& word, const QString& query)
{
    // Every string contains the empty string, so without this test an empty query would return the
    // whole dictionary.
    if (query.isEmpty())
        return false;
    // Matches anywhere in the word: さいてい finds 最低, 最低限, 裁定 and 最低気温 by their readings. Letter case
    // is ignored only for the translation, as it has no meaning in the Japanese fields.
    return text(word.jp).contains(query) || text(word.kana).contains(query) || text(word.ru).contains(query, Qt::CaseInsensitive);
}

// For どの the translation is cut at the first comma to "который"; 食べる has no example and keeps
// "есть, кушать" whole.
QJsonObject dictionaryHitJSON(const DictionaryWord& word)
{
    // The words of the dictionary screen's examples carry their first
    // meaning, as the service's search does; their entries have them all.
    const QString ru = word.example ? text(word.ru).section(QStringLiteral(", "), 0, 0) : text(word.ru);
    QJsonObject hit{{"jp", text(word.jp)}, {"kana", text(word.kana)}, {"ru", ru}, {"pos", QStringLiteral("n")}};
    if (word.rank > 0)
        hit.insert(QStringLiteral("jitenRank"), word.rank);
    return hit;
}

QJsonObject sense(const char* pos, const QString& ru)
{
    QJsonObject sense{{"source", QStringLiteral("jmdict")}, {"ru", ru}};
    if (pos)
        sense.insert(QStringLiteral("pos"), QLatin1String(pos));
    return sense;
}

// The accent is optional because 0 is a real value here and can't double as "none"; an absent
// accent or rank leaves its key out.
QJsonObject group(const char* jp, const char* kana, std::optional<int> accent, std::optional<int> rank, QJsonArray senses)
{
    QJsonObject group{{"jp", text(jp)}, {"kana", text(kana)}, {"senses", senses}};
    if (accent)
        group.insert(QStringLiteral("accent"), *accent);
    if (rank)
        group.insert(QStringLiteral("jitenRank"), *rank);
    return group;
}

// はし: the headword 橋 with numbered senses, examples, a reference and a
// reading marker, then seven more head groups of the same reading with their
// own pitch accents (some ranked, some not).
QJsonObject richWordJSON()
{
    const QJsonArray groups{
        group("橋", "はし", 2, 1200,
              {sense("n", u"1. мост\n2) перемычка\n{橋|はし}を{渡|わた}る ∥ переходить мост\n→ 橋渡し"_s),
               sense("n", u"⊞ きょう ← ∅ · 橋 (on)\nустар. мостки"_s)}),
        group("箸", "はし", 1, 2400, {sense("n", u"① палочки для еды\n{箸|はし}で{食|た}べる ∥ есть палочками"_s)}),
        group("端", "はし", 0, 5200, {sense("n", u"1. край, конец\n2. кончик"_s)}),
        group("嘴", "はし", 0, std::nullopt, {sense("n", u"клюв"_s)}),
        group("階", "はし", 0, std::nullopt, {sense("n arch", u"лестница"_s)}),
        group("梯", "はし", std::nullopt, std::nullopt, {sense("n", u"лестница (стар.)"_s)}),
        group("愛し", "はし", 1, std::nullopt, {sense("adj-shiku arch", u"милый, дорогой"_s)}),
        group("土師", "はし", 1, 98000, {sense("n", u"гончар (древн.)"_s)}),
    };
    // "headGroups" is written by hand and must equal the number of groups above, now 8. The rank
    // repeats that of the first group.
    return QJsonObject{{"jp", text("橋")}, {"kana", text("はし")}, {"ru", text("мост")},
                       {"headGroups", 8},  {"groups", groups},     {"jitenRank", 1200}};
}

QJsonObject lookupHitJSON(const DictionaryWord& word)
{
    if (text(word.jp) == u"橋")
        return richWordJSON();
    QJsonArray senses;
    // Each meaning between commas becomes a sense of its own, so "есть, кушать" gives two senses.
    for (const QString& meaning : text(word.ru).split(QStringLiteral(", ")))
        senses.append(QJsonObject{{"source", QStringLiteral("jmdict")}, {"pos", QStringLiteral("n")}, {"ru", meaning}});
    if (word.example && !senses.isEmpty()) {
        // The first sense carries the example on a line of its own.
        QJsonObject first = senses.first().toObject();
        first.insert(QStringLiteral("ru"), first.value(QStringLiteral("ru")).toString() + u'\n' + text(word.example));
        // `first` is a copy, so the changed object has to be put back into the array to take
        // effect.
        senses.replace(0, first);
    }
    QJsonObject group{{"jp", text(word.jp)}, {"kana", text(word.kana)}, {"senses", senses}};
    // Here -1 means no accent while 0 is sent; for the rank below it is 0 that means none.
    if (word.accent >= 0)
        group.insert(QStringLiteral("accent"), word.accent);
    if (word.rank > 0)
        group.insert(QStringLiteral("jitenRank"), word.rank); // before the group is copied into the hit
    QJsonObject hit{{"jp", text(word.jp)},
                    {"kana", text(word.kana)},
                    {"ru", text(word.ru)},
                    {"headGroups", 1},
                    {"groups", QJsonArray{group}}};
    if (word.rank > 0)
        hit.insert(QStringLiteral("jitenRank"), word.rank);
    return hit;
}

const DictionaryWord* exactWord(const QString& asked)
{
    QString query = asked;
    for (const auto& [form, word] : inflectedForms()) {
        // Compared with the word as asked, not with the result so far, so one replacement is made
        // and no chain of them: 行き becomes 行く and is then looked up like any other word.
        if (text(form) == asked)
            query = text(word);
    }
    for (const DictionaryWord& word : dictionaryWords()) {
        // The whole form or reading must match, unlike wordMatches(), which takes any part. The
        // returned pointer stays valid, as the table is static; nullptr means not found.
        if (text(word.jp) == query || text(word.kana) == query)
            return &word;
    }
    return nullptr;
}

StandInResponse dictionarySearch(const StandInRequest& request)
{
    const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
    QJsonArray hits;
    for (const DictionaryWord& word : dictionaryWords()) {
        if (wordMatches(word, q))
            hits.append(dictionaryHitJSON(word));
    }
    return answer(QJsonObject{{"query", q}, {"hits", hits}});
}

StandInResponse lookup(const StandInRequest& request)
{
    // The endpoint has two forms. A batch in "ws" is answered under "hits", keyed by word; a
    // single "q" is answered with one "hit". If both are sent, "ws" wins.
    if (const std::optional<QString> ws = queryValue(request, QStringLiteral("ws"))) {
        QJsonArray queries;
        QJsonObject hits;
        for (const QString& word : ws->split(u',')) {
            queries.append(word);
            const DictionaryWord* found = exactWord(word);
            // A word that is not found gets an explicit null, so each word asked for has a key.
            // The single form below leaves "hit" out instead.
            hits.insert(word, found ? QJsonValue(lookupHitJSON(*found)) : QJsonValue());
        }
        return answer(QJsonObject{{"queries", queries}, {"hits", hits}});
    }
    const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
    QJsonObject body{{"query", q}};
    if (const DictionaryWord* found = exactWord(q))
        body.insert(QStringLiteral("hit"), lookupHitJSON(*found));
    return answer(body);
}

QJsonObject grammarPointJSON(const SampleGrammarPoint& point)
{
    return QJsonObject{{"slug", QLatin1String(point.slug)},
                       {"title", text(point.title)},
                       {"meaningRu", text(point.meaning)},
                       {"level", QLatin1String(point.level)}};
}

StandInResponse grammarSearch(const StandInRequest& request)
{
    const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
    const int limit = queryNumber(request, QStringLiteral("limit"), 3, 1, 50);
    QJsonArray points;
    for (const SampleGrammarPoint& point : grammarPoints()) {
        const QString title = text(point.title);
        // The wave mark only shows where a title attaches. Without it 〜たい can be found in a
        // sentence such as ラーメンが食べたい.
        const QString bare = QString(title).remove(u'〜');
        // Romaji finds a point by its slug ("saitei" finds "saitei-demo").
        const bool bySlug = q.size() >= 3 && QLatin1String(point.slug).contains(q, Qt::CaseInsensitive);
        // Three ways to match: the query contains the title, the title contains the query, or the
        // slug does. どの finds both どの and どのくらい. The three-letter minimum for slugs keeps short
        // Latin input from matching by accident, and points beyond the limit are dropped in table
        // order.
        if (!q.isEmpty() && points.size() < limit && (q.contains(bare) || title.contains(q) || bySlug))
            points.append(grammarPointJSON(point));
    }
    // "total" is the number of points returned, so the limit applies to it too.
    return answer(QJsonObject{{"total", points.size()}, {"points", points}});
}

// A point with Markdown (emphasis, code, an https link, a file link and an
// image that must never load), structure lines with readings, three
// exercises and an example that is no exercise.
StandInResponse richGrammarDetail(const SampleGrammarPoint& point)
{
    const QJsonObject detail{{"slug", QLatin1String(point.slug)},
                             {"title", text(point.title)},
                             {"explanationMd",
                              u"**〜てしまう** выражает *завершённость* действия или *сожаление*.\n\n"
                              u"Разговорная форма: `〜ちゃう`. Подробнее: [NHK](https://www3.nhk.or.jp/news/easy/), "
                              u"[локальный файл](file:///etc/passwd).\n\n![схема](file:///etc/hostname)"_s},
                             {"structure", QJsonArray{u"{動詞|どうし}て-форма + しまう"_s, u"〜ちゃう (разг.)"_s}}};
    const auto example = [](const QString& jp, const QString& ru, std::optional<QString> answer) {
        // Inside this lambda `answer` is the parameter and hides the function of that name, which
        // the return statement below uses again.
        QJsonObject object{{"jp", jp}, {"ru", ru}};
        if (answer)
            object.insert(QStringLiteral("answer"), *answer);
        return object;
    };
    const QJsonArray examples{
        example(u"{宿題|しゅくだい}を{全部|ぜんぶ}やって<g>しまった</g>。"_s, u"Я сделал всё домашнее задание."_s, u"しまった"_s),
        example(u"{財布|さいふ}を{忘|わす}れて<g>しまった</g>。"_s, u"Я (нечаянно) забыл кошелёк."_s, u"しまった"_s),
        example(u"ケーキを{食|た}べ<g>ちゃった</g>。"_s, u"Я съел торт (увы)."_s, u"ちゃった"_s),
        example(u"もう{遅|おそ}い。"_s, u"Уже поздно."_s, std::nullopt),
    };
    return answer(QJsonObject{{"point", detail}, {"examples", examples}});
}

StandInResponse grammarDetail(const SampleGrammarPoint& point)
{
    // Must come first: the row for this point has an empty example, which the plain answer below
    // would send as an exercise without text.
    if (QLatin1String(point.slug) == QLatin1String("te-shimau"))
        return richGrammarDetail(point);
    const QJsonObject detail{
        {"slug", QLatin1String(point.slug)},
        {"title", text(point.title)},
        {"explanationMd", QStringLiteral("**") + text(point.title) + QStringLiteral("** — ") + text(point.meaning)},
        {"structure", QJsonArray{text(point.title)}}};
    const QJsonObject example{{"jp", text(point.example)}, {"ru", text(point.exampleRu)}, {"answer", text(point.answer)}};
    return answer(QJsonObject{{"point", detail}, {"examples", QJsonArray{example}}});
}

StandInResponse grammarCheck(const StandInRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString input = body.value(QStringLiteral("input")).toString().trimmed();
    const QString expected = body.value(QStringLiteral("answer")).toString().trimmed();
    // The solution comes from the request itself and no grammar point is looked up. After
    // trimming, the texts must be equal to the letter; empty input is wrong even when the expected
    // answer is empty too.
    const bool correct = !input.isEmpty() && input == expected;
    return answer(QJsonObject{{"ok", true},
                              {"correct", correct},
                              {"normalized", input},
                              {"message", correct ? QStringLiteral("Верно!") : QStringLiteral("Попробуйте ещё раз.")}});
}

StandInResponse translate(const StandInRequest& request)
{
    const QString phrase = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("text")).toString().trimmed();
    QString translation;
    for (const DictionaryWord& word : dictionaryWords()) {
        // A gloss and not a translation: the meanings of all the words found in the phrase are
        // joined in dictionary order, so 犬と猫 gives "кошка, собака", the cat first.
        if (phrase.contains(text(word.jp)))
            translation += (translation.isEmpty() ? QString() : QStringLiteral(", ")) + text(word.ru);
    }
    // No known word in the phrase: it goes back behind a label, so the client still has some text
    // to show.
    if (translation.isEmpty())
        translation = QStringLiteral("(пример перевода) ") + phrase;
    return answer(QJsonObject{{"ok", true}, {"text", translation}, {"cached", false}});
}

// A short tone as a mono 16-bit WAV, made here.
QByteArray toneWAV()
{
    const int rate = 8000;
    // 0.6 seconds: 8000 * 6 / 10 = 4800 samples of two bytes, 9600 bytes of sound.
    const int samples = rate * 6 / 10;
    QByteArray wav;
    // WAV numbers have their lowest byte first. Writing them byte by byte gives that order on any
    // host.
    const auto u32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    // The size of all that follows this field: 4 bytes for "WAVE", 24 for the format block and 8
    // for the head of the data block, plus the samples, so 36 + 9600 = 9636.
    u32(36 + samples * 2);
    wav.append("WAVEfmt ");
    // The format block: 16 bytes long, plain PCM, one channel, then the sample rate, the bytes per
    // second, the bytes per sample frame and the bits per sample. The last three follow from
    // 16-bit mono and must change together with it.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // Falls in a straight line from 1 to almost 0, so the tone does not end in an audible
        // click.
        const double fade = 1.0 - double(i) / samples;
        // The amplitude stays within 6000, well inside the 16-bit range. The sample passes through
        // a signed type first, so negative values keep their two's complement bits when written as
        // unsigned.
        u16(quint16(qint16(6000 * fade * std::sin(2 * M_PI * 523.25 * i / rate))));
    }
    return wav;
}

StandInResponse wordAudio(const StandInRequest& request)
{
    const QString q = queryValue(request, QStringLiteral("q")).value_or(QString());
    if (!exactWord(q))
        return message(404, QStringLiteral("Аудио не найдено"));
    // Made on the first hit and reused. Every known word gets the same tone; only words the
    // dictionary lacks are answered with 404.
    static const QByteArray clip = toneWAV();
    return StandInResponse(200, clip, {{"Content-Type", "audio/wav"}});
}

void installDictionary(StandInService& service)
{
    const auto route = [&service](const QByteArray& method, const QByteArray& path, Handler handler) {
        service.route(method, path, authorized(std::move(handler)));
    };
    route("GET", "/api/v1/dict", dictionarySearch);
    route("GET", "/api/v1/lookup", lookup);
    route("GET", "/api/v1/grammar/lookup", grammarSearch);
    for (const SampleGrammarPoint& point : grammarPoints()) {
        // Points into the static table, so the handler can use it long after this function has
        // returned.
        const SampleGrammarPoint* held = &point;
        // Each point has a route of its own. A slug must not be "lookup", whose address the search
        // above already occupies.
        route("GET", "/api/v1/grammar/" + QByteArray(point.slug), [held](const StandInRequest&) { return grammarDetail(*held); });
    }
    route("POST", "/api/v1/grammar/check", grammarCheck);
    route("POST", "/api/v1/translate", translate);
    route("GET", "/api/v1/audio", wordAudio);
}

// ---- Media uploads -------------------------------------------------------------

// A stored file's address: a new name under "/api/media/" with `suffix`.
QByteArray storedMediaAnswer(const QByteArray& suffix, const std::optional<QByteArray>& name)
{
    // Inside this function `answer` is the JSON object and hides the function of that name. A
    // fresh UUID gives two uploads of the same file different addresses; only the address is made,
    // and the bytes are not kept.
    QJsonObject answer{
        {QStringLiteral("ok"), true},
        {QStringLiteral("url"),
         QStringLiteral("/api/media/") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QString::fromLatin1(suffix)}};
    if (name)
        answer.insert(QStringLiteral("name"), QString::fromUtf8(*name));
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// One part "file" with a file name: stored under a new name with its suffix.
StandInResponse mediaStore(const StandInRequest& request)
{
    const std::optional<QList<FormPart>> parts = formParts(request);
    // The order of the tests matters: `parts` has to hold a value, and exactly one part, before
    // first() may be read.
    if (!parts || parts->size() != 1 || parts->first().name != "file" || !parts->first().fileName)
        return message(400, QStringLiteral("Нужен один файл"));
    const QByteArray fileName = *parts->first().fileName;
    const qsizetype dot = fileName.lastIndexOf('.');
    // "clip.tar.gz" gives ".gz". A name without a dot, or whose only dot is its first character,
    // such as ".png", gives no suffix.
    const QByteArray suffix = dot > 0 ? fileName.mid(dot) : QByteArray();
    return StandInResponse::json(storedMediaAnswer(suffix, fileName));
}

// 2 to 24 JPEG parts "frames": one animated picture.
StandInResponse mediaAnimate(const StandInRequest& request)
{
    const std::optional<QList<FormPart>> parts = formParts(request);
    // A frame has to pass as JPEG twice: by its declared type and by the two bytes every JPEG file
    // starts with. One bad frame refuses the whole upload.
    const auto isFrame = [](const FormPart& part) {
        return part.name == "frames" && part.contentType == "image/jpeg" && part.data.startsWith("\xFF\xD8");
    };
    if (!parts || parts->size() < 2 || parts->size() > 24 || !std::all_of(parts->cbegin(), parts->cend(), isFrame))
        return message(400, QStringLiteral("Нужно от 2 до 24 кадров JPEG"));
    return StandInResponse::json(storedMediaAnswer(".webp", std::nullopt));
}

void installMedia(StandInService& service)
{
    service.route("POST", "/api/media/store", authorized(mediaStore));
    service.route("POST", "/api/media/animate", authorized(mediaAnimate));
}

// ---- Cards written by hand ---------------------------------------------------

// A card written by hand for a sample deck: front and back needed; it comes
// back with a new ID. The sample decks stay as they are (the client keeps its
// own copy of the new card).
StandInResponse createCustomCard(const StandInRequest& request)
{
    QJsonObject card = QJsonDocument::fromJson(request.body).object();
    // Trimmed for the test only, so a side of mere spaces is refused while an accepted text is
    // returned with its spaces.
    if (card.value(QStringLiteral("front")).toString().trimmed().isEmpty()
        || card.value(QStringLiteral("back")).toString().trimmed().isEmpty())
        return message(400, QStringLiteral("Нужны обе стороны карточки"));
    // Replaces any "cardId" or "state" the request brought along; all its other fields are sent
    // back as they came.
    card.insert(QStringLiteral("cardId"), QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    card.insert(QStringLiteral("state"), QStringLiteral("new"));
    return answer(QJsonObject{{"ok", true}, {"card", card}});
}

void installCustomCards(StandInService& service)
{
    // Shares its address with the GET route of the deck's card page; the method tells them apart.
    for (const SampleDeck& sample : sampleDecks())
        service.route("POST", "/api/v1/vocab/decks/" + QByteArray(sample.id) + "/cards", authorized(createCustomCard));
}
} // namespace

QString SampleAccount::token()
{
    return QStringLiteral("sample-account-4f7c2e91b6d8");
}

QString SampleAccount::name()
{
    return QStringLiteral("Аня");
}

// In table order. install() also goes by this list when it registers the edit routes, so a deck
// added to the table gets them without further work.
QStringList SampleAccount::deckIDs()
{
    QStringList ids;
    for (const SampleDeck& sample : sampleDecks())
        ids.append(QLatin1String(sample.id));
    return ids;
}

// Counts the rows of the table and not the cards of a running account, so moves and deletions
// don't change it. Unknown IDs and decks made during a run give 0.
int SampleAccount::cardCount(const QString& deckID)
{
    for (const SampleDeck& sample : sampleDecks()) {
        if (deckID == QLatin1String(sample.id))
            return int(sample.words.size());
    }
    return 0;
}

QString SampleAccount::unauthorizedMessage()
{
    return QStringLiteral("Invalid API token");
}

void SampleAccount::install(StandInService& service, const QDateTime& now)
{
    // Each call makes a new account, so installing again starts from the untouched state. The
    // handlers hold the account through this pointer and keep it alive after install() returns.
    const std::shared_ptr<Account> account = makeAccount(now);
    const auto get = [&service](const QByteArray& path, Handler handler) {
        service.route("GET", path, authorized(std::move(handler)));
    };
    get("/api/v1/me", [account](const StandInRequest&) { return me(*account); });
    get("/api/v1/overview", [account](const StandInRequest&) { return overview(*account); });
    get("/api/v1/stats", [account](const StandInRequest& request) { return stats(*account, request); });
    get("/api/v1/stats/today", [account](const StandInRequest&) { return statsToday(*account); });
    get("/api/v1/due", [account](const StandInRequest& request) { return due(*account, request); });
    get("/api/v1/vocab/decks", [account](const StandInRequest&) { return decks(*account); });
    for (const SampleDeck& sample : sampleDecks()) {
        // The handler keeps a copy of this pointer into the static table; capturing the loop's
        // reference by reference would tie it to a scope that has ended.
        const SampleDeck* deck = &sample;
        get("/api/v1/vocab/decks/" + QByteArray(sample.id) + "/cards",
            [account, deck](const StandInRequest& request) { return deckCards(*account, *deck, request); });
    }
    get("/api/v1/cards", [account](const StandInRequest& request) { return cardList(*account, request); });
    get("/api/v1/queue", [account](const StandInRequest& request) { return queue(*account, request); });
    const auto write = [&service](const QByteArray& method, const QByteArray& path, Handler handler) {
        service.route(method, path, authorized(std::move(handler)));
    };
    // One handler under two addresses, so both card-action routes change the same account in the
    // same way.
    const Handler cardActions = [account](const StandInRequest& request) { return cardAction(*account, request); };
    write("POST", "/api/v1/cards", cardActions);
    write("POST", "/api/v1/vocab/cards", cardActions);
    write("POST", "/api/v1/vocab/decks", [account](const StandInRequest& request) { return createDeck(*account, request); });
    write("POST", "/api/vocab/add", [account](const StandInRequest& request) { return addWord(*account, request); });
    // The account's study limits: accepted, the profile keeps its own.
    write("PATCH", "/api/v1/settings", [](const StandInRequest&) { return answer(QJsonObject{{"ok", true}}); });
    // Routes are fixed at this point, before any deck is made, so the IDs createDeck() is going to
    // give out are listed ahead. Until such a deck exists, editing it is answered with 404.
    for (const QString& id : SampleAccount::deckIDs() + QStringList{QStringLiteral("made-1"), QStringLiteral("made-2")}) {
        const QByteArray path = "/api/v1/vocab/decks/" + id.toUtf8();
        // Serves three methods, and editDeck() branches on the method of the request. The ID is
        // captured by value, as the loop variable is gone by the time a request arrives.
        const Handler edit = [account, id](const StandInRequest& request) { return editDeck(*account, id, request); };
        write("PUT", path, edit);
        write("PATCH", path, edit);
        write("DELETE", path, edit);
        write("POST", path + "/bulk", [account, id](const StandInRequest& request) { return bulkAdd(*account, id, request); });
        if (id.startsWith(QLatin1String("made-"))) {
            get(path + "/cards", [](const StandInRequest&) {
                return answer(QJsonObject{{"cards", QJsonArray()}, {"total", 0}, {"page", 1}, {"pageCount", 1}});
            });
        }
    }
    service.route("POST", "/api/v1/review",
                  authorized([account](const StandInRequest& request) { return review(*account, request); }));
    service.route("POST", "/api/v1/review/undo",
                  authorized([account](const StandInRequest& request) { return reviewUndo(*account, request); }));
    service.route("GET", "/api/media/sample-context.wav", [](const StandInRequest&) {
        return StandInResponse(200, toneWAV(), {{"Content-Type", "audio/wav"}});
    });
    service.route("GET", "/api/media/sample-scene.png", [](const StandInRequest&) {
        return StandInResponse(200, scenePNG(), {{"Content-Type", "image/png"}});
    });
    installDictionary(service);
    installMedia(service);
    installCustomCards(service);
    // The token is checked here as well, so an unknown address without the right token is answered
    // with 401 and not with 404.
    service.setFallback(authorized([](const StandInRequest&) { return message(404, QStringLiteral("Not found")); }));
}

} // namespace korvanel
