// The deck and card endpoints against the stand-in service: each call's
// method, raw target with its query, exact body and decoded record; the
// deletion, card-list and deck-limit checks, and identifiers that would
// leave their path segment ("", ".", ".."), refused before anything is
// sent. Runs against a real Secret Service (see tests/support/with-keyring.sh).

#include "EndpointRig.h"

#include "base/SettingsStore.h"
#include "model/CardActionRecords.h"
#include "model/DeckCardResponses.h"
#include "model/DeckRecords.h"
#include "model/KorvanelCard.h"
#include "model/KorvanelLocalization.h"

#include <QTemporaryDir>

// Declared before the test tables first use the type.
Q_DECLARE_METATYPE(korvanel::DeckStudyLimitsRequest)

using namespace korvanel;

namespace {

QString okText(bool ok)
{
    return ok ? QStringLiteral("ok") : QStringLiteral("not ok");
}

// Reduces a page to its card ids and its cursor, as in "c1 card-猫 next=n2". A missing cursor shows
// as "-", which keeps it apart from an empty one.
QString cardIds(const CardsResponse& response)
{
    QStringList ids;
    for (const KorvanelCard& card : response.cards)
        ids.append(card.id());
    return ids.join(QLatin1Char(' ')) + QStringLiteral(" next=") + response.nextCursor.value_or(QStringLiteral("-"));
}

// Gives c0, c1 and so on up to count - 1, all different; a count of 0 gives an empty list.
QList<QString> numberedIds(int count)
{
    QList<QString> ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("c%1").arg(i));
    return ids;
}

// Shared by the rows that run with the language set to "ru"; the English and Japanese rows spell
// out their own text.
const QString moveText = QStringLiteral("Выберите другую колоду для переноса.");

} // namespace

class DeckEndpointsTest : public QObject {
    Q_OBJECT

    EndpointRig m_rig;

    // The arguments of the refused calls (a captureless coroutine lambda
    // cannot carry them).
    static inline QString s_id;
    // Empty until a test sets it, and read without a check by the deletion lambda. Like the other
    // statics it keeps its value from row to row, so a test assigns it before it runs the call.
    static inline std::optional<DeckDeletionAction> s_action;
    static inline QList<QString> s_ids;
    static inline DeckStudyLimitsRequest s_limits;

private Q_SLOTS:
    // Qt Test calls this after every row, also after a failed one, so the next row does not
    // inherit the endpoint or the requests of this one.
    void cleanup() { m_rig.stop(); }

    // The values of a row follow the order of addSentColumns: call, answer, method, target, body,
    // decoded text. Qt Test checks their types at run time and stores a bare literal as a QString,
    // so the byte array columns need an explicit QByteArray.
    void sendsTheRequest_data()
    {
        EndpointRig::addSentColumns();
        using Body = std::optional<QByteArray>;
        // An absent body differs from an empty one: verifySent then also demands that no
        // "Content-Type" is sent.
        const Body none;
        // The id is there for the rename row, which reads it back; the other rows look only at
        // "ok".
        const QByteArray ok = R"({"ok":true,"id":"x1"})";

        QTest::newRow("add vocabulary, no version segment") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // The last field is not set and has no member in the expected body: it is left out,
            // not written as null.
            const AddVocabularyResponse r = co_await c.addVocabulary(AddVocabularyRequest{
                QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), QStringLiteral("d1"), std::nullopt});
            co_return okText(r.ok) + ' ' + r.cardId.value_or(QString());
        }) << QByteArray(R"({"ok":true,"cardId":"c7"})") << QByteArray("POST")
                                                            << QByteArray("/api/vocab/add")
                                                            << Body(R"({"jp":"猫","kana":"ねこ","ru":"кошка","deckId":"d1"})")
                                                            << "ok c7";

        // Shared by the two action rows. Both print the count, and a count lost in decoding would
        // show as -1.
        const QByteArray action = R"({"ok":true,"changed":2,"suspended":true})";
        QTest::newRow("card action") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // Only the two fields set here may appear in the body; the list and the target deck,
            // which the next row uses, stay out.
            CardActionRequest request;
            request.action = QStringLiteral("suspend");
            request.cardId = QStringLiteral("c1");
            const CardActionResponse r = co_await c.cardAction(request);
            co_return okText(r.ok) + ' ' + QString::number(r.changed.value_or(-1));
        }) << action << QByteArray("POST")
                                     << QByteArray("/api/v1/cards") << Body(R"({"action":"suspend","cardId":"c1"})") << "ok 2";
        QTest::newRow("vocab card action") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            CardActionRequest request;
            request.action = QStringLiteral("move");
            request.cardIds = QList<QString>{QStringLiteral("c1"), QStringLiteral("c2")};
            request.toDeckId = QStringLiteral("d2");
            const CardActionResponse r = co_await c.vocabCardAction(request);
            co_return okText(r.ok) + ' ' + QString::number(r.changed.value_or(-1));
        }) << action << QByteArray("POST") << QByteArray("/api/v1/vocab/cards")
                                           << Body(R"({"action":"move","cardIds":["c1","c2"],"toDeckId":"d2"})") << "ok 2";
        // Same path and method as the card action above; only the body differs.
        QTest::newRow("delete one card") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // The slash stays as it is because this id travels in the JSON body. In a path it
            // would become %2F, as in the rename row further down.
            const BasicActionResponse r = co_await c.deleteDeckCard(QStringLiteral("c/9"));
            co_return okText(r.ok);
        }) << ok << QByteArray("POST") << QByteArray("/api/v1/vocab/cards")
                                         << Body(R"({"action":"delete","cardIds":["c/9"]})") << "ok";

        QTest::newRow("create deck") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // The quote and the line break must be escaped in the JSON, while Cyrillic letters go
            // out as plain UTF-8.
            const CreateDeckResponse r =
                co_await c.createDeck(CreateDeckRequest{QStringLiteral("Новая \"колода\""), QStringLiteral("для\nманги")});
            co_return r.id.value_or(QString()) + ' ' + r.name.value_or(QString());
        }) << QByteArray(R"({"id":"d9","name":"Новая"})")
                                     << QByteArray("POST") << QByteArray("/api/v1/vocab/decks")
                                     << Body("{\"name\":\"Новая \\\"колода\\\"\",\"description\":\"для\\nманги\"}") << "d9 Новая";
        QTest::newRow("rename deck") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r =
                co_await c.updateDeck(QStringLiteral("d1"), UpdateDeckRequest{QStringLiteral("N"), std::nullopt});
            co_return okText(r.ok) + ' ' + r.id.value_or(QString());
        }) << ok << QByteArray("PUT") << QByteArray("/api/v1/vocab/decks/d1")
                                     << Body(R"({"name":"N"})") << "ok x1";
        // One segment, encoded exactly once: "/" and " " escaped, ":" and "@" kept.
        QTest::newRow("rename deck, id encoded as one segment") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // An empty description is a value, so it is sent as "" while the unset name is left
            // out. The "%" becomes %25, so an id that already looks escaped is not taken for an
            // escape.
            const BasicActionResponse r =
                co_await c.updateDeck(QStringLiteral("a/b c:d@e%"), UpdateDeckRequest{std::nullopt, QStringLiteral("")});
            co_return okText(r.ok);
        }) << ok << QByteArray("PUT") << QByteArray("/api/v1/vocab/decks/a%2Fb%20c:d@e%25")
                                                                << Body(R"({"description":""})") << "ok";
        // Sends an empty object and not an absent body, so the request still carries a JSON
        // "Content-Type".
        QTest::newRow("default deck") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r = co_await c.setDefaultDeck(QStringLiteral("d1"));
            co_return okText(r.ok);
        }) << ok << QByteArray("PATCH")
                                      << QByteArray("/api/v1/vocab/decks/d1") << Body("{}") << "ok";

        // Deleting an empty deck adds no query. The next two rows use the same path and tell the
        // service through the query what happens to the cards.
        QTest::newRow("delete empty deck") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r = co_await c.deleteDeck(QStringLiteral("d1"), DeckDeletionAction::empty());
            co_return okText(r.ok);
        }) << ok << QByteArray("DELETE") << QByteArray("/api/v1/vocab/decks/d1")
                                           << none << "ok";
        QTest::newRow("delete deck with its cards") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r = co_await c.deleteDeck(QStringLiteral("d1"), DeckDeletionAction::deleteCards());
            co_return okText(r.ok);
        }) << ok << QByteArray("DELETE") << QByteArray("/api/v1/vocab/decks/d1?deleteCards=1")
                                                    << none << "ok";
        // Inside a query "&" would begin another parameter and "+" may be read as a space, so "d
        // 2+&" has to arrive as d%202%2B%26.
        QTest::newRow("delete deck, moving its cards") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            const BasicActionResponse r =
                co_await c.deleteDeck(QStringLiteral("d1"), DeckDeletionAction::moveCards(QStringLiteral("d 2+&")));
            co_return okText(r.ok);
        }) << ok << QByteArray("DELETE") << QByteArray("/api/v1/vocab/decks/d1?moveToDeckId=d%202%2B%26")
                                                       << none << "ok";

        QTest::newRow("custom card") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            CreateCustomCardRequest card;
            card.front = QStringLiteral("犬");
            card.back = QStringLiteral("собака");
            card.reading = QStringLiteral("いぬ");
            const CreateCustomCardResponse r = co_await c.createCustomCard(QStringLiteral("d1"), card);
            // The card is read without a check, so the answer of this row has to contain one.
            co_return okText(r.ok) + ' ' + r.card->cardId.value_or(QString());
        }) << QByteArray(R"({"ok":true,"card":{"cardId":"c5","front":"犬"}})")
                                     << QByteArray("POST") << QByteArray("/api/v1/vocab/decks/d1/cards")
                                     << Body(R"({"front":"犬","back":"собака","reading":"いぬ"})") << "ok c5";
        QTest::newRow("bulk add, words unchanged")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   // The repeated word and the spaces around the second one must reach the service
                   // as given: the client neither trims nor removes duplicates.
                   const QList<QString> words{QStringLiteral("猫"), QStringLiteral(" 犬 "), QStringLiteral("猫")};
                   const BulkAddResponse r = co_await c.bulkAdd(words, QStringLiteral("d1"));
                   // Taking the first entry needs a list that is not empty, which the answer below
                   // provides.
                   co_return QString::number(r.added) + ' ' + r.elsewhere.first().cardId;
               })
            << QByteArray(R"({"ok":true,"added":2,"exists":0,"notFound":[],"skipped":[],"tooLong":[],"total":3,)"
                          R"("elsewhere":[{"word":"猫","cardId":"c3"}]})")
            << QByteArray("POST") << QByteArray("/api/v1/vocab/decks/d1/bulk") << Body(R"({"words":["猫"," 犬 ","猫"]})")
            << "2 c3";

        // The second card has no "cardId", so its id is made from the word: "card-猫". The cursor
        // is "n2", which the next row passes back with reserved characters added.
        const QByteArray cards = R"({"cards":[{"cardId":"c1"},{"word":{"jp":"猫"}}],"hasMore":true,"nextCursor":"n2"})";
        // Called without a cursor, so the target has no "cursor" parameter at all, in contrast to
        // the empty one two rows below.
        QTest::newRow("ordered cards, first page") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            co_return cardIds(co_await c.orderedCards(QStringLiteral("d1")));
        }) << cards << QByteArray("GET") << QByteArray("/api/v1/cards?deckId=d1&sort=created&dir=desc&limit=200")
                                                   << none << "c1 card-猫 next=n2";
        QTest::newRow("ordered cards, cursor fifth")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   // "n2+/=" must be escaped to n2%2B%2F%3D; the cursor comes last, after the four
                   // fixed parameters.
                   co_return cardIds(co_await c.orderedCards(QStringLiteral("d1"), QStringLiteral("n2+/=")));
               })
            << cards << QByteArray("GET")
            << QByteArray("/api/v1/cards?deckId=d1&sort=created&dir=desc&limit=200&cursor=n2%2B%2F%3D") << none
            << "c1 card-猫 next=n2";
        QTest::newRow("ordered cards, empty deck and cursor are sent")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   // An empty cursor that was passed is still a cursor: the parameter is sent with
                   // no value. The empty deck id is not refused here, since it stands in the query
                   // and cannot change the path.
                   co_return cardIds(co_await c.orderedCards(QString(), QString()));
               })
            << cards << QByteArray("GET") << QByteArray("/api/v1/cards?deckId=&sort=created&dir=desc&limit=200&cursor=") << none
            << "c1 card-猫 next=n2";
        QTest::newRow("card metadata, duplicates counted") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // The limit equals the length of the list as given, so c1, c2, c1 gives 3 and not 2.
            // The commas between the ids are escaped as %2C.
            const QList<QString> ids{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c1")};
            co_return cardIds(co_await c.cardMetadata(ids));
        }) << cards << QByteArray("GET") << QByteArray("/api/v1/cards?ids=c1%2Cc2%2Cc1&limit=3")
                                                           << none << "c1 card-猫 next=n2";
        QTest::newRow("card metadata, 200 ids")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   // 200 is the largest list accepted; the refusal test below covers 201. The
                   // expected target is built from the same ids, c0 to c199.
                   co_return cardIds(co_await c.cardMetadata(numberedIds(200)));
               })
            << cards << QByteArray("GET")
            << "/api/v1/cards?ids=" + QUrl::toPercentEncoding(numberedIds(200).join(QLatin1Char(','))) + "&limit=200" << none
            << "c1 card-猫 next=n2";

        // The deck's own limits: every member written, null when not set.
        QTest::newRow("deck limits") << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
            // 9999 and 70 lie just inside the limits, next to the refused 10000 and 69 further
            // down. Unset values are written as null here, unlike in the rename rows, which leave
            // them out.
            const BasicActionResponse r =
                co_await c.updateDeckStudyLimits(QStringLiteral("d1"), DeckStudyLimitsRequest{9999, std::nullopt, 70});
            co_return okText(r.ok);
        }) << ok << QByteArray("PUT") << QByteArray("/api/v1/vocab/decks/d1")
                                     << Body(R"({"limits":{"newPerDay":9999,"reviewsPerDay":null,"desiredRetentionPercent":70}})")
                                     << "ok";
        QTest::newRow("deck limits, none set")
            << EndpointCall([](KorvanelAPIClient c) -> QCoro::Task<QString> {
                   // With nothing set the request is still sent, so a deck can be returned to
                   // having no limits of its own.
                   const BasicActionResponse r = co_await c.updateDeckStudyLimits(QStringLiteral("d1"), DeckStudyLimitsRequest{});
                   co_return okText(r.ok);
               })
            << ok << QByteArray("PUT") << QByteArray("/api/v1/vocab/decks/d1")
            << Body(R"({"limits":{"newPerDay":null,"reviewsPerDay":null,"desiredRetentionPercent":null}})") << "ok";
    }

    void sendsTheRequest() { m_rig.verifySentRow(); }

    // A deletion that cannot be carried out fails with a local 400 whose
    // message is looked up in the interface language of the moment.
    void refusesAnInvalidDeletion_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        // Source and target are the same deck. The rows after it empty one side at a time, and all
        // of these cases give the same message.
        QTest::newRow("move into itself") << "d1"
                                          << "d1"
                                          << "ru" << moveText;
        QTest::newRow("move into no deck") << "d1"
                                           << ""
                                           << "ru" << moveText;
        QTest::newRow("no source deck") << ""
                                        << "d2"
                                        << "ru" << moveText;
        QTest::newRow("in English") << "d1"
                                    << "d1"
                                    << "en"
                                    << "Choose another deck to move the cards to.";
        QTest::newRow("in Japanese") << "d1"
                                     << ""
                                     << "ja"
                                     << "カードの移動先には別のデッキを選んでください。";
    }

    void refusesAnInvalidDeletion()
    {
        QFETCH(QString, id);
        QFETCH(QString, target);
        QFETCH(QString, language);
        QFETCH(QString, message);
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("interfaceLanguage"), language);
        // The localization now holds a pointer to a local object. The guard below is declared
        // after the settings and so runs before they are destroyed, even when a check fails, and
        // no later test looks up a text through a dead pointer.
        KorvanelLocalization::setSettingsStore(&settings);
        const auto restore = qScopeGuard([] { KorvanelLocalization::setSettingsStore(nullptr); });

        m_rig.start();
        s_id = id;
        // Building the action accepts the bad target; the refusal comes from deleteDeck, which can
        // compare it with the source deck.
        s_action = DeckDeletionAction::moveCards(target);
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                co_await c.deleteDeck(s_id, *s_action);
                co_return QString();
            },
            {KorvanelError::Kind::http, 400, message});
    }

    void refusesCardListsOutsideOneTo200_data()
    {
        QTest::addColumn<int>("count");
        // The nearest counts outside the range on either side; the 200 itself is in the table of
        // sent requests.
        QTest::newRow("none") << 0;
        QTest::newRow("201") << 201;
    }

    void refusesCardListsOutsideOneTo200()
    {
        QFETCH(int, count);
        m_rig.start();
        s_ids = numberedIds(count);
        // The empty braces at the end are a default ExpectedError: kind invalidResponse, status 0
        // and no detail. A deletion, by contrast, is refused with a message for the user.
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                co_await c.cardMetadata(s_ids);
                co_return QString();
            },
            {});
    }

    void refusesInvalidDeckLimits_data()
    {
        QTest::addColumn<DeckStudyLimitsRequest>("limits");
        // Each row sets a single field just outside its range and leaves the others unset, which
        // is allowed, so the refusal can only come from that field.
        QTest::newRow("retention 100") << DeckStudyLimitsRequest{std::nullopt, std::nullopt, 100};
        QTest::newRow("retention 69") << DeckStudyLimitsRequest{std::nullopt, std::nullopt, 69};
        QTest::newRow("new 10000") << DeckStudyLimitsRequest{10000, std::nullopt, std::nullopt};
        QTest::newRow("new -1") << DeckStudyLimitsRequest{-1, std::nullopt, std::nullopt};
        QTest::newRow("reviews 10000") << DeckStudyLimitsRequest{std::nullopt, 10000, std::nullopt};
    }

    void refusesInvalidDeckLimits()
    {
        QFETCH(DeckStudyLimitsRequest, limits);
        m_rig.start();
        s_limits = limits;
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                co_await c.updateDeckStudyLimits(QStringLiteral("d1"), s_limits);
                co_return QString();
            },
            {});
    }

    // An empty, "." or ".." identifier would send the request to another
    // resource ("/decks/", "/vocab/", "/decks//bulk"): refused before anything is sent.
    void refusesIdentifiersThatLeaveTheirSegment_data()
    {
        QTest::addColumn<EndpointCall>("call");
        QTest::addColumn<QString>("id");
        // Each call takes its identifier from s_id, so the loop below can combine every call with
        // every bad identifier. The other arguments stay fixed.
        const QList<std::pair<const char*, EndpointCall>> calls{
            {"update deck",
             [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                 co_await c.updateDeck(s_id, UpdateDeckRequest{QStringLiteral("N"), std::nullopt});
                 co_return QString();
             }},
            {"default deck",
             [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                 co_await c.setDefaultDeck(s_id);
                 co_return QString();
             }},
            {"delete deck",
             [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                 // Deleting the cards needs no target deck, so the source identifier is the only
                 // one that can be at fault.
                 co_await c.deleteDeck(s_id, DeckDeletionAction::deleteCards());
                 co_return QString();
             }},
            {"custom card",
             [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                 co_await c.createCustomCard(s_id, CreateCustomCardRequest{});
                 co_return QString();
             }},
            {"bulk add",
             [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                 const QList<QString> words{QStringLiteral("猫")};
                 co_await c.bulkAdd(words, s_id);
                 co_return QString();
             }},
            {"deck limits",
             [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                 // The same empty limits are sent without complaint for "d1" above, so the refusal
                 // here is due to the identifier.
                 co_await c.updateDeckStudyLimits(s_id, DeckStudyLimitsRequest{});
                 co_return QString();
             }},
        };
        // Six calls with three identifiers make 18 pairs; one is skipped, which leaves 17 rows.
        // The skipped pair fails with the local 400 instead of the default error expected here,
        // and the "no source deck" row covers it.
        for (const auto& [name, call] : calls) {
            for (const QString& id : {QStringLiteral(""), QStringLiteral("."), QStringLiteral("..")}) {
                // An empty deck to delete is refused by the deletion check first.
                if (QByteArray(name) == "delete deck" && id.isEmpty())
                    continue;
                // The name joins both parts, as in: default deck, "..". A failing row thus shows
                // which call and which identifier it was.
                QTest::addRow("%s, \"%s\"", name, qPrintable(id)) << call << id;
            }
        }
    }

    void refusesIdentifiersThatLeaveTheirSegment()
    {
        QFETCH(EndpointCall, call);
        QFETCH(QString, id);
        m_rig.start();
        // Set before the call runs, because the lambda reads it only when verifyRefused invokes
        // it.
        s_id = id;
        m_rig.verifyRefused(call, {});
    }
};

QTEST_GUILESS_MAIN(DeckEndpointsTest)
#include "tst_deck_endpoints.moc"
