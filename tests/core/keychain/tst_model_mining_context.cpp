// A reader's context draft persisted by the model against the sample
// account's media routes on the stand-in: what is sent (the multipart parts
// of the animation and the uploads), the steps a repeated add skips, the
// addresses kept, and an account change in the middle.

#include "KorvanelModelTestPeer.h"
#include "ModelFixture.h"

#include "base/TaskOutcome.h"
#include "core/MiningContextDraft.h"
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

MiningCapture videoCapture()
{
    MiningCapture capture;
    for (int i = 0; i < 12; ++i)
        capture.frames.append(jpegBytes(i));
    capture.image = capture.frames[6];
    capture.audio = QByteArray("....ftypM4A sound");
    return capture;
}

MiningCapture stillCapture()
{
    MiningCapture capture;
    capture.image = jpegBytes(100);
    return capture;
}

// The model over the sample account, signed in.
class DraftRig : public ModelRig {
public:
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
        auto outcome = watch(model->persistMiningContext(draft, std::move(token)));
        (void)QTest::qWaitFor([&] { return outcome->finished; }, kNetworkWait); // callers check `finished`
        return outcome;
    }

    // The media requests so far, once nothing sent is still on its way.
    QList<StandInRequest> mediaRequests()
    {
        QList<StandInRequest> media;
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

    void repeatedAddAfterAFailedAudioUploadSendsOnlyTheAudio()
    {
        DraftRig rig;
        const auto draft = rig.draft(videoCapture());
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

    void accountChangeDuringTheAnimationSendsNothingFurther()
    {
        DraftRig rig;
        const auto draft = rig.draft(videoCapture());
        rig.scope.service.route("POST", "/api/media/animate",
                                StandInResponse::json("{\"ok\":true,\"url\":\"/api/media/held.webp\"}").heldUntilReleased());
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
            co_await rig.clock.sleep(1s, token);
            co_return stillCapture();
        };
        const auto draft = MiningContextDraft::make(QStringLiteral("reading"), QStringLiteral("Книга · 2"), QStringLiteral("猫"),
                                                    std::move(slow));
        auto outcome = watch(rig.model->persistMiningContext(draft));
        QCOMPARE(rig.clock.sleeperCount(), 1);
        rig.peer->resetAccountState(QStringLiteral("another-account"));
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
        QVERIFY(!draft->isPrepared());

        CancelSource cancelled;
        cancelled.cancel();
        QVERIFY(rig.persist(draft, cancelled.token())->cancelled());
        QCOMPARE(rig.captures, 1); // a cancelled add does not even capture

        const auto repeated = rig.persist(draft);
        QVERIFY2(repeated->succeeded(), qPrintable(repeated->errorText()));
        QCOMPARE(rig.captures, 2);
        QCOMPARE(repeated->value->kind, QStringLiteral("manga"));
        QCOMPARE(rig.mediaRequests().size(), 1);
    }
};

QTEST_MAIN(ModelMiningContextTest)
#include "tst_model_mining_context.moc"
