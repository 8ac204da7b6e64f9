// The sheets' and readers' word services against the stand-in: phrase
// translation with its length rule, the grammar point and its cloze check,
// card details, and the review queue's background metadata that fills the
// frequency cache.

#include "LookupRig.h"

#include "lookup/AudioFixtures.h"
#include "model/KorvanelLocalization.h"

#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

const QString tooLong = QStringLiteral("Выберите реплику до 400 символов.");

// Reduces a failure to one number: the HTTP status for an http error, -1 for a KorvanelError of
// another kind, 0 for a different exception. The pointer must not be null, as
// std::rethrow_exception requires, so call it only on an outcome that failed.
int statusOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KorvanelError& failure) {
        return failure.kind() == KorvanelError::Kind::http ? failure.status() : -1;
    } catch (...) {
    }
    return 0;
}

} // namespace

class ModelWordServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AudioClipPlayer::setAudioOutput(QStringLiteral("null")); }
    // Cache files left by one test or data row must not influence the next.
    void init() { removeCacheFiles(); }

    void playsWordAudioAtTheStoredVolume()
    {
        LookupRig rig;
        rig.settings->set(QStringLiteral("wordAudioVolume"), 0.3);
        // Starts with the other volume key active, so the later check proves that playAudio
        // switches to the word volume and does not just keep what was set.
        rig.peer->activeAudioVolumeKey = QStringLiteral("wordVideoVolume");
        rig.service->route("GET", "/api/v1/audio", StandInResponse(200, wavTone(0.2)).withHeader("Content-Type", "audio/wav"));
        // A blank word is no error: the call succeeds, but sends no request and creates no player.
        QVERIFY(rig.run(rig.model->playAudio(QStringLiteral("  "), std::nullopt))->succeeded());
        QCOMPARE(rig.service->requestCount(), 0);
        QVERIFY(!rig.model->audioPlayer());

        // The clip is probed on the thread pool, never on the main thread.
        const int mainThreadProbes = AudioClipProbe::mainThreadProbes();
        // The blanks around the word are trimmed before the request; the query below carries only
        // the bytes of 猫, as both q and jp.
        QVERIFY(rig.run(rig.model->playAudio(QStringLiteral(" 猫 "), QStringLiteral("ねこ")))->succeeded());
        QCOMPARE(AudioClipProbe::mainThreadProbes(), mainThreadProbes);
        QVERIFY(rig.model->audioPlayer());
        QVERIFY(rig.model->audioPlayer()->isPlaying());
        QCOMPARE(rig.model->audioPlayer()->volume(), 0.3);
        QCOMPARE(rig.peer->activeAudioVolumeKey, QStringLiteral("wordAudioVolume"));
        // Index 0 is this call's request, because the blank word before it sent none.
        QCOMPARE(rig.service->request(0).query(), QByteArray("q=%E7%8C%AB&jp=%E7%8C%AB&kana=%E3%81%AD%E3%81%93"));

        // Sign-out stops the clip and drops the player.
        rig.model->signOut();
        QVERIFY(!rig.model->audioPlayer());
    }

    void refusesHostileAudioWithTheAudioText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\nhttp://127.0.0.1:9/a.mp3\n");
        QTest::newRow("concat script") << QByteArray("ffconcat version 1.0\nfile '/etc/passwd'\n");
        // Begins like a real clip but ends after 100 bytes.
        QTest::newRow("truncated") << mp3Silence(5).left(100);
        QTest::newRow("wav asking for 2 GB") << wavWithHugeInfoItem();
        QTest::newRow("m4a asking for 2 GB") << m4aWithHugeChunkTable();
    }

    void refusesHostileAudioWithTheAudioText()
    {
        QFETCH(QByteArray, bytes);
        LookupRig rig;
        rig.service->route("GET", "/api/v1/audio", StandInResponse(200, bytes));
        // The counter is shared by the whole process, so the test compares it before and after
        // instead of expecting zero.
        const int mainThreadProbes = AudioClipProbe::mainThreadProbes();
        // Unplayable audio does not make the call fail. It succeeds and reports the problem
        // through the status text, with no player left behind.
        QVERIFY(rig.run(rig.model->playAudio(QStringLiteral("猫"), std::nullopt))->succeeded());
        QCOMPARE(AudioClipProbe::mainThreadProbes(), mainThreadProbes);
        QCOMPARE(rig.model->status(), QStringLiteral("Не удалось воспроизвести аудио."));
        QVERIFY(!rig.model->audioPlayer());
        QCOMPARE(rig.service->requestCount(), 1); // nothing else was fetched

        rig.service->route("GET", "/api/v1/audio", StandInResponse::json(errorBody("нет аудио"), 404));
        // The same word is asked for again, so earlier reads are invalidated to let the request
        // reach the new 404 route.
        KorvanelAPIClient::invalidateReads();
        QVERIFY(rig.run(rig.model->playAudio(QStringLiteral("猫"), std::nullopt))->succeeded());
        // When the service itself refuses, the status shows its message and not the general audio
        // text.
        QCOMPARE(rig.model->status(), httpText(404, QStringLiteral("нет аудио")));
    }

    void translatesPhrasesUpToFourHundredCharacters_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("sent");
        QTest::newRow("400") << QString(400, QChar(u'猫')) << true;
        // One family emoji is three emoji joined by two zero-width joiners, 8 UTF-16 units. The
        // phrase therefore has 3200 units but 400 characters, and it is accepted because
        // characters are counted.
        QTest::newRow("400 emoji sequences") << QStringLiteral("👨‍👩‍👧").repeated(400) << true;
        QTest::newRow("401") << QString(401, QChar(u'猫')) << false;
        // 398 characters plus 6 blanks make 404. The phrase is refused, so the limit applies to
        // the text before trimming.
        QTest::newRow("398 inside 6 blanks")
            << QStringLiteral("   ") + QString(398, QChar(u'猫')) + QStringLiteral("   ") << false;
        // A phrase of blanks alone is refused with the same error and text as one that is too
        // long.
        QTest::newRow("blanks and line breaks") << QStringLiteral(" \n\t ") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void translatesPhrasesUpToFourHundredCharacters()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, sent);
        LookupRig rig;
        rig.service->route("POST", "/api/v1/translate", StandInResponse::json("{\"ok\":true,\"text\":\"кошка\"}"));
        const auto outcome = rig.run(rig.model->translatePhrase(phrase));
        // A refused phrase never reaches the service, although its error below looks like an HTTP
        // 400.
        QCOMPARE(rig.service->requestCount(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(*outcome->value, QStringLiteral("кошка"));
            return;
        }
        QCOMPARE(statusOf(outcome->error), 400);
        // statusOf gives only the number, so the error is rethrown here once more to read its
        // text.
        try {
            std::rethrow_exception(outcome->error);
        } catch (const KorvanelError& error) {
            QCOMPARE(error.errorDescription(), httpText(400, tooLong));
        }
    }

    void sendsThePhraseUntrimmedAndRefusesANotOkAnswer()
    {
        LookupRig rig;
        // The service answers normally but says ok is false; the model must turn that into an
        // error instead of returning the empty text.
        rig.service->route("POST", "/api/v1/translate", StandInResponse::json("{\"ok\":false,\"text\":\"\"}"));
        const auto outcome = rig.run(rig.model->translatePhrase(QStringLiteral("  猫  ")));
        QVERIFY(outcome->failedWith<KorvanelError>());
        QCOMPARE(statusOf(outcome->error), -1); // invalidResponse
        // Both blanks on each side are still in the body: blanks matter for the check of an empty
        // phrase, but the phrase is sent as given.
        QCOMPARE(rig.service->request(0).body, QByteArray("{\"text\":\"  猫  \"}"));
    }

    void grammarDetailAndCheckDropAnotherAccountsAnswer()
    {
        LookupRig rig;
        // The answer is held back so that the account change falls between request and answer.
        rig.service->route(
            "GET", "/api/v1/grammar/you-ni",
            StandInResponse::json("{\"point\":{\"slug\":\"you-ni\",\"title\":\"ように\"},\"examples\":[]}").heldUntilReleased());
        const auto detail = watch(rig.model->loadGrammarDetail(QStringLiteral("you-ni")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->resetAccountState(QStringLiteral("other"));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(detail->finished, kNetworkWait);
        // The late answer ends the call as cancelled, neither as a value nor as an error to show.
        QVERIFY(detail->cancelled());

        rig.service->route("GET", "/api/v1/grammar/you-ni",
                           StandInResponse::json("{\"point\":{\"slug\":\"you-ni\",\"title\":\"ように\"},\"examples\":[]}"));
        // The same call made after the reset works, so only the request begun under the earlier
        // account was dropped.
        const auto fresh = rig.run(rig.model->loadGrammarDetail(QStringLiteral("you-ni")));
        QCOMPARE(fresh->value->point.title, QStringLiteral("ように"));

        rig.service->route("POST", "/api/v1/grammar/check", StandInResponse::json("{\"ok\":true,\"correct\":true}"));
        const auto check =
            rig.run(rig.model->checkGrammar(QStringLiteral(" ように "), QStringLiteral("ように"), QStringLiteral("you-ni")));
        QCOMPARE(check->value->correct, std::optional(true));
        const QJsonObject body = QJsonDocument::fromJson(rig.service->requests().last().body).object();
        // The learner's input goes out with its blanks; the model does not trim it.
        QCOMPARE(body.value(QStringLiteral("input")).toString(), QStringLiteral(" ように "));
        QCOMPARE(body.value(QStringLiteral("pointSlug")).toString(), QStringLiteral("you-ni"));
        // With no alternatives given, the key is left out of the body, not sent as an empty list.
        QVERIFY(!body.contains(QStringLiteral("alternatives")));

        rig.service->route("POST", "/api/v1/grammar/check", StandInResponse::json("{\"ok\":false}"));
        const auto refused = rig.run(rig.model->checkGrammar(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("you-ni")));
        QCOMPARE(statusOf(refused->error), -1);
    }

    void cardDetailsRegisterTheFrequencyOfTheFoundWord()
    {
        LookupRig rig;
        // The outcome's value is itself an optional. The star opens the outer one, meaning the
        // call finished; the inner one is empty, meaning there are no details.
        QVERIFY(!*rig.run(rig.model->lookupCardDetails(QStringLiteral("  "), std::nullopt))->value);
        QCOMPARE(rig.service->requestCount(), 0);

        QJsonObject entry = lookupHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"));
        // QJsonArray and QJsonObject hand out copies here, so the changed group has to be put back
        // into the array and the array back into the entry, or the rank would be lost.
        QJsonArray groups = entry.value(QStringLiteral("groups")).toArray();
        QJsonObject group = groups.first().toObject();
        group.insert(QStringLiteral("jitenRank"), 640);
        groups[0] = group;
        entry.insert(QStringLiteral("groups"), groups);
        rig.entries[QStringLiteral("猫")] = entry;
        const auto found = rig.run(rig.model->lookupCardDetails(QStringLiteral("猫"), std::nullopt));
        QCOMPARE((*found->value)->jp, QStringLiteral("猫"));
        // Looking up the details is enough to register the label: rank 640 from the first group
        // becomes "Jiten: №640".
        QCOMPARE(rig.model->frequency(QStringLiteral("猫"))->value, std::optional(QStringLiteral("Jiten: №640")));

        // A service error gives an empty result, not a failed call.
        rig.overrides[QStringLiteral("lookup:壊")] = StandInResponse::json(errorBody("boom"), 500);
        QVERIFY(!*rig.run(rig.model->lookupCardDetails(QStringLiteral("壊"), std::nullopt))->value);

        // An answer that arrives after an account change is dropped.
        rig.overrides[QStringLiteral("lookup:猫")] =
            StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("猫")}, {QStringLiteral("hit"), entry}}))
                .heldUntilReleased();
        // 猫 was already looked up above. Without this, the repeated lookup might not reach the
        // held answer.
        KorvanelAPIClient::invalidateReads();
        const auto late = watch(rig.model->lookupCardDetails(QStringLiteral("猫"), std::nullopt));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.peer->resetAccountState(QString::fromLatin1(SyncRig::token));
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(late->finished, kNetworkWait);
        // Unlike loadGrammarDetail, this call finishes normally after an account change, with an
        // empty result.
        QVERIFY(!*late->value);
        // The reset dropped the label registered earlier, and the late answer, which carries the
        // same rank, must not bring it back.
        QVERIFY(rig.model->frequencyByWord().isEmpty());
    }

    void queueLoadFillsTheFrequencyOfQueuedWordsInTheBackground()
    {
        LookupRig rig;
        QJsonArray items;
        QJsonArray cards;
        for (int i = 0; i < 250; ++i) {
            // Three digits with leading zeros, c000 to c249, so that sorting the ids as text gives
            // the same order as their numbers.
            const QString id = QStringLiteral("c%1").arg(i, 3, 10, QChar(u'0'));
            items.append(QJsonObject{{QStringLiteral("cardId"), id},
                                     {QStringLiteral("jp"), QStringLiteral("語") + id},
                                     {QStringLiteral("kana"), QStringLiteral("ご")}});
            // Ranks are i + 1, so c000 has rank 1. Card c003 gets 100001 instead, a rank that is
            // answered but yields no label.
            if (i != 7) // the service leaves one card out
                cards.append(QJsonObject{{QStringLiteral("cardId"), id}, {QStringLiteral("jitenRank"), i == 3 ? 100001 : i + 1}});
        }
        rig.service->route("GET", "/api/v1/queue", StandInResponse::json(compact({{QStringLiteral("items"), items}})));
        // Answers only the ids asked for, as the chunks and the second load depend on it. The
        // handler keeps its own copy of the cards.
        rig.service->route("GET", "/api/v1/cards", [cards](const StandInRequest& request) {
            const QStringList ids = queryValue(request, QStringLiteral("ids")).value_or(QString()).split(u',');
            QJsonArray answered;
            for (const QJsonValue& card : cards) {
                if (ids.contains(card.toObject().value(QStringLiteral("cardId")).toString()))
                    answered.append(card);
            }
            return StandInResponse::json(compact({{QStringLiteral("cards"), answered}}));
        });
        QVERIFY(rig.run(rig.model->loadQueue(false, false))->succeeded());
        QCOMPARE(rig.model->queueItems().size(), 250);
        // Chunks of 200 sorted ids, after the queue was published.
        QTRY_COMPARE_WITH_TIMEOUT(rig.peer->resolvedQueueMetadataIDs.size(), 249, kNetworkWait);
        QStringList chunks;
        for (const StandInRequest& request : rig.service->requests()) {
            if (request.path() == "/api/v1/cards")
                chunks.append(queryValue(request, QStringLiteral("limit")).value_or(QString()));
        }
        // The limit sent with each request equals the size of its chunk: 200 and the remaining 50.
        QCOMPARE(chunks, (QStringList{QStringLiteral("200"), QStringLiteral("50")}));
        QCOMPARE(rig.model->frequency(QStringList{QStringLiteral("語c000"), QStringLiteral("ご")})->value,
                 std::optional(QStringLiteral("Jiten: №1")));
        // All 250 cards share the reading ご, yet c003 does not borrow the label of another card
        // through it.
        QVERIFY(!rig.model->frequency(QStringList{QStringLiteral("語c003"), QStringLiteral("ご")})); // 100001: no label
        QVERIFY(!rig.peer->resolvedQueueMetadataIDs.contains(QStringLiteral("c007")));

        // A second load asks only for the card the service left out.
        QVERIFY(rig.run(rig.model->loadQueue(true, false))->succeeded());
        // Polled because the metadata request follows in the background after loadQueue has
        // finished. The 249 resolved ids are not asked for again.
        QTRY_COMPARE_WITH_TIMEOUT(queryValue(rig.service->requests().last(), QStringLiteral("ids")),
                                  std::optional(QStringLiteral("c007")), kNetworkWait);
    }
};

QTEST_GUILESS_MAIN(ModelWordServicesTest)
#include "tst_model_word_services.moc"
