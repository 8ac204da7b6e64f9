// What the card detail sheet derives from a card: the state names, strict
// internet date-times in the medium date and short time, media references
// as https URLs, the metadata in order, and the video that may play (the
// card's own text only when it is the service's media).

#include "deckviews/DeckCardDetailSheet.h"

#include "model/JSONCodec.h"

#include <QTest>

#include <unicode/timezone.h>

using namespace korvanel;

namespace {

// Has no slash at the end, so the tests below show that paths with and without a leading slash
// both join with exactly one.
const QUrl serviceBase(QStringLiteral("https://korvanel.example"));

// Gives a value that is present even for "", which keeps the empty case apart from the absent one.
std::optional<QString> some(const char* text)
{
    return QString::fromUtf8(text);
}

// Goes through the real decoder, so a missing key, a null and an empty string reach the tests just
// as they would from the service.
DeckCard cardFrom(const QByteArray& json)
{
    return json::decode<DeckCard>(json);
}

} // namespace

// The functions under test are static and take plain values, so neither a sheet nor a model is
// built.
class CardDetailValuesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the tests. ICU takes ownership of the zone passed to adoptDefault(), so it
    // isn't deleted here. The 09:30 expected below holds only in UTC.
    void initTestCase()
    {
        // Dates are shown in the local zone; the run pins it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    }

    // Known states are matched whatever their case. An unknown one keeps its own spelling and an
    // empty one stays empty, so the label never hides what the service sent.
    void stateLabels_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::newRow("review") << "Review"
                                << "Повторение";
        QTest::newRow("capitals") << "REVIEW"
                                  << "Повторение";
        QTest::newRow("new") << "new"
                             << "Новая";
        QTest::newRow("learning") << "Learning"
                                  << "Изучается";
        QTest::newRow("relearning") << "relearning"
                                    << "Переучивание";
        QTest::newRow("other, as it is") << "Suspended"
                                         << "Suspended";
        QTest::newRow("empty") << ""
                               << "";
    }
    void stateLabels()
    {
        QFETCH(QString, state);
        QFETCH(QString, label);
        QCOMPARE(DeckCardDetailSheet::stateLabel(state), label);
    }

    void datesAreReadStrictly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The escape is a narrow no-break space, which the Russian date format puts before "г.";
        // written as itself it would look like a plain one.
        const QString medium = QString::fromUtf8("1 мар. 2025\u202fг., 09:30");
        QTest::newRow("fraction") << "2025-03-01T09:30:00.250Z" << medium;
        QTest::newRow("whole seconds") << "2025-03-01T09:30:00Z" << medium;
        // 12:30 at three hours ahead of UTC is 09:30 in UTC, the same instant as in the rows
        // above.
        QTest::newRow("offset") << "2025-03-01T12:30:00+03:00" << medium;
        // From here on the text can't be read as a full date-time with a zone, so it is shown
        // unchanged: the zone or the time is missing, the day doesn't exist, or a blank comes
        // first.
        QTest::newRow("no zone") << "2025-03-01T09:30:00"
                                 << "2025-03-01T09:30:00";
        QTest::newRow("no zone, fraction") << "2025-03-01T09:30:00.250"
                                           << "2025-03-01T09:30:00.250";
        QTest::newRow("date only") << "2025-03-01"
                                   << "2025-03-01";
        QTest::newRow("word") << "soon"
                              << "soon";
        QTest::newRow("no such day") << "2025-02-30T09:30:00Z"
                                     << "2025-02-30T09:30:00Z";
        QTest::newRow("blank around") << " 2025-03-01T09:30:00Z"
                                      << " 2025-03-01T09:30:00Z";
    }
    void datesAreReadStrictly()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The locale is passed in, so the result doesn't depend on the language of the machine.
        QCOMPARE(DeckCardDetailSheet::formattedDate(text, QLocale(QStringLiteral("ru_RU"))), shown);
    }

    void fractionalSecondsKeepTheirInstant()
    {
        const std::optional<QDateTime> date = DeckCardDetailSheet::internetDateTime(QStringLiteral("2025-03-01T09:30:00.250Z"));
        QVERIFY(date);
        // The shown text stops at minutes and couldn't reveal a lost fraction; the remainder in
        // milliseconds would be 0 instead of 250.
        QCOMPARE(date->toMSecsSinceEpoch() % 1000, 250);
    }

    // An empty expected text stands for no URL. A plain http address is refused and not raised to
    // https, even on the service's own host, while https may lead to another host.
    void resourceURLs_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("absent") << std::optional<QString>() << QString();
        QTest::newRow("empty") << some("") << QString();
        QTest::newRow("leading slash") << some("/api/media/a.jpg") << "https://korvanel.example/api/media/a.jpg";
        QTest::newRow("relative") << some("api/media/a.jpg") << "https://korvanel.example/api/media/a.jpg";
        QTest::newRow("http") << some("http://korvanel.example/api/media/a.jpg") << QString();
        QTest::newRow("other host, https") << some("https://other.example/a.jpg") << "https://other.example/a.jpg";
        // The prefix is compared with its case, so this text counts as a relative path and is
        // joined to the base.
        QTest::newRow("capitals are no absolute prefix")
            << some("HTTPS://other.example/a.jpg") << "https://korvanel.example/HTTPS://other.example/a.jpg";
    }
    void resourceURLs()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, url);
        const std::optional<QUrl> resolved = DeckCardDetailSheet::resourceURL(text, serviceBase);
        QCOMPARE(resolved ? resolved->toString() : QString(), url);
    }

    // The rules differ by field: an empty part of speech or state still gets its row, null tags
    // get none, and an empty due date is left out. A due text that isn't a date is shown as it
    // stands.
    void metadataInOrder()
    {
        const DeckCard full =
            cardFrom("{\"front\":\"猫\",\"level\":\"N5\",\"partOfSpeech\":\"\",\"tags\":null,\"state\":\"\",\"due\":\"soon\"}");
        const QList<DeckCardDetailSheet::MetadataEntry> entries = DeckCardDetailSheet::metadata(full);
        const QList<DeckCardDetailSheet::MetadataEntry> expected{
            {QStringLiteral("Уровень"), QStringLiteral("N5")},
            {QStringLiteral("Часть речи"), QString()},
            {QStringLiteral("Состояние"), QString()},
            {QStringLiteral("Следующий показ"), QStringLiteral("soon")},
        };
        QCOMPARE(entries, expected);
        QVERIFY(DeckCardDetailSheet::metadata(cardFrom("{\"front\":\"猫\",\"due\":\"\"}")).isEmpty());
    }

    void rowIdentity()
    {
        // Without a cardId the identity is built from the front. An id that is present but empty
        // is used as it is, with no fallback.
        QCOMPARE(cardFrom("{\"front\":\"猫\"}").id(), QStringLiteral("deck-card-猫"));
        QCOMPARE(cardFrom("{\"cardId\":\"\",\"front\":\"猫\"}").id(), QString());
    }

    // A text passes when it resolves to the service's host and its media path. The second row has
    // the right path on another host, the third the right host with another path.
    void videoOnlyFromTheServiceMedia_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("url");
        QTest::newRow("service media text") << QByteArray("{\"video\":\"/api/media/v.mp4\"}")
                                            << "https://korvanel.example/api/media/v.mp4";
        QTest::newRow("other host") << QByteArray("{\"video\":\"https://other.example/api/media/v.mp4\"}") << QString();
        QTest::newRow("outside the media path") << QByteArray("{\"video\":\"/watch/v.mp4\"}") << QString();
        // An object is read as a video context, and this id doesn't pass as valid. The number in
        // the next row is neither a text nor an object.
        QTest::newRow("invalid video id") << QByteArray("{\"video\":{\"videoId\":\"short\"}}") << QString();
        QTest::newRow("number") << QByteArray("{\"video\":5}") << QString();
    }
    void videoOnlyFromTheServiceMedia()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, url);
        const std::optional<QUrl> video = DeckCardDetailSheet::videoURL(cardFrom(card), serviceBase);
        QCOMPARE(video ? video->toString() : QString(), url);
    }

    void aValidVideoContextGivesItsWatchLink()
    {
        const DeckCard card = cardFrom("{\"video\":{\"videoId\":\"dQw4w9WgXcQ\",\"startMs\":3000,\"endMs\":9000}}");
        const std::optional<QUrl> video = DeckCardDetailSheet::videoURL(card, serviceBase);
        QVERIFY(video);
        // Compared with the link the card's own context builds, so the test doesn't fix the form
        // of the link itself.
        QCOMPARE(video, card.miningVideoContext()->url());
    }
};

// No widgets are created here, so the run needs just a core application and no display.
QTEST_GUILESS_MAIN(CardDetailValuesTest)
#include "tst_card_detail_values.moc"
