// The mining command, the selection and OCR monitors, the panel's word
// lookup and clipboard mining, against the stand-in dictionary with a
// scripted platform: status sequences, where results go, what each source,
// capture and window was asked, one lookup per change, and ticks that
// outlive another operation leaving its state alone.

#include "MiningRig.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

// These texts are compared character by character with what the model shows, including the
// single-character ellipsis, so a change of wording in the model has to be repeated here.
const QString reading = QStringLiteral("Считываю текст…");
const QString resultReady = QStringLiteral("Результат готов.");
const QString noJapanese = QStringLiteral("Не удалось найти японский текст.");

// Every value a string property took, by its change signal.
class Sequence {
public:
    // The connection belongs to the model, not to this object, while the lambda keeps a pointer to
    // it. A Sequence must therefore stay where it was built and outlive the last signal it is
    // meant to record. The tests declare it after the rig and let both live to the end of the
    // test.
    Sequence(KorvanelModel* model, void (KorvanelModel::*changed)(), QString (*read)(const KorvanelModel&))
    {
        // The model is the context object and lives on the same thread, so the slot runs inside
        // the emission and reads the value of that moment. Two quick changes give two entries, and
        // a signal sent without a real change would show up as a repeated value.
        QObject::connect(model, changed, model, [this, model, read] { values.append(read(*model)); });
    }
    QStringList values;
};

// Sequence takes a plain function pointer, so these small wrappers choose which property is read
// when the signal arrives.
QString statusOf(const KorvanelModel& model)
{
    return model.status();
}
QString miningStatusOf(const KorvanelModel& model)
{
    return model.miningStatus();
}

// Two tables serve two roads. The dictionary table answers the single-word requests logged as
// "dict:", which selections, clicks and the clipboard use. The entries table answers the words of
// a recognised region, logged as "ws:" in the region test. 猫 and 犬 are in both because both roads
// look them up, while 食べる and 字幕 are each needed on one road.
void fillDictionary(LookupRig& rig)
{
    rig.dictionary[QStringLiteral("猫")] =
        QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"))};
    rig.dictionary[QStringLiteral("犬")] =
        QJsonArray{dictHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"))};
    rig.dictionary[QStringLiteral("食べる")] =
        QJsonArray{dictHit(QStringLiteral("食べる"), QStringLiteral("たべる"), QStringLiteral("есть"))};
    rig.entries[QStringLiteral("字幕")] = lookupHit(QStringLiteral("字幕"), QStringLiteral("じまく"), QStringLiteral("субтитры"));
    rig.entries[QStringLiteral("猫")] = lookupHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"));
    rig.entries[QStringLiteral("犬")] = lookupHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"));
}

} // namespace

// The private slots are run by Qt Test as separate tests, with a slot ending in _data supplying
// the rows for the one of the same name. Tests build their own MiningRig, so model state, counters
// and the scripted clock start afresh with each test and row.
class ModelMiningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. Several tests count
    // requests exactly, and an answer kept on disk by an earlier test would make such a count too
    // low.
    void init() { removeCacheFiles(); }

    void selectionIsLookedUpForBothStatesAndThenFollowed()
    {
        MiningRig rig;
        fillDictionary(rig);
        // The spaces around the word check trimming: the request, the status text and the
        // remembered selection further down are all expected to hold the bare 猫.
        rig.select(QStringLiteral(" 猫 "));
        Sequence status(rig.model.get(), &KorvanelModel::statusChanged, statusOf);
        Sequence miningStatus(rig.model.get(), &KorvanelModel::miningStatusChanged, miningStatusOf);
        QSignalSpy working(rig.model.get(), &KorvanelModel::isWorkingChanged);
        // A screenshot context left from earlier region mining. The selection command has to drop
        // it, or a picture that has nothing to do with 猫 would stay attached to the new result.
        rig.peer->ocrMiningContext = OCRMiningContext{QUuid::createUuid(), "old", QStringLiteral("old"), std::nullopt};

        QVERIFY(rig.mine()->succeeded());
        // Both status properties pass through the same three values in this order, so a selection
        // reports its progress to the dictionary screen and to the panel alike.
        QCOMPARE(status.values, (QStringList{reading, QStringLiteral("Ищу 猫…"), resultReady}));
        QCOMPARE(miningStatus.values, status.values);
        // One change to busy and one back. A higher count would mean the flag dropped between
        // reading the selection and looking it up, which would give another operation a gap to
        // start in.
        QCOMPARE(working.count(), 2);
        QVERIFY(!rig.model->isWorking());
        QCOMPARE(words(rig.model->lookupResults()), QStringList{QStringLiteral("猫/ねこ")});
        QCOMPARE(words(rig.model->miningLookupResults()), QStringList{QStringLiteral("猫/ねこ")});
        QCOMPARE(rig.windows->selections, 0); // the screen is not touched
        QCOMPARE(rig.capture->captures, 0);
        QCOMPARE(rig.windows->panelShows, 1);
        QVERIFY(!rig.peer->ocrMiningContext);
        QVERIFY(rig.peer->selectionMonitorTask.isRunning());
        // The command records its own word as the last one monitored. Without that, the first
        // monitor tick would take 猫 for a new selection and look it up a second time.
        QCOMPARE(rig.peer->lastMonitoredSelection, std::optional<QString>(QStringLiteral("猫")));

        // The same selection again and again: nothing is looked up.
        for (int i = 0; i < 3; ++i)
            rig.tick(300ms);
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:猫")});
        // A new selection, in another application or this one: looked up once.
        rig.select(QStringLiteral("犬"), ownName);
        rig.tick(300ms);
        QCOMPARE(rig.model->miningStatus(), resultReady);
        QCOMPARE(words(rig.model->lookupResults()), QStringList{QStringLiteral("犬/いぬ")});
        QCOMPARE(words(rig.model->miningLookupResults()), QStringList{QStringLiteral("犬/いぬ")});
        // Two further ticks with 犬 still selected show that the monitor remembered the word it
        // looked up itself, so the request log stays at one entry for each of the two words.
        rig.tick(300ms);
        rig.tick(300ms);
        QCOMPARE(rig.settledRequestCount(), rig.requests().size());
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), (QStringList{QStringLiteral("dict:猫"), QStringLiteral("dict:犬")}));
        QVERIFY(!rig.model->isWorking());
    }

    void aSecondCommandWhileOneRunsChangesNothing()
    {
        MiningRig rig;
        fillDictionary(rig);
        rig.select(QStringLiteral("猫"));
        // The answer is held back so that the first command is certainly still busy when the
        // second arrives. Its empty hit list does not matter, since this test checks no results.
        rig.overrides[QStringLiteral("dict:猫")] = StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("猫")},
                                                                                  {QStringLiteral("hits"), QJsonArray()}}))
                                                       .heldUntilReleased();
        const auto first = watch(rig.model->mine());
        // Waiting until the service holds the request proves that the first command has passed its
        // selection read and is inside the lookup. Starting the second one earlier would make the
        // read count below ambiguous.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QSignalSpy statuses(rig.model.get(), &KorvanelModel::statusChanged);
        const auto second = watch(rig.model->mine());
        // The refused command still finishes as a success rather than as an error, so a caller
        // waiting for it is not left hanging and has nothing to report.
        QVERIFY(second->succeeded());
        QCOMPARE(statuses.count(), 0);
        // Still the single read of the first command: the busy check comes before the second
        // command asks the platform for anything.
        QCOMPARE(rig.accessibility->reads, 1);
        QVERIFY(rig.model->isWorking());
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, kNetworkWait);
        QVERIFY(!rig.model->isWorking());
        // The clipboard is refused the same way while a command runs.
    }

    // Which selections go to the region road, and which failure a region
    // without text then shows.
    void selectionsThatAreNotMined_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("selection"); // null: none
        QTest::addColumn<QString>("title");     // null: absent
        QTest::addColumn<bool>("accessibilityFails");
        QTest::addColumn<int>("accessibilityReads");
        QTest::addColumn<int>("primaryReads");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing selected") << true << QString() << QString() << false << 1 << 1 << noJapanese;
        // A selection in this application ends the search for one at once: the primary selection
        // is not asked (0 reads) and the command moves on to the region. White space, in the next
        // row, counts as no selection, so there the primary source is still tried.
        QTest::newRow("a selection in this application")
            << true << QStringLiteral("猫") << ownName << false << 1 << 0 << noJapanese;
        QTest::newRow("only white space") << true << QStringLiteral(" \n") << QStringLiteral("Firefox") << false << 1 << 1
                                          << noJapanese;
        // The failure of the source is kept while the region is tried and is shown because the
        // region gave no text either. It does not stop the command, as the primary read and the
        // later capture show.
        QTest::newRow("a failing source is shown when nothing is found")
            << true << QString() << QString() << true << 1 << 1 << QStringLiteral("Нужно разрешение системы: Accessibility.");
        QTest::newRow("without the bus it is not asked and nothing is reported")
            << false << QStringLiteral("猫") << QStringLiteral("Firefox") << true << 0 << 1 << noJapanese;
    }
    void selectionsThatAreNotMined()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, selection);
        QFETCH(QString, title);
        QFETCH(bool, accessibilityFails);
        MiningRig rig;
        rig.trusted = trusted;
        if (!selection.isNull())
            rig.select(selection, title.isNull() ? std::nullopt : std::optional<QString>(title));
        if (accessibilityFails)
            rig.accessibility->failure = KorvanelError::permission(QStringLiteral("Accessibility"));
        rig.windows->region = region();
        rig.recognition->texts.clear(); // the region holds no text
        // An old box and a running monitor are planted so that the checks below can show the
        // command clears them. In a fresh model both would be absent anyway and the checks would
        // prove nothing.
        rig.peer->miningOCRTokens = {OCROverlayToken{QStringLiteral("old-1-1"), QStringLiteral("old"), QRectF(1, 1, 5, 5)}};
        // This task does no monitoring. It just runs until it is cancelled, so finding it stopped
        // later can only come from a cancellation.
        rig.peer->selectionMonitorTask.start([&rig](CancelToken token) { return runUntilCancelled(rig.clock, token); });
        QVERIFY(rig.peer->selectionMonitorTask.isRunning());

        QVERIFY(rig.mine()->succeeded());
        QTEST(rig.accessibility->reads, "accessibilityReads");
        QTEST(rig.primary->reads, "primaryReads");
        QCOMPARE(rig.windows->selections, 1);
        QCOMPARE(rig.capture->captures, 1);
        QVERIFY(rig.capture->lastExcluding);
        QCOMPARE(rig.capture->lastRegion, std::optional(region()));
        QTEST(rig.model->status(), "shown");
        QTEST(rig.model->miningStatus(), "shown");
        // A region without text still brings up the panel, which carries the message. The failures
        // in regionFailures, by contrast, leave it closed.
        QCOMPARE(rig.windows->panelShows, 1);
        QVERIFY(rig.model->miningOCRTokens().isEmpty());
        QVERIFY(!rig.peer->selectionMonitorTask.isRunning());
        QVERIFY(!rig.model->isWorking());
        // The region is remembered although nothing was recognised in it, so text that appears
        // there later can still be picked up by the OCR monitor.
        QCOMPARE(rig.model->miningScreenRegion(), std::optional(region()));
        QCOMPARE(rig.settledRequestCount(), 0); // nothing was looked up
    }

    void regionFailures_data()
    {
        QTest::addColumn<int>(
            "failure"); // 0 permission, 1 selector cancelled, 2 selector fails, 3 capture fails, 4 JPEG too large
        QTest::addColumn<QString>("shown");
        // Marks how far the command got. The chosen region is stored after the selector returns
        // and before the capture, so cases 0 to 2 keep the earlier region, while cases 3 and 4
        // already have the new one.
        QTest::addColumn<bool>("regionReplaced");
        QTest::newRow("no screen capture") << 0 << QStringLiteral("Нужно разрешение системы: Запись экрана.") << false;
        QTest::newRow("the drag is cancelled") << 1 << QStringLiteral("Сканирование отменено.") << false;
        QTest::newRow("the selector fails") << 2 << KorvanelError::screenCapture(QStringLiteral("нет снимка")).errorDescription()
                                            << false;
        QTest::newRow("the capture fails") << 3 << KorvanelError::screenCapture(QStringLiteral("сбой")).errorDescription()
                                           << true;
        QTest::newRow("the snapshot is too large") << 4 << QStringLiteral("Файл слишком большой для обработки.") << true;
    }
    void regionFailures()
    {
        QFETCH(int, failure);
        QFETCH(bool, regionReplaced);
        MiningRig rig;
        const ScreenCaptureRegion earlier = region(0, 0, 50, 50);
        rig.peer->miningScreenRegion = earlier;
        rig.windows->region = region();
        rig.capture->color = Qt::red;
        // The region would give readable text if it were reached, so the empty token list and the
        // closed panel come from the chosen failure and not from a blank picture.
        rig.recognition->texts[QColor(Qt::red).name()] = QStringLiteral("猫");
        if (failure == 0)
            ScreenCaptureAccess::setPreflightSource([] { return false; });
        if (failure == 1)
            rig.windows->region.reset();
        if (failure == 2)
            rig.windows->selectorFailure = KorvanelError::screenCapture(QStringLiteral("нет снимка"));
        if (failure == 3)
            rig.capture->failure = KorvanelError::screenCapture(QStringLiteral("сбой"));
        if (failure == 4)
            rig.tools->tooLarge = true;

        // The command succeeds as a task in all five cases. The failure reaches the user through
        // the two status texts, and the busy flag must be released on each of these paths.
        QVERIFY(rig.mine()->succeeded());
        QTEST(rig.model->status(), "shown");
        QTEST(rig.model->miningStatus(), "shown");
        QVERIFY(!rig.model->isWorking());
        // Permission for screen capture is checked before the selector opens, so the user is not
        // asked to drag out a region that could not be captured.
        QCOMPARE(rig.windows->selections, failure == 0 ? 0 : 1);
        QCOMPARE(rig.model->miningScreenRegion(), std::optional(regionReplaced ? region() : earlier));
        QVERIFY(rig.model->miningOCRTokens().isEmpty());
        QVERIFY(!rig.peer->ocrMiningContext);
        QCOMPARE(rig.windows->panelShows, 0);
        QCOMPARE(rig.settledRequestCount(), 0);
    }

    void aRecognisedRegionGoesToThePanelOnlyWithItsFramedWords()
    {
        MiningRig rig;
        fillDictionary(rig);
        rig.windows->region = region();
        rig.capture->color = Qt::red;
        rig.recognition->texts[QColor(Qt::red).name()] = QStringLiteral("字幕 猫");
        // One blank hit and a finished status stand for an earlier search on the dictionary
        // screen. Region mining must leave the hit alone and put the status back when it ends.
        rig.peer->lookupResults = {LookupHit{}};
        rig.peer->status = resultReady;
        Sequence miningStatus(rig.model.get(), &KorvanelModel::miningStatusChanged, miningStatusOf);
        Sequence status(rig.model.get(), &KorvanelModel::statusChanged, statusOf);

        QVERIFY(rig.mine()->succeeded());
        QCOMPARE(miningStatus.values, (QStringList{reading, QStringLiteral("Ищу 字幕 猫…"), resultReady}));
        QCOMPARE(rig.model->lookupResults().size(), 1); // the dictionary screen keeps its results
        // ...and its status: "Считываю текст…" does not outlive the command.
        QCOMPARE(status.values, (QStringList{reading, resultReady}));
        QCOMPARE(rig.model->status(), resultReady);
        QVERIFY(!rig.model->capturedText());
        QCOMPARE(rig.model->miningCapturedText()->source, CapturedText::Source::screenOCR);
        QCOMPARE(words(rig.model->miningLookupResults()),
                 (QStringList{QStringLiteral("字幕/じまく"), QStringLiteral("猫/ねこ")}));
        QCOMPARE(rig.model->miningExactQueries(), (QStringList{QStringLiteral("字幕"), QStringLiteral("猫")}));
        // Both words travel in one request, in the order they stand in the text. The results and
        // the exact queries above keep that same order.
        QCOMPARE(rig.logOf(QStringLiteral("ws:")), QStringList{QStringLiteral("ws:字幕,猫")});

        // Boxes: the left and right halves of the region's middle, grown by 2.
        const QList<OCROverlayToken> tokens = rig.model->miningOCRTokens();
        QCOMPARE(tokens.size(), 2);
        QCOMPARE(tokens[0].text, QStringLiteral("字幕"));
        // Worked through for a region at (100, 200) of 400 by 100: the left half of the middle is
        // (100, 225) with 200 by 50. Growing it by 2 on each side gives (98, 223) with 204 by 54.
        // The id is the word followed by the left and top edges.
        QCOMPARE(tokens[0].rect, QRectF(98, 223, 204, 54));
        QCOMPARE(tokens[0].id, QStringLiteral("字幕-98-223"));
        QCOMPARE(tokens[1].rect, QRectF(298, 223, 204, 54));
        QVERIFY(rig.windows->overlayVisible);
        QCOMPARE(rig.windows->overlayTokens, tokens);
        QCOMPARE(rig.windows->panelShows, 1);
        // The model hands these limits to the snapshot tool, so changing either of them there
        // means changing this pair too.
        QCOMPARE(rig.tools->lastLimits, (std::pair<double, qsizetype>{1600, 8'388'608}));
        QVERIFY(rig.peer->ocrMiningContext);
        QCOMPARE(rig.peer->ocrMiningContext->imageData, QByteArray("JPEG #ff0000"));
        QCOMPARE(rig.peer->ocrMiningContext->snippet, QStringLiteral("字幕 猫"));
        QVERIFY(!rig.peer->ocrMiningContext->uploadedImageURL);
        QVERIFY(!rig.peer->selectionMonitorTask.isRunning());
        QVERIFY(!rig.peer->ocrMonitorTask.isRunning()); // automatic OCR is off
        QCOMPARE(rig.model->miningScreenRegion(), std::optional(region()));
    }

    void overlayTokens_data()
    {
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::addColumn<QStringList>("ids");
        // Boxes are fractions of the region measured from its bottom edge, while the results count
        // from the top. With the region at (100, 200) of 400 by 100, the point (0.5, 0.5) lands on
        // (300, 250), and growing by 2 on each side gives left 298, top 248 and a size of 4 by 4.
        QTest::newRow("a zero box still gets 4 by 4")
            << QList<QRectF>{QRectF(0.5, 0.5, 0, 0)} << QStringList{QStringLiteral("w-298-248")};
        // Both boxes start at 100 + 0.1 * 400 = 140 and have their top at 0.3 of the height, which
        // is 200 + 0.7 * 100 = 270. Minus 2, both become w-138-268. Their sizes differ, but the id
        // holds just word and position, so the second one is a duplicate.
        QTest::newRow("one id once, the first kept")
            << QList<QRectF>{QRectF(0.1, 0.1, 0.2, 0.2), QRectF(0.1, 0.2, 0.3, 0.1)} << QStringList{QStringLiteral("w-138-268")};
        // A width of -0.1 is -40 in a region 400 wide, and the 4 gained by growing leaves it at
        // -36, so there is nothing to draw.
        QTest::newRow("a negative box is dropped") << QList<QRectF>{QRectF(0.5, 0.5, -0.1, 0.1)} << QStringList();
        // 0.00625 * 400 is 2.5, so the left edge is 100 + 2.5 - 2 = 100.5, and the half goes up to
        // 101. Rounding half to even would give 100 and another id.
        QTest::newRow("halves away from zero")
            << QList<QRectF>{QRectF(0.00625, 0, 0.1, 0.1)} << QStringList{QStringLiteral("w-101-288")};
    }
    void overlayTokens()
    {
        QFETCH(QList<QRectF>, boxes);
        // The boxes come from the ranges inside a recognised line, not from the frame of the line
        // itself: this frame covers the whole region, yet none of the expected ids is derived from
        // it.
        ScreenOCRToken line{QStringLiteral("w"), QRectF(0, 0, 1, 1), {}};
        for (const QRectF& box : boxes)
            line.ranges.append({QStringLiteral("w"), box});
        QStringList ids;
        for (const OCROverlayToken& token : KorvanelModelTestPeer::overlayTokens({line}, region()))
            ids.append(token.id);
        QTEST(ids, "ids");
    }

    void theOCRMonitorRecognisesOnlyChangedPicturesAndLooksUpOnlyChangedText()
    {
        MiningRig rig;
        fillDictionary(rig);
        rig.windows->region = region();
        rig.capture->color = Qt::red;
        rig.recognition->texts[QColor(Qt::red).name()] = QStringLiteral("猫");
        rig.recognition->texts[QColor(Qt::green).name()] = QStringLiteral("猫"); // another picture, the same text
        rig.recognition->texts[QColor(Qt::blue).name()] = QStringLiteral("犬");
        // Switching the setting on starts the task at once, before there is a region to watch. The
        // monitor then has to go along with the region the command sets.
        rig.model->setAutoOCR(true);
        QVERIFY(rig.peer->ocrMonitorTask.isRunning());
        QVERIFY(rig.mine()->succeeded());
        QCOMPARE(rig.recognition->recognitions, 1);
        QVERIFY(rig.windows->overlayVisible); // drawn again after the monitor started

        // The first tick after a start looks the region up once more; then a
        // still screen is captured on every tick and never recognised.
        rig.tick(350ms);
        QCOMPARE(rig.recognition->recognitions, 2);
        // The baseline adds up both kinds of request for recognised text, so the later comparison
        // catches a lookup whichever of the two it uses.
        const qsizetype lookups = rig.logOf(QStringLiteral("lookup:")).size() + rig.logOf(QStringLiteral("ws:")).size();
        for (int i = 0; i < 20; ++i)
            rig.tick(350ms);
        // One capture by the command, one by the first tick and twenty by the still ticks.
        // Captures go on because comparing pictures is how a change is noticed, while the costlier
        // recognition stays at 2.
        QCOMPARE(rig.capture->captures, 2 + 20);
        QCOMPARE(rig.recognition->recognitions, 2);

        // A changed picture with the same text hides the boxes, no lookup.
        rig.capture->color = Qt::green;
        rig.tick(350ms);
        QCOMPARE(rig.recognition->recognitions, 3);
        QVERIFY(!rig.windows->overlayVisible);
        QCOMPARE(rig.settledRequestCount(), rig.requests().size());
        QCOMPARE(rig.logOf(QStringLiteral("lookup:")).size() + rig.logOf(QStringLiteral("ws:")).size(), lookups);

        // A new text: one lookup, for the panel only, with the panel left alone.
        rig.capture->color = Qt::blue;
        rig.tick(350ms);
        QCOMPARE(rig.model->miningCapturedText()->value, QStringLiteral("犬"));
        QCOMPARE(rig.model->miningStatus(), resultReady);
        QVERIFY(rig.windows->overlayVisible);
        QCOMPARE(rig.windows->panelShows, 1);
        QCOMPARE(rig.peer->ocrMiningContext->imageData, QByteArray("JPEG #0000ff"));
        rig.tick(350ms);
        // Two recognitions of red, one of green and one of blue. The extra tick on the unchanged
        // blue picture adds none.
        QCOMPARE(rig.recognition->recognitions, 4);

        // A picture without text hides the boxes.
        rig.capture->color = Qt::black;
        rig.tick(350ms);
        QVERIFY(!rig.windows->overlayVisible);

        // Off: the polling stops, the boxes stay hidden, the setting is stored.
        rig.model->setAutoOCR(false);
        QVERIFY(!rig.peer->ocrMonitorTask.isRunning());
        // The count is taken after the monitor is off, so one more tick with the same count proves
        // that no capture is made, and not merely that nothing is shown.
        const int captures = rig.capture->captures;
        rig.tick(350ms);
        QCOMPARE(rig.capture->captures, captures);
        QCOMPARE(rig.settings->value(QStringLiteral("autoOCR")), QVariant(false));
    }

    void theOCRMonitorIdlesWithoutARegion()
    {
        MiningRig rig;
        rig.model->setAutoOCR(true);
        for (int i = 0; i < 3; ++i)
            rig.tick(350ms);
        // Ticks without a region end before the capture. The task stays alive, though, because the
        // first tick after a region is set below picks it up without a restart.
        QCOMPARE(rig.capture->captures, 0);
        rig.peer->miningScreenRegion = region();
        rig.capture->color = Qt::red;
        rig.recognition->texts[QColor(Qt::red).name()] = QStringLiteral("猫");
        fillDictionary(rig);
        rig.tick(350ms);
        QCOMPARE(rig.capture->captures, 1);
        QCOMPARE(rig.model->miningStatus(), resultReady);
        QCOMPARE(rig.windows->panelsMade, 1); // made and shown on the monitor's first lookup
    }

    // A tick that waits for the platform while another operation begins skips
    // itself: it writes none of the other operation's state.
    void aTickThatOutlivesClipboardMiningWritesNothing()
    {
        MiningRig rig;
        fillDictionary(rig);
        rig.peer->miningScreenRegion = region();
        rig.capture->color = Qt::red;
        rig.recognition->texts[QColor(Qt::red).name()] = QStringLiteral("猫");
        rig.model->setAutoOCR(true);
        // The hold is set before the clock moves, so the tick stops inside the recognition, after
        // it has captured and found the model idle. That is the point at which another operation
        // can overtake it.
        rig.holds.holdRecognition = true;
        rig.clock.advance(350ms);
        QCOMPARE(rig.recognition->recognitions, 1);
        QCOMPARE(rig.holds.held(), 1); // the recognition is held

        QGuiApplication::clipboard()->setText(QStringLiteral("食べる"));
        QVERIFY(rig.run(rig.model->mineClipboard(QGuiApplication::clipboard()))->succeeded());
        QCOMPARE(words(rig.model->miningLookupResults()), QStringList{QStringLiteral("食べる/たべる")});
        // The late result arrives when clipboard mining is already over and the model is idle
        // again. Checking the busy flag alone would let the tick through, so it has to notice that
        // an operation took place in the meantime.
        rig.holds.release();
        QVERIFY(rig.model->miningOCRTokens().isEmpty());
        // Clipboard mining cleared the region, and the late tick must not bring it back, or the
        // panel would return to following the screen.
        QVERIFY(!rig.model->miningScreenRegion());
        QVERIFY(!rig.peer->ocrMiningContext);
        QVERIFY(!rig.windows->overlayVisible);
        QCOMPARE(words(rig.model->miningLookupResults()), QStringList{QStringLiteral("食べる/たべる")});
        QCOMPARE(rig.model->miningCapturedText()->source, CapturedText::Source::clipboard);
        QVERIFY(!rig.model->isWorking());
    }

    void aHeldRecognitionDuringACommandIsSkippedAndTriedAgain()
    {
        MiningRig rig;
        fillDictionary(rig);
        rig.peer->miningScreenRegion = region();
        rig.capture->color = Qt::red;
        rig.recognition->texts[QColor(Qt::red).name()] = QStringLiteral("猫");
        rig.model->setAutoOCR(true);
        rig.clock.advance(350ms); // the first tick looks the region up
        // The first lookup has to end before the clock moves again, since a tick that meets a busy
        // model would not reach the recognition this test wants to hold.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        rig.capture->color = Qt::blue;
        rig.recognition->texts[QColor(Qt::blue).name()] = QStringLiteral("犬");
        rig.holds.holdRecognition = true;
        rig.clock.advance(350ms);
        QCOMPARE(rig.holds.held(), 1);
        QCOMPARE(rig.recognition->recognitions, 2);

        // The hot key meanwhile: a selection looked up, held at the service.
        rig.select(QStringLiteral("食べる"));
        // The same answer the dictionary table would give, but held, which keeps the command busy
        // while the recognition is let go.
        rig.overrides[QStringLiteral("dict:食べる")] =
            StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("食べる")},
                                           {QStringLiteral("hits"), rig.dictionary.value(QStringLiteral("食べる"))}}))
                .heldUntilReleased();
        const auto command = watch(rig.model->mine());
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.holds.release();                  // the recognition ends while the command runs
        QVERIFY(rig.model->isWorking());      // the command's, untouched
        QVERIFY(!rig.peer->ocrMiningContext); // the selection command cleared it; the tick wrote nothing
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(command->finished, kNetworkWait);
        QCOMPARE(rig.model->miningCapturedText()->value, QStringLiteral("食べる"));

        // The skipped picture is recognised again on the next tick.
        rig.tick(350ms);
        QCOMPARE(rig.recognition->recognitions, 3);
        QCOMPARE(rig.model->miningCapturedText()->value, QStringLiteral("犬"));
    }

    // The selection monitor's read may wait too: a selection that comes back
    // while the clipboard is mined, or while a command runs, is not looked up.
    void aSelectionReadThatOutlivesAnotherOperationIsDropped_data()
    {
        QTest::addColumn<bool>("clipboard"); // else a mining command
        QTest::newRow("clipboard mining") << true;
        QTest::newRow("a mining command") << false;
    }
    void aSelectionReadThatOutlivesAnotherOperationIsDropped()
    {
        QFETCH(bool, clipboard);
        MiningRig rig;
        fillDictionary(rig);
        rig.select(QStringLiteral("猫"));
        // This first command is what starts the selection monitor, and it leaves 猫 as the last
        // monitored word, so 犬 is a real change for the next tick.
        QVERIFY(rig.mine()->succeeded());
        QVERIFY(rig.peer->selectionMonitorTask.isRunning());
        rig.select(QStringLiteral("犬"));
        rig.holds.holdSelection = true;
        rig.clock.advance(300ms);
        QCOMPARE(rig.holds.held(), 1);

        std::shared_ptr<TaskOutcome<void>> other;
        if (clipboard) {
            QGuiApplication::clipboard()->setText(QStringLiteral("食べる"));
            other = rig.run(rig.model->mineClipboard(QGuiApplication::clipboard()));
            QVERIFY(other->succeeded());
        } else {
            rig.select(QStringLiteral("食べる"));
            rig.overrides[QStringLiteral("dict:食べる")] =
                StandInResponse::json(compact({{QStringLiteral("query"), QStringLiteral("食べる")},
                                               {QStringLiteral("hits"), rig.dictionary.value(QStringLiteral("食べる"))}}))
                    .heldUntilReleased();
            other = watch(rig.model->mine());
            QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
            rig.select(QStringLiteral("犬"));
        }
        rig.holds.release(); // the monitor's read of 犬 comes back now
        QVERIFY(rig.logOf(QStringLiteral("dict:")).indexOf(QStringLiteral("dict:犬")) < 0);
        // The clipboard row has finished by now, so the model is idle. In the command row the
        // lookup is still held, and the dropped read must not have released the busy flag of that
        // command.
        QCOMPARE(rig.model->isWorking(), !clipboard);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(other->finished, kNetworkWait);
        QCOMPARE(rig.model->miningCapturedText()->value, QStringLiteral("食べる"));
        QCOMPARE(rig.settledRequestCount(), rig.requests().size());
        // The same check as before the release, repeated once the other operation has ended and
        // requests have settled, so that a lookup of 犬 sent late is caught as well.
        QVERIFY(rig.logOf(QStringLiteral("dict:")).indexOf(QStringLiteral("dict:犬")) < 0);
        QVERIFY(!rig.model->isWorking());
    }

    void aClickedWordIsLookedUpForThePanel()
    {
        MiningRig rig;
        rig.dictionary[QStringLiteral("猫")] =
            QJsonArray{dictHit(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка")),
                       dictHit(QStringLiteral("猫舌"), QStringLiteral("ねこじた"), QStringLiteral("не терпит горячего")),
                       dictHit(QStringLiteral("子猫"), QStringLiteral("こねこ"), QStringLiteral("котёнок"))};
        rig.grammar[QStringLiteral("猫")] = QJsonArray{grammarPoint(QStringLiteral("neko"), QStringLiteral("猫文法"))};
        // Holding just the grammar answer separates the two halves of a panel lookup: the hits and
        // their count are published first, while the busy flag stays on until the grammar has
        // arrived too.
        rig.overrides[QStringLiteral("grammar:猫")] =
            StandInResponse::json(compact({{QStringLiteral("points"), rig.grammar.value(QStringLiteral("猫"))}}))
                .heldUntilReleased();
        rig.peer->lookupResults = {LookupHit{}};
        rig.peer->miningOCRTokens = {OCROverlayToken{QStringLiteral("猫-1-1"), QStringLiteral("猫"), QRectF(1, 1, 9, 9)}};
        rig.model->setAutoOCR(false);
        // The call hands back no task to wait for. The status and the busy flag are therefore
        // checked straight after it, which requires both to be set before control returns, and the
        // rest is awaited through the model's own properties.
        rig.model->selectOCRToken(rig.model->miningOCRTokens()[0]);
        QCOMPARE(rig.model->miningStatus(), QStringLiteral("Ищу 猫…"));
        QVERIFY(rig.model->isWorking());
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->miningStatus(), QStringLiteral("Найдено 3"), kNetworkWait);
        QCOMPARE(rig.model->miningLookupResult()->query, QStringLiteral("猫"));
        QCOMPARE(rig.model->miningCapturedText()->sourceTitle, std::optional<QString>(QStringLiteral("Экран")));
        QVERIFY(rig.model->miningGrammarResults().isEmpty());
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QCOMPARE(rig.model->miningGrammarResults().size(), 1);
        // This is the blank hit planted above, not one of the three found for 猫.
        QCOMPARE(rig.model->lookupResults().size(), 1); // the dictionary screen is not touched
        QCOMPARE(rig.windows->panelShows, 1);
    }

    void onlyTheNewestPanelLookupPublishes()
    {
        MiningRig rig;
        fillDictionary(rig);
        rig.dictionary[QStringLiteral("鳥")] = QJsonArray();
        // The older lookup is made to fail late. A stale error is as harmful as a stale result: if
        // it were published, it would replace the message of the newer lookup.
        rig.overrides[QStringLiteral("dict:猫")] = StandInResponse(500, errorBody("сбой")).heldUntilReleased();
        const CapturedText screen{QStringLiteral("x"), CapturedText::Source::screenOCR, QStringLiteral("Экран")};
        const auto older = watch(rig.peer->lookupMiningDictionary(QStringLiteral("猫"), screen));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // The spaces are trimmed before the lookup, as the query 鳥 below shows. This lookup also
        // starts while the older one is still waiting, so a panel lookup replaces a running one
        // instead of being refused like a second mining command.
        const auto newer = rig.run(rig.peer->lookupMiningDictionary(QStringLiteral(" 鳥 "), screen));
        QVERIFY(newer->succeeded());
        QCOMPARE(rig.model->miningStatus(), QStringLiteral("В словаре ничего не найдено."));
        QCOMPARE(rig.model->miningLookupResult()->query, QStringLiteral("鳥"));
        QVERIFY(!rig.model->miningLookupResult()->hit);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(older->finished, kNetworkWait);
        QCOMPARE(rig.model->miningStatus(), QStringLiteral("В словаре ничего не найдено."));
        QCOMPARE(rig.model->miningExactQueries(), QStringList{QStringLiteral("鳥")});
        // A blank word starts nothing.
        QSignalSpy statuses(rig.model.get(), &KorvanelModel::miningStatusChanged);
        // The blank word finishes as a success and touches no status, so the message for 鳥 stays
        // on the panel.
        QVERIFY(rig.run(rig.peer->lookupMiningDictionary(QStringLiteral(" \n"), screen))->succeeded());
        QCOMPARE(statuses.count(), 0);
    }

    void clipboardTextEndsScreenMiningAndFillsBothStates()
    {
        MiningRig rig;
        fillDictionary(rig);
        // Leftovers of every kind are planted first: region, boxes, screenshot context, save
        // error, the way back to dictionary results and both monitors. Clipboard mining has to end
        // or clear each of them, because they belong to an earlier source.
        rig.peer->miningScreenRegion = region();
        rig.peer->miningOCRTokens = {OCROverlayToken{QStringLiteral("x-1-1"), QStringLiteral("x"), QRectF(1, 1, 9, 9)}};
        rig.peer->ocrMiningContext = OCRMiningContext{QUuid::createUuid(), "old", QStringLiteral("old"), std::nullopt};
        rig.peer->account.miningSaveError = QStringLiteral("old");
        rig.peer->account.canReturnToDictionaryResults = true;
        rig.model->setAutoOCR(true);
        rig.peer->selectionMonitorTask.start([&rig](CancelToken token) { return runUntilCancelled(rig.clock, token); });
        QVERIFY(rig.peer->selectionMonitorTask.isRunning());
        QGuiApplication::clipboard()->setText(QStringLiteral("\n食べる  \n"));
        QVERIFY(rig.run(rig.model->mineClipboard(QGuiApplication::clipboard()))->succeeded());

        QVERIFY(!rig.peer->selectionMonitorTask.isRunning());
        QVERIFY(!rig.peer->ocrMonitorTask.isRunning());
        QVERIFY(!rig.model->miningScreenRegion());
        QVERIFY(rig.model->miningOCRTokens().isEmpty());
        QVERIFY(!rig.peer->ocrMiningContext);
        QVERIFY(!rig.model->miningSaveError());
        QVERIFY(!rig.model->canReturnToDictionaryResults());
        // The word is trimmed for the search field and the lookup, while the captured text below
        // keeps the clipboard content exactly as it was, line breaks included.
        QCOMPARE(rig.model->manualQuery(), QStringLiteral("食べる"));
        QCOMPARE(rig.model->capturedText()->value, QStringLiteral("\n食べる  \n"));
        QCOMPARE(rig.model->capturedText()->sourceTitle, std::optional<QString>(QStringLiteral("Буфер обмена")));
        QCOMPARE(words(rig.model->lookupResults()), QStringList{QStringLiteral("食べる/たべる")});
        QCOMPARE(words(rig.model->miningLookupResults()), QStringList{QStringLiteral("食べる/たべる")});
        QCOMPARE(rig.windows->panelShows, 1);
        QVERIFY(!rig.model->isWorking());
        // The search field's change starts no second search.
        rig.model->scheduleManualSearch();
        QVERIFY(!rig.peer->manualSearchTask.isRunning());
        QCOMPARE(rig.settledRequestCount(), rig.requests().size());
        QCOMPARE(rig.logOf(QStringLiteral("dict:")), QStringList{QStringLiteral("dict:食べる")});
    }

    void anEmptyClipboardChangesOnlyTheMessages()
    {
        MiningRig rig;
        rig.peer->miningScreenRegion = region();
        rig.peer->miningOCRTokens = {OCROverlayToken{QStringLiteral("x-1-1"), QStringLiteral("x"), QRectF(1, 1, 9, 9)}};
        rig.model->setAutoOCR(true);
        QGuiApplication::clipboard()->setText(QStringLiteral(" \n "));
        QVERIFY(rig.run(rig.model->mineClipboard(QGuiApplication::clipboard()))->succeeded());
        const QString empty = QStringLiteral("В буфере обмена нет текста. Скопируйте слово или фразу.");
        QCOMPARE(rig.model->clipboardMiningError(), std::optional(empty));
        QCOMPARE(rig.model->status(), empty);
        QCOMPARE(rig.model->miningStatus(), empty);
        // The check for text comes before anything is torn down, so a mistaken press with an empty
        // clipboard costs the user neither the running monitor nor the region and its boxes.
        QVERIFY(rig.peer->ocrMonitorTask.isRunning());
        QCOMPARE(rig.model->miningScreenRegion(), std::optional(region()));
        QCOMPARE(rig.model->miningOCRTokens().size(), 1);
        QVERIFY(!rig.model->isWorking());

        // While another operation runs the clipboard is not read.
        QGuiApplication::clipboard()->setText(QStringLiteral("食べる"));
        // The flag is set directly, with no real operation behind it, so the refusal can depend on
        // nothing but the flag.
        rig.peer->isWorking = true;
        QVERIFY(rig.run(rig.model->mineClipboard(QGuiApplication::clipboard()))->succeeded());
        // The clipboard now holds a usable word, so the old message still standing, together with
        // zero requests, shows that the call returned before reading it.
        QCOMPARE(rig.model->clipboardMiningError(), std::optional(empty));
        QCOMPARE(rig.settledRequestCount(), 0);
        rig.peer->isWorking = false;
    }
};

// The macro supplies main with the application object that the clipboard tests need. The include
// after it is required because a class with Q_OBJECT is defined in this source file, so its
// generated code has to be compiled here.
QTEST_MAIN(ModelMiningTest)
#include "tst_model_mining.moc"
