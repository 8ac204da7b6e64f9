// The card detail sheet against the sample account: a tile opens it, it
// refreshes the card and then looks the word up; a failed refresh shows its
// text and still looks up; closing it during the refresh shows nothing and
// looks nothing up. Media of another origin (a second stand-in on another
// port) never gets the token: its context audio is refused without a
// request, its scene image is fetched without Authorization or cookies.

#include "DeckSheetsRig.h"

#include "deckviews/DeckCardDetailSheet.h"
#include "deckviews/DeckDetailView.h"
#include "model/JSONCodec.h"
#include "review/SavedSceneImage.h"
#include "support/TestCertificates.h"
#include "ui/KorvanelAccentButton.h"

#include <QBuffer>
#include <QSslConfiguration>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

int requestsMatching(const StandInService& service, const QByteArray& prefix)
{
    // Matching by prefix also counts longer paths and those with something after the prefix, so
    // callers pass enough of the path to be specific.
    int count = 0;
    for (const StandInRequest& request : service.requests())
        count += request.path().startsWith(prefix) ? 1 : 0;
    return count;
}

QByteArray pngBytes()
{
    // One colour throughout, so scaling the picture to any size leaves the same colour at every
    // covered point. The corner checks below rely on that.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class CardDetailSheetTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DeckSheetsRig> rig;

    DeckCard firstCardOf(const QString& deckID)
    {
        // A deck that does not open gives an empty card without an id. Otherwise the deck must
        // have at least one card, as first() needs a non-empty list.
        if (!rig->openDeck(deckID))
            return {};
        return rig->model->selectedDeckCards().first();
    }

    DeckCardDetailSheet* present(const DeckCard& card, const QString& deckID)
    {
        // The sheet works on the rig's model and settings, so the tests delete it before cleanup()
        // resets the rig.
        auto* sheet = new DeckCardDetailSheet(*rig->model, *rig->settings, card, deckID);
        sheet->present(&rig->window);
        return sheet;
    }

    static int lookups(const StandInService& service)
    {
        // A lookup may use either path, so both are added up.
        return requestsMatching(service, "/api/v1/lookup") + requestsMatching(service, "/api/v1/dict");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The scene image's own network manager trusts what the process trusts.
        QSslConfiguration::setDefaultConfiguration(TestCertificates::instance().clientConfiguration());
    }
    void init()
    {
        rig = std::make_unique<DeckSheetsRig>();
        QVERIFY(rig->loadDecks());
    }
    void cleanup() { rig.reset(); }

    void aTileOpensTheSheetWhichRefreshesThenLooksUp()
    {
        const std::optional<Deck> deck = rig->deck(QStringLiteral("food"));
        QVERIFY(deck);
        rig->model->openDeck(deck);
        auto* detail = new DeckDetailView(*rig->model, *rig->settings, *deck);
        detail->present(&rig->window);
        QTRY_COMPARE_WITH_TIMEOUT(detail->content(), DeckDetailView::Content::grid, kNetworkWait);
        // Opening the deck has already requested this path, so the refresh can only be recognised
        // by a count that grows after the tap.
        const int listed = requestsMatching(*rig->service, "/api/v1/vocab/decks/food/cards");
        detail->tapCard(detail->displayed().first());
        auto* sheet = qobject_cast<DeckCardDetailSheet*>(detail->shownSheet());
        QVERIFY(sheet);
        // Loading ends only after the refresh and the lookup that follows it, which is why the
        // checks below need no waits of their own.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), kNetworkWait);
        QVERIFY(requestsMatching(*rig->service, "/api/v1/vocab/decks/food/cards") > listed);
        QVERIFY(sheet->refreshedCard());
        QVERIFY(!sheet->contextLoadError());
        QVERIFY(!sheet->isLoadingLookup());
        QVERIFY(lookups(*rig->service) > 0);
        QVERIFY(sheet->shownRows().contains(QStringLiteral("metadataGrid")));
        QVERIFY(sheet->shownRows().contains(QStringLiteral("Перевод")));
        // "Закрыть" closes it; the deck stays open.
        QVERIFY(sheet->answersEscape());
        sheet->closeButton()->click();
        // The detail view drops its sheet some time after the click, so this is awaited.
        QTRY_VERIFY(!detail->shownSheet());
        QVERIFY(detail->isPresented());
    }

    void aFailedRefreshShowsItsTextAndStillLooksUp()
    {
        const DeckCard card = firstCardOf(QStringLiteral("food"));
        QVERIFY(card.cardId);
        // Replaced only after firstCardOf() has loaded the deck through the same path, so that
        // just the sheet's refresh meets the 500.
        rig->service->route("GET", "/api/v1/vocab/decks/food/cards", StandInResponse::json("{\"error\":\"Сбой\"}", 500));
        DeckCardDetailSheet* sheet = present(card, QStringLiteral("food"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), kNetworkWait);
        QVERIFY(sheet->contextLoadError());
        QVERIFY(sheet->shownRows().contains(QStringLiteral("contextLoadError")));
        // The lookup works from the card the sheet was given, so it does not need the refresh to
        // succeed.
        QVERIFY(lookups(*rig->service) > 0);
        sheet->dismiss();
        delete sheet;
    }

    void closingDuringTheRefreshShowsNothingAndLooksNothingUp()
    {
        const DeckCard card = firstCardOf(QStringLiteral("food"));
        // The held answer is an error, so a closed sheet that still handled it would give itself
        // away by setting contextLoadError.
        rig->holdAnswers("GET", "/api/v1/vocab/decks/food/cards", {jsonAnswer("{\"error\":\"Сбой\"}", 500)});
        const int before = lookups(*rig->service);
        DeckCardDetailSheet* sheet = present(card, QStringLiteral("food"));
        // Closing has to happen with the request under way; without this wait the sheet could be
        // dismissed before anything was sent.
        QVERIFY(rig->waitForHeld());
        sheet->dismiss();
        rig->service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), kNetworkWait);
        // Something that must not happen cannot be awaited, so a late error or lookup gets a short
        // time to show up before the checks.
        QTest::qWait(100);
        QVERIFY(!sheet->contextLoadError());
        QVERIFY(!sheet->isLoadingLookup());
        QCOMPARE(lookups(*rig->service), before);
        delete sheet;
    }

    void mediaOfAnotherOriginNeverGetsTheToken()
    {
        // Same host, different port. The port is part of an origin, so a check of the host name
        // alone would take this for the service and send it the token.
        StandInService foreign;
        foreign.route("GET", "/api/media/scene.png", StandInResponse(200, pngBytes(), {{"Content-Type", "image/png"}}));
        // The audio has a working route, so a request sent by mistake would be answered and
        // counted instead of failing for another reason.
        foreign.route("GET", "/api/media/voice.wav", StandInResponse(200, QByteArray("RIFF"), {{"Content-Type", "audio/wav"}}));
        const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(foreign.port());
        const QByteArray json =
            QStringLiteral("{\"cardId\":\"foreign-1\",\"front\":\"辛い\",\"image\":\"%1/api/media/scene.png\","
                           "\"audio\":\"%1/api/media/voice.wav\",\"video\":\"%1/api/media/v.mp4\"}")
                .arg(origin)
                .toUtf8();
        const DeckCard card = json::decode<DeckCard>(json);
        DeckCardDetailSheet* sheet = present(card, QStringLiteral("food"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), kNetworkWait);
        // The same host on another port is no service media: a plain image, no video.
        QVERIFY(!sheet->shownRows().contains(QStringLiteral("Видео")));
        auto* image = sheet->rowsWidget()->findChild<SavedSceneImage*>();
        QVERIFY(image);
        // The view's type tells which loader was chosen: the plain one, which knows nothing of the
        // token.
        auto* plain = qobject_cast<AsyncSceneImage*>(image->imageView());
        QVERIFY(plain);
        QTRY_COMPARE_WITH_TIMEOUT(plain->state(), AsyncSceneImage::State::loaded, kNetworkWait);
        // The image is the only request so far, so showing the card fetches neither the audio nor
        // the video.
        QCOMPARE(foreign.requestCount(), 1);
        QVERIFY(!foreign.request(0).header("Authorization"));
        QVERIFY(!foreign.request(0).header("Cookie"));
        // The image area's corners are rounded: an image that fills the area leaves them clear.
        plain->setFixedSize(120, 120);
        // At 120 by 120 the middle is (60, 60). The midpoints of the top and left edges must be
        // covered, while (0, 0) and the last pixel, (119, 119), lie outside the rounding.
        const QImage shot = plain->grab().toImage();
        QCOMPARE(shot.pixelColor(60, 60), QColor(Qt::darkCyan));
        QCOMPARE(shot.pixelColor(60, 0), QColor(Qt::darkCyan));
        QCOMPARE(shot.pixelColor(0, 60), QColor(Qt::darkCyan));
        QVERIFY(shot.pixelColor(0, 0) != QColor(Qt::darkCyan));
        QVERIFY(shot.pixelColor(119, 119) != QColor(Qt::darkCyan));

        // The context audio of another origin is refused before any request.
        auto* audio = sheet->rowsWidget()->findChild<SettingsPrimaryButton*>(QStringLiteral("contextAudio"));
        QVERIFY(audio);
        audio->click();
        // The status text shows that the click has been fully handled. Only then does an unchanged
        // count prove that no request was made.
        QTRY_COMPARE_WITH_TIMEOUT(rig->model->status(), QStringLiteral("Korvanel вернул неожиданный ответ."), kNetworkWait);
        QCOMPARE(foreign.requestCount(), 1);
        delete sheet;
        KorvanelAPIClient::session().clearConnectionCache();
    }

    void serviceMediaAudioIsDownloadedFromTheService()
    {
        // A path without a host belongs to the service, so this audio is requested there, unlike
        // that of the other origin.
        const QByteArray json = "{\"cardId\":\"own-1\",\"front\":\"辛い\",\"audio\":\"/api/media/sample-context.wav\"}";
        DeckCardDetailSheet* sheet = present(json::decode<DeckCard>(json), QStringLiteral("food"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), kNetworkWait);
        auto* audio = sheet->rowsWidget()->findChild<SettingsPrimaryButton*>(QStringLiteral("contextAudio"));
        QVERIFY(audio);
        audio->click();
        QTRY_COMPARE_WITH_TIMEOUT(requestsMatching(*rig->service, "/api/media/sample-context.wav"), 1, kNetworkWait);
        delete sheet;
    }
};

QTEST_MAIN(CardDetailSheetTest)
#include "tst_card_detail_sheet.moc"
