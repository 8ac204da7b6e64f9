// A reader's context draft persisted by the model against the sample
// account's media routes on the stand-in: what is sent (the multipart parts
// of the animation and the uploads), the steps a repeated add skips, the
// addresses kept, and an account change in the middle.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"

#include "base/TaskOutcome.h"
#include "core/MiningContextDraft.h"
#include "core/ReaderContextDrafts.h"
#include "support/MultipartForm.h"
#include "support/RequestBarrier.h"
#include "support/SampleAccount.h"
#include "support/Waits.h"

#include <chrono>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

const QString unexpectedAnswer = QStringLiteral("Korvanel вернул неожиданный ответ.");

QByteArray jpegBytes(int n)
{
    return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray::number(n);
}

// The still is the same picture as frame 6. Such a capture must lead to one animation upload and
// one audio upload, and the still must not go out as a third.
MiningCapture videoCapture()
{
    MiningCapture capture;
    for (int i = 0; i < 12; ++i)
        capture.frames.append(jpegBytes(i));
    capture.image = capture.frames[6];
    capture.audio = QByteArray("....ftypM4A sound");
    return capture;
}

// The frames stay empty and the audio unset, which sends the model down the single-picture path.
// The number 100 lies outside the 0 to 11 used for frames, so these bytes can't be mistaken for
// one of them.
MiningCapture stillCapture()
{
    MiningCapture capture;
    capture.image = jpegBytes(100);
    return capture;
}

// Tools that note each call and give small fixed media.
class ScriptedCaptureTools final : public MiningCaptureTools {
public:
    QStringList calls;

    QCoro::Task<QByteArray> jpeg(QImage image, double maximumSize, qsizetype maximumBytes) override
    {
        calls.append(
            QStringLiteral("jpeg %1x%2 %3 %4").arg(image.width()).arg(image.height()).arg(maximumSize).arg(maximumBytes));
        co_return jpegBytes(1);
    }
    QCoro::Task<QByteArray> readingImage(QString title, QString text) override
    {
        calls.append(QStringLiteral("reading ") + title + u'|' + text);
        co_return jpegBytes(2);
    }
    QCoro::Task<MiningCapture> video(QUrl url, double time, double start, double end, CancelToken) override
    {
        // Two fixed decimals keep the text stable for doubles: 12.3 is noted as 12.30 and 14.26
        // stays 14.26. The address is cut to its file name, so the folder doesn't matter to the
        // expected text.
        calls.append(QStringLiteral("video ") + url.fileName() + QString::asprintf(" %.2f %.2f %.2f", time, start, end));
        co_return videoCapture();
    }
};

// The model over the sample account, signed in.
class DraftRig : public ModelRig {
public:
    // The order counts. The routes are in place before a model exists that could call them, and
    // the token is stored before make(), since the model takes its signed-in state from the store
    // while it is built. The peer needs the finished model.
    DraftRig()
    {
        SampleAccount::install(scope.service);
        KorvanelAPIClient::invalidateReads();
        tokenStore.save(SampleAccount::token());
        make();
        peer = std::make_unique<KorvanelModelTestPeer>(*model);
    }
    ~DraftRig()
    {
        peer.reset();
        model.reset(); // before the stand-in goes
    }

    // A draft whose capture counts its calls and gives `capture`.
    std::shared_ptr<MiningContextDraft> draft(MiningCapture capture)
    {
        MiningContextDraft::Capture make = [this, capture](CancelToken) -> QCoro::Task<MiningCapture> {
            ++captures;
            co_return capture;
        };
        return MiningContextDraft::make(QStringLiteral("asbplayer"), QStringLiteral("Видео · 1.0–3.0 s"),
                                        QStringLiteral("猫が好きです。"), std::move(make));
    }

    std::shared_ptr<TaskOutcome<MiningContext>> persist(const std::shared_ptr<MiningContextDraft>& draft, CancelToken token = {})
    {
        // The outcome is filled in as the add ends; qWaitFor keeps the event loop turning
        // meanwhile, without which no network answer could be handled. After a timeout the outcome
        // comes back with `finished` still false.
        auto outcome = watch(model->persistMiningContext(draft, std::move(token)));
        (void)QTest::qWaitFor([&] { return outcome->finished; }, kNetworkWait); // callers check `finished`
        return outcome;
    }

    // The media requests so far, once nothing sent is still on its way.
    QList<StandInRequest> mediaRequests()
    {
        QList<StandInRequest> media;
        // Waiting for the sentinel makes a count of two mean two in all, not two so far. A
        // negative result leaves the list empty. The list covers the rig's whole life, so tests
        // compare running totals.
        if (requestsBeforeSentinel(scope.service) < 0)
            return media;
        for (const StandInRequest& request : scope.service.requests()) {
            if (request.path().startsWith("/api/media/"))
                media.append(request);
        }
        return media;
    }

    StandInScope scope;
    std::unique_ptr<KorvanelModelTestPeer> peer;
    int captures = 0;
};

} // namespace

class ModelMiningContextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { removeCacheFiles(); }

    // One add of a full capture is checked part by part, then the same draft is added again. The
    // draft holds what has been reached, namely the capture and both addresses, and the model
    // skips a step whose result is already there.
    void videoContextSendsTheFramesAsOneAnimationAndTheAudioOnce()
    {
        DraftRig rig;
        const MiningCapture capture = videoCapture();
        const auto draft = rig.draft(capture);
        const auto outcome = rig.persist(draft);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));

        const QList<StandInRequest> media = rig.mediaRequests();
        QCOMPARE(media.size(), 2);
        QCOMPARE(media[0].path(), QByteArray("/api/media/animate"));
        const std::optional<QList<FormPart>> frames = formParts(media[0]);
        QVERIFY(frames);
        QCOMPARE(frames->size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(frames->at(i).name, QByteArray("frames"));
            QCOMPARE(frames->at(i).fileName, QByteArray("frame-" + QByteArray::number(i) + ".jpg"));
            QCOMPARE(frames->at(i).contentType, QByteArray("image/jpeg"));
            QCOMPARE(frames->at(i).data, capture.frames[i]);
        }
        QCOMPARE(media[1].path(), QByteArray("/api/media/store"));
        const std::optional<QList<FormPart>> audio = formParts(media[1]);
        QVERIFY(audio && audio->size() == 1);
        QCOMPARE(audio->first().name, QByteArray("file"));
        QCOMPARE(audio->first().fileName, QByteArray("context.m4a"));
        QCOMPARE(audio->first().contentType, QByteArray("audio/mp4"));
        QCOMPARE(audio->first().data, *capture.audio);

        const MiningContext& context = *outcome->value;
        QCOMPARE(context.kind, QStringLiteral("asbplayer"));
        QCOMPARE(context.sourceUrl, std::nullopt);
        QCOMPARE(context.sourceTitle, QStringLiteral("Видео · 1.0–3.0 s"));
        QCOMPARE(context.snippet, QStringLiteral("猫が好きです。"));
        QVERIFY(context.image && context.image->startsWith(u"/api/media/") && context.image->endsWith(u".webp"));
        QVERIFY(context.audio && context.audio->startsWith(u"/api/media/") && context.audio->endsWith(u".m4a"));

        // Everything is kept: a second add sends nothing and captures nothing.
        const auto again = rig.persist(draft);
        QVERIFY(again->succeeded());
        QCOMPARE(*again->value, context);
        QCOMPARE(rig.mediaRequests().size(), 2);
        QCOMPARE(rig.captures, 1);
    }

    // With no frames the picture goes to the store route as it is, not to the animation route.
    // Missing audio causes no request and is no error: the add succeeds with the audio address
    // unset.
    void stillContextSendsOneJpegAndNoAudio()
    {
        DraftRig rig;
        const auto outcome = rig.persist(rig.draft(stillCapture()));
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        const QList<StandInRequest> media = rig.mediaRequests();
        QCOMPARE(media.size(), 1);
        QCOMPARE(media[0].path(), QByteArray("/api/media/store"));
        const std::optional<QList<FormPart>> parts = formParts(media[0]);
        QVERIFY(parts && parts->size() == 1);
        QCOMPARE(parts->first().fileName, QByteArray("context.jpg"));
        QCOMPARE(parts->first().contentType, QByteArray("image/jpeg"));
        QCOMPARE(parts->first().data, stillCapture().image);
        QVERIFY(outcome->value->image && outcome->value->image->endsWith(u".jpg"));
        QCOMPARE(outcome->value->audio, std::nullopt);
    }

    // Progress is kept on the draft step by step, so a failure in the last step doesn't undo the
    // earlier ones. The requests add up as the animation plus the refused audio, 2, then one more
    // audio upload, 3.
    void repeatedAddAfterAFailedAudioUploadSendsOnlyTheAudio()
    {
        DraftRig rig;
        const auto draft = rig.draft(videoCapture());
        // Just the store route is replaced. The animation goes to its own route, which still
        // answers, so the failure falls on the audio alone.
        rig.scope.service.route("POST", "/api/media/store", StandInResponse::json("{\"message\":\"Хранилище занято\"}", 503));
        const auto failed = rig.persist(draft);
        QVERIFY(failed->failedWith<KorvanelError>());
        QCOMPARE(failed->errorText(), KorvanelError::http(503, QStringLiteral("Хранилище занято")).errorDescription());
        QVERIFY(draft->isPrepared());
        QVERIFY(draft->imageURL());
        QCOMPARE(draft->audioURL(), std::nullopt);
        QCOMPARE(rig.mediaRequests().size(), 2);

        SampleAccount::install(rig.scope.service); // the store works again
        const auto repeated = rig.persist(draft);
        QVERIFY2(repeated->succeeded(), qPrintable(repeated->errorText()));
        QCOMPARE(rig.captures, 1);
        const QList<StandInRequest> media = rig.mediaRequests();
        QCOMPARE(media.size(), 3);
        QCOMPARE(media[2].path(), QByteArray("/api/media/store"));
        QCOMPARE(formParts(media[2])->first().fileName, QByteArray("context.m4a"));
        QCOMPARE(repeated->value->image, draft->imageURL());
        QVERIFY(repeated->value->audio);
    }

    // Each row spoils one condition and leaves the others good: a path outside the media prefix, a
    // host in front of a matching path, and an answer that reports failure although its address
    // would pass.
    void anAddressOutsideTheMediaStoreIsNotKept_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("other path") << QByteArray("{\"ok\":true,\"url\":\"/api/other/x.jpg\"}");
        QTest::newRow("absolute address") << QByteArray("{\"ok\":true,\"url\":\"https://elsewhere.example/api/media/x.jpg\"}");
        QTest::newRow("not ok") << QByteArray("{\"ok\":false,\"url\":\"/api/media/x.jpg\"}");
    }

    void anAddressOutsideTheMediaStoreIsNotKept()
    {
        QFETCH(QByteArray, answer);
        DraftRig rig;
        const auto draft = rig.draft(stillCapture());
        rig.scope.service.route("POST", "/api/media/store", StandInResponse::json(answer));
        const auto refused = rig.persist(draft);
        // The request itself went through; it is the content of the answer that is refused, and
        // nothing from it may stay on the draft. If an address were kept here, the next add would
        // skip the upload and use it.
        QCOMPARE(refused->errorText(), unexpectedAnswer);
        QCOMPARE(draft->imageURL(), std::nullopt);

        // The next add uploads the still again and keeps the good address.
        SampleAccount::install(rig.scope.service);
        const auto repeated = rig.persist(draft);
        QVERIFY2(repeated->succeeded(), qPrintable(repeated->errorText()));
        QCOMPARE(rig.mediaRequests().size(), 2);
        QVERIFY(repeated->value->image && repeated->value->image->startsWith(u"/api/media/"));
        QCOMPARE(rig.captures, 1);
    }

    // The `reader` column picks the branch of the switch in the test below. The others hold what
    // that reader's draft must say, the one tool call it must make and the uploads in the order of
    // sending.
    void readersDescribeTheirContexts_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QList<QByteArray>>("uploads");

        const QList<QByteArray> still{"context.jpg"};
        const QList<QByteArray> video{"animation", "context.m4a"};
        // Page index 2 is shown as page 3. A paragraph is given, so the text in the list,
        // "Другой", is not used.
        QTest::newRow("book page") << 0 << "reading"
                                   << "Норвежский лес · 3"
                                   << "Абзац со словом"
                                   << "reading Норвежский лес · 3|Абзац со словом" << still;
        // With an empty title the word "Книга" stands in, index 0 becomes page 1, and with no
        // paragraph the two listed texts are joined by a line break.
        QTest::newRow("book without title or paragraph") << 1 << "reading"
                                                         << "Книга · 1"
                                                         << "一\n二"
                                                         << "reading Книга · 1|一\n二" << still;
        // Index 4 becomes page 5, and the page image reaches the JPEG tool at its own size, 40 by
        // 30.
        QTest::newRow("manga page") << 2 << "manga"
                                    << "ワンピース · 5"
                                    << "海賊"
                                    << "jpeg 40x30 1600 8388608" << still;
        // The title rounds to one decimal, so the end 14.26 reads 14.3, while the tool gets 14.26.
        // The subtitle line is taken as the snippet in preference to the bare word.
        QTest::newRow("video line") << 3 << "asbplayer"
                                    << "Фильм · 10.0–14.3 s"
                                    << "猫が好き"
                                    << "video film.mkv 12.30 10.00 14.26" << video;
        // Without a line the range comes from the time alone: 0.4 gives an end of 1.4, one second
        // later, and a start of 0.0, the beginning of the film. The word serves as the snippet and
        // "Видео" as the title.
        QTest::newRow("video without a line") << 4 << "asbplayer"
                                              << "Видео · 0.0–1.4 s"
                                              << "猫"
                                              << "video film.mkv 0.40 0.00 1.40" << video;
    }

    void readersDescribeTheirContexts()
    {
        QFETCH(int, reader);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, snippet);
        QFETCH(QString, call);
        QFETCH(QList<QByteArray>, uploads);

        DraftRig rig;
        ScriptedCaptureTools tools;
        const QUrl film = QUrl::fromLocalFile(QStringLiteral("/videos/film.mkv"));
        std::shared_ptr<MiningContextDraft> draft;
        switch (reader) {
        case 0:
            draft = ReaderContextDrafts::book(tools, QStringLiteral("Норвежский лес"), 2, QStringLiteral("Абзац со словом"),
                                              {QStringLiteral("Другой")});
            break;
        case 1:
            draft = ReaderContextDrafts::book(tools, QString(), 0, std::nullopt, {QStringLiteral("一"), QStringLiteral("二")});
            break;
        // The braces are needed: without them the later cases would jump past the initialisation
        // of `page`, which C++ forbids.
        case 2: {
            QImage page(40, 30, QImage::Format_RGB32);
            page.fill(Qt::white);
            draft =
                ReaderContextDrafts::manga(tools, QStringLiteral("ワンピース"), 4, std::nullopt, QStringLiteral("海賊"), page);
            break;
        }
        case 3:
            draft = ReaderContextDrafts::video(tools, film, QStringLiteral("Фильм"), 12.3, std::pair{10.0, 14.26},
                                               QStringLiteral("猫が好き"), QStringLiteral("猫"));
            break;
        default:
            draft = ReaderContextDrafts::video(tools, film, QString(), 0.4, std::nullopt, std::nullopt, QStringLiteral("猫"));
        }
        QCOMPARE(draft->kind(), kind);
        QCOMPARE(draft->title(), title);
        QCOMPARE(draft->snippet(), snippet);
        QVERIFY(tools.calls.isEmpty()); // nothing is made before the add

        const auto outcome = rig.persist(draft);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        QCOMPARE(tools.calls, QStringList{call});
        QList<QByteArray> sent;
        for (const StandInRequest& request : rig.mediaRequests())
            sent.append(request.path() == "/api/media/animate" ? QByteArray("animation") : *formParts(request)->first().fileName);
        QCOMPARE(sent, uploads);
        QCOMPARE(outcome->value->sourceTitle, title);
        QCOMPARE(outcome->value->kind, kind);
    }

    // The change comes while an upload is under way, so the model has to look at the account again
    // after the wait. The answer is good, yet it belongs to an account that is no longer the
    // current one.
    void accountChangeDuringTheAnimationSendsNothingFurther()
    {
        DraftRig rig;
        const auto draft = rig.draft(videoCapture());
        rig.scope.service.route("POST", "/api/media/animate",
                                StandInResponse::json("{\"ok\":true,\"url\":\"/api/media/held.webp\"}").heldUntilReleased());
        // persist() would wait for the end here, and the end can't come before the held answer is
        // released, so the outcome is watched directly.
        auto outcome = watch(rig.model->persistMiningContext(draft));
        QTRY_COMPARE_WITH_TIMEOUT(rig.scope.service.heldCount(), 1, kNetworkWait);

        rig.peer->resetAccountState(QStringLiteral("another-account"));
        rig.scope.service.releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY(outcome->cancelled());
        // The other account's upload is not kept, and the audio never sent.
        QCOMPARE(draft->imageURL(), std::nullopt);
        const QList<StandInRequest> media = rig.mediaRequests();
        QCOMPARE(media.size(), 1);
        QCOMPARE(media[0].path(), QByteArray("/api/media/animate"));
    }

    void accountChangeDuringTheCaptureSendsNothing()
    {
        DraftRig rig;
        MiningContextDraft::Capture slow = [&rig](CancelToken token) -> QCoro::Task<MiningCapture> {
            ++rig.captures;
            // The sleep runs on the test clock, so the capture lasts until the test moves it on by
            // a second. The token is passed along, so a cancelled capture would throw here and
            // leave the draft unprepared.
            co_await rig.clock.sleep(1s, token);
            co_return stillCapture();
        };
        const auto draft = MiningContextDraft::make(QStringLiteral("reading"), QStringLiteral("Книга · 2"), QStringLiteral("猫"),
                                                    std::move(slow));
        auto outcome = watch(rig.model->persistMiningContext(draft));
        // The coroutine runs at once up to its first real wait, so the sleeper is there without a
        // turn of the event loop.
        QCOMPARE(rig.clock.sleeperCount(), 1);
        rig.peer->resetAccountState(QStringLiteral("another-account"));
        // Time moves after the reset: the capture ends normally, and the add then stops because
        // the account has changed, before any upload.
        rig.clock.advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY(outcome->cancelled());
        QVERIFY(rig.mediaRequests().isEmpty());
        // The capture itself belongs to no account: a later add reuses it.
        QVERIFY(draft->isPrepared());
    }

    void failedOrCancelledCaptureIsTriedAgain()
    {
        DraftRig rig;
        MiningContextDraft::Capture failing = [&rig](CancelToken) -> QCoro::Task<MiningCapture> {
            if (++rig.captures == 1)
                throw KorvanelError::fileTooLarge();
            co_return stillCapture();
        };
        const auto draft = MiningContextDraft::make(QStringLiteral("manga"), QStringLiteral("Том 1 · 4"), QStringLiteral("猫"),
                                                    std::move(failing));
        const auto failed = rig.persist(draft);
        QCOMPARE(failed->errorText(), QStringLiteral("Файл слишком большой для обработки."));
        // A capture that threw leaves nothing behind, so the next add that isn't cancelled
        // captures afresh.
        QVERIFY(!draft->isPrepared());

        CancelSource cancelled;
        cancelled.cancel();
        QVERIFY(rig.persist(draft, cancelled.token())->cancelled());
        QCOMPARE(rig.captures, 1); // a cancelled add does not even capture

        const auto repeated = rig.persist(draft);
        QVERIFY2(repeated->succeeded(), qPrintable(repeated->errorText()));
        // Two runs for three adds: the failed one and this one. The cancelled add in between made
        // none.
        QCOMPARE(rig.captures, 2);
        QCOMPARE(repeated->value->kind, QStringLiteral("manga"));
        QCOMPARE(rig.mediaRequests().size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its .moc has to be included here; without it
// the test doesn't link.
QTEST_MAIN(ModelMiningContextTest)
#include "tst_model_mining_context.moc"
