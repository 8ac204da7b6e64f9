// The hover lookup of the video screen with the real model signed in to the
// sample account on the stand-in service, the real lookup card and capture
// tools: a word entered pauses the video and shows the loading card, then
// its card; the hit is kept for the screen's life; stale and foreign
// results change nothing; blank words get nothing; the dismissal, the card
// hover, a change of line and the close; the "asbplayer" draft, and adding
// a word with the line's frames and audio (and a capture that fails).

#include "video/LocalVideoPlayerState.h"
#include "video/VideoLookupLayer.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"

#include "ScriptedBackend.h"
#include "VideoFixtures.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "library/LibraryFixtures.h"
#include "library/LocalMediaLibrary.h"
#include "mining/DesktopMiningCaptureTools.h"
#include "model/KorvanelLocalization.h"
#include "presentation/LookupResultCard.h"
#include "support/DictionaryAnswers.h"
#include "support/FakeClock.h"
#include "support/MultipartForm.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/KorvanelLabel.h"

#include <QAbstractButton>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Of this line's words the tests hover 猫, 本 and が. knownWord has entries for the first two and
// none for が, so hovering が exercises a word without a hit. 犬 is in the dictionary but not in the
// line, so it can stand for a search made elsewhere.
const QString line = QStringLiteral("猫が本を食べる");

// Builds the smallest full entry: one group holding one sense. The spelling, reading and
// translation appear both at the top level and inside the group, so a reader of either level finds
// the same values.
QJsonObject hitJSON(const QString& jp, const QString& kana, const QString& ru)
{
    const QJsonArray senses{QJsonObject{{"source", QStringLiteral("jmdict")}, {"pos", QStringLiteral("n")}, {"ru", ru}}};
    const QJsonObject group{{"jp", jp}, {"kana", kana}, {"senses", senses}};
    return QJsonObject{{"jp", jp}, {"kana", kana}, {"ru", ru}, {"headGroups", 1}, {"groups", QJsonArray{group}}};
}

// The words the dictionary knows here.
std::optional<QJsonObject> knownWord(const QString& word)
{
    if (word == u"猫")
        return hitJSON(word, QStringLiteral("ねこ"), QStringLiteral("кошка"));
    if (word == u"本")
        return hitJSON(word, QStringLiteral("ほん"), QStringLiteral("книга"));
    if (word == u"犬")
        return hitJSON(word, QStringLiteral("いぬ"), QStringLiteral("собака"));
    // An unknown word is no error. The route turns this into a null under the word in the list
    // form, and into a body without "hit" in the one-word form.
    return std::nullopt;
}

// One running screen with everything under it. A test fills `held`, settings or values first, then
// calls open(), then drives it with enter(), leave() and tickAt(). Each test makes its own, so
// hits kept by one screen don't reach the next test. Endpoint, client session and localization are
// reached through static calls, though, so the destructor has to put them back.
class Rig {
public:
    QTemporaryDir folder;
    std::unique_ptr<StandInService> service;
    FakeClock clock;
    std::unique_ptr<SettingsStore> settings;
    KeychainTokenStore tokens;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<LocalMediaLibrary> library;
    // Not owned: the player takes the backend over in the constructor, so this pointer is good
    // until the destructor resets the player.
    test::ScriptedBackend* backend = nullptr;
    std::unique_ptr<LocalVideoPlayerState> player;
    VideoModuleValues values;
    QWidget window;
    VideoModuleView* screen = nullptr;
    // Words whose lookups are held until released.
    QSet<QString> held;

    Rig()
    {
        service = std::make_unique<StandInService>();
        SampleAccount::install(*service, clock.now());
        // The handler reads `held` when a request arrives. A word inserted or removed later
        // therefore affects the next request, while an answer already held waits for releaseAll().
        service->route("GET", "/api/v1/lookup", [this](const StandInRequest& request) {
            // Asked for as a list of words ("ws") or as one word ("q").
            const std::optional<QString> ws = queryValue(request, QStringLiteral("ws"));
            // The list has at least one element in both forms: a missing "q" gives one empty
            // string, and splitting an empty "ws" does too. That makes words.first() below valid,
            // and the empty word is simply unknown.
            const QStringList words =
                ws ? ws->split(u',') : QStringList{queryValue(request, QStringLiteral("q")).value_or(QString())};
            QJsonObject body;
            if (ws) {
                QJsonObject hits;
                // Each word asked for gets a key, known or not. "ws=猫,が" gives an object for 猫 and
                // null for が, so the client can tell "no entry" from "not answered".
                for (const QString& word : words)
                    hits.insert(word, knownWord(word) ? QJsonValue(*knownWord(word)) : QJsonValue());
                body = QJsonObject{{"queries", QJsonArray::fromStringList(words)}, {"hits", hits}};
            } else {
                body = QJsonObject{{"query", words.first()}};
                if (const std::optional<QJsonObject> hit = knownWord(words.first()))
                    body.insert(QStringLiteral("hit"), *hit);
            }
            const StandInResponse answer = StandInResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
            // One held word holds the whole answer: with 猫 held, a request for "猫,本" waits as
            // well, while a request for 本 alone is answered at once.
            const bool hold =
                std::any_of(words.cbegin(), words.cend(), [this](const QString& word) { return held.contains(word); });
            return hold ? answer.heldUntilReleased() : answer;
        });
        // The endpoint is switched and earlier reads invalidated before the model exists, so
        // whatever the model asks for goes to this rig's service.
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(folder.filePath(QStringLiteral("settings.json")));
        // Russian is chosen before localization gets the store, because tests compare Russian
        // text, such as the "Видео" in the draft's title. Localization is handed a plain pointer,
        // which the destructor takes back.
        settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(settings.get());
        // The token has to be in the store before the model is made with it, so that the model
        // starts out signed in.
        tokens.save(SampleAccount::token());
        PlatformServices platform;
        // The real capture tools, so adding a word reads the clip file itself and not the scripted
        // backend, which has no picture or sound.
        platform.captureTools = std::make_shared<DesktopMiningCaptureTools>();
        model = std::make_unique<KorvanelModel>(*settings, clock, tokens, platform);
        library = std::make_unique<LocalMediaLibrary>(folder.filePath(QStringLiteral("library")));
        auto owned = std::make_unique<test::ScriptedBackend>();
        // Taken before the move below, which leaves `owned` empty.
        backend = owned.get();
        player = std::make_unique<LocalVideoPlayerState>(*settings, std::move(owned));
        new QVBoxLayout(&window);
        // Without margins the screen fills the whole 1200×900 window, so positions inside the
        // screen and inside the window agree.
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1200, 900);
    }
    // Tears down from the top: the screen goes before the player, library and model it was built
    // on. Left to its parent window it would be deleted after this body, when those three are
    // already gone; deleting it here also takes it out of the window's children. The service goes
    // after its users and after the endpoint is reset. Localization lets go of the settings store
    // last, while the store still exists.
    ~Rig()
    {
        delete screen;
        player.reset();
        library.reset();
        model.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    // The screen over `clip` (none: no video), playing at `time` with one
    // line from 1 to 3 s.
    VideoModuleView& open(const std::optional<QString>& clip, double time = 1.5, const QString& text = line)
    {
        // The cue gets its random id once, and the player is given the same list back from
        // `values`, so both know the line under one id.
        values.setSubtitles({{QUuid::createUuid(), 1.0, 3.0, text}});
        player->setSubtitleCues(values.subtitles());
        if (clip) {
            values.setVideoPath(*clip);
            // The backend's reports carry the number of the latest load, so both have to follow
            // load(). Without a clip this block is skipped and the player stays empty, but the
            // line is still shown.
            player->load(*clip, true, 0);
            backend->becomeReady();
            backend->land();
        }
        // Made after the values and the player are filled. Call open() once per rig, since the
        // destructor deletes just the screen this pointer holds.
        screen = new VideoModuleView(*model, *library, *player, values, *settings, {});
        window.layout()->addWidget(screen);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // The scripted time doesn't run by itself. This tick puts playback inside the line (1.5
        // lies between 1.0 and 3.0), and the word views that enter() looks for depend on it.
        tickAt(time);
        return *screen;
    }
    void tickAt(double time)
    {
        // Sets the time directly instead of seeking, so it acts like playback getting there and no
        // seek is recorded. The player notices in the update that follows.
        backend->time = time;
        player->updatePlaybackState();
    }
    VideoScreenState& state() const { return screen->screenState(); }
    // Gives the first view with exactly this text, or null when the line doesn't show it. enter()
    // and leave() pass the result straight on, so they need a word that is on screen at that
    // moment.
    SubtitleOverlayWord* word(const QString& text) const
    {
        for (SubtitleOverlayWord* view : screen->subtitleLayer()->wordViews()) {
            if (view->word() == text)
                return view;
        }
        return nullptr;
    }
    void enter(const QString& text) const
    {
        // sendEvent delivers before it returns, so a test can check the hover's immediate effects
        // on the next line. No leave is sent to the word entered before; the tests decide on that
        // order themselves.
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(word(text), &event);
    }
    void leave(const QString& text) const
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(word(text), &event);
    }
    static bool looksUp(const StandInRequest& request, const QString& word)
    {
        if (request.path() != "/api/v1/lookup")
            return false;
        const std::optional<QString> ws = queryValue(request, QStringLiteral("ws"));
        // Recognises both request forms. A request without "q" compares as an empty optional and
        // so matches no word.
        return ws ? ws->split(u',').contains(word) : queryValue(request, QStringLiteral("q")) == word;
    }
    // The dictionary searches of the main lookup for `word` (the card's own
    // loads ask for other things).
    int lookupsOf(const QString& word) const
    {
        // Counts a different path from the one the constructor routes: a main lookup also searches
        // the dictionary, and that search is what shows whether a hover went to the service again.
        const QList<StandInRequest> requests = service->requests();
        return int(std::count_if(requests.cbegin(), requests.cend(), [&](const StandInRequest& r) {
            return r.path() == "/api/v1/dict" && queryValue(r, QStringLiteral("q")) == word;
        }));
    }
    qsizetype lastLookupOf(const QString& word) const
    {
        const QList<StandInRequest> requests = service->requests();
        // Searches from the end because a word may be asked for twice. The index refers to the
        // service's own request list, which is how outcome() is asked about it; -1 means the word
        // was not asked for.
        for (qsizetype i = requests.size() - 1; i >= 0; --i) {
            if (looksUp(requests[i], word))
                return i;
        }
        return -1;
    }
    QList<StandInRequest> requests(const QByteArray& path) const
    {
        QList<StandInRequest> found;
        for (const StandInRequest& request : service->requests()) {
            if (request.path() == path)
                found.append(request);
        }
        return found;
    }
    VideoLookupLayer::Shown shown() const { return screen->lookupLayer()->shown(); }
};

} // namespace

// Tests share nothing but the home folder and the clip in it, both of which they leave unchanged
// apart from the temporary folder.
class HoverTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        // The capture's temporary files go here, so the tests can see none stays.
        QDir(m_home.path()).mkpath(QStringLiteral("tmp"));
        // Set before the first Rig exists. Each rig's own folder is then created under this "tmp"
        // too, which is why the last test expects to find exactly that one entry there.
        qputenv("TMPDIR", m_home.filePath(QStringLiteral("tmp")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        m_clip = m_home.filePath(QStringLiteral("clip.mp4"));
        // Four seconds cover the line from 1 to 3 s. At 25 fps an interval of 25 frames puts a
        // keyframe at each second. The picture is 1280 wide so that the limit of 960 for uploaded
        // frames has something to reduce.
        QVERIFY(test::makeClip(m_clip, {4, 25, false, QStringLiteral("1280x720")}));
    }

    // Enter: pause, loading card, then the card; leave: the card stays and
    // goes 0.5 s later, playback resumes; the second hover needs no request.
    void showsTheCardAndKeepsTheHit()
    {
        Rig rig;
        // Holding the answer keeps the loading card up for as long as the checks need it.
        rig.held.insert(QStringLiteral("猫"));
        VideoModuleView& screen = rig.open(m_clip);
        QVERIFY(rig.player->isPlaying());
        QVERIFY(rig.word(QStringLiteral("猫")));
        rig.enter(QStringLiteral("猫"));
        // The pause belongs to the enter itself and doesn't wait for the answer. The flag checked
        // next records that the hover caused it, so that the end of the hover may resume playback.
        QVERIFY(!rig.player->isPlaying());
        QVERIFY(rig.player->resumesAfterSubtitleHover());
        QCOMPARE(rig.state().hoveredWord(), std::optional<QString>(QStringLiteral("猫")));
        QCOMPARE(rig.state().selectedWord(), std::optional<QString>(QStringLiteral("猫")));
        QCOMPARE(rig.state().hoveredWordFrame(), std::optional<QRectF>(rig.word(QStringLiteral("猫"))->wordFrame()));
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::loading);
        QCOMPARE(screen.lookupLayer()->geometry().size(), QSize(440, 64));
        // The request must have reached the service before the release; releasing earlier would
        // find nothing to let go, and the answer would then be held for good.
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->heldCount() == 1, kNetworkWait);
        rig.service->releaseAll();
        QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), VideoLookupLayer::Shown::card, kNetworkWait);
        QCOMPARE(rig.state().hoveredHit()->jp, QStringLiteral("猫"));
        QCOMPARE(screen.lookupLayer()->card()->card()->hit().jp, QStringLiteral("猫"));
        QVERIFY(screen.hoverHitCache().contains(QStringLiteral("猫")));
        // Above the subtitle box, centred on the word.
        const QRectF card = *screen.lookupLayer()->cardFrame();
        // The gap is 12 pixels, with one more allowed for rounding: with the subtitle box at y =
        // 700, the card may end at 689 at the latest.
        QVERIFY(card.bottom() <= rig.screen->subtitleLayer()->geometry().top() - 12 + 1);
        // A word near the left edge can't have the card centred on it, so a card standing at the
        // margin of 16 is accepted as well.
        QVERIFY(std::abs(card.center().x() - rig.word(QStringLiteral("猫"))->wordFrame().center().x()) <= 1 || card.left() == 16);

        // The leave only starts the delay, so the card is still up in the next check. wait() then
        // runs the event loop until the hit is cleared, and fails if that takes over five seconds.
        QSignalSpy dismissed(&rig.state(), &VideoScreenState::hoveredHitChanged);
        rig.leave(QStringLiteral("猫"));
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::card);
        QVERIFY(screen.isHoverDismissalPending());
        QVERIFY(dismissed.wait(5000));
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::nothing);
        QVERIFY(!rig.state().selectedWord());
        QVERIFY(rig.player->isPlaying());

        rig.held.clear();
        rig.enter(QStringLiteral("猫"));
        // No event loop runs between the enter and this check, so no answer could have arrived:
        // the card comes from the kept hit. The count below covers both hovers and is still 1.
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::card);
        QVERIFY(!rig.player->isPlaying());
        QVERIFY(!screen.isHoverLookupRunning());
        QCOMPARE(rig.lookupsOf(QStringLiteral("猫")), 1);
    }

    // A result that comes after the pointer went to another word, and the
    // shared result of a lookup the dictionary screen started meanwhile,
    // are not this word's entry.
    void dropsStaleAndForeignResults()
    {
        Rig rig;
        rig.held.insert(QStringLiteral("猫"));
        VideoModuleView& screen = rig.open(m_clip);
        rig.enter(QStringLiteral("猫"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->heldCount() == 1, kNetworkWait);
        // Entered without leaving 猫, whose answer is still held. Only 猫 is in `held`, so 本 can get
        // its card first.
        rig.enter(QStringLiteral("本"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), VideoLookupLayer::Shown::card, kNetworkWait);
        QCOMPARE(rig.state().hoveredHit()->jp, QStringLiteral("本"));
        rig.service->releaseAll();
        // Waits until the late answer is settled, however it ended, and then gives the client one
        // turn to deal with it. Checking sooner would pass without the stale result having had its
        // chance.
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->outcome(rig.lastLookupOf(QStringLiteral("猫"))) != StandInService::Outcome::pending,
                                 kNetworkWait);
        QCoreApplication::processEvents();
        QCOMPARE(rig.state().hoveredHit()->jp, QStringLiteral("本"));
        // The dropped answer isn't kept either, which is what makes the next hover of 猫 send a
        // request that can be held again.
        QVERIFY(!screen.hoverHitCache().contains(QStringLiteral("猫")));

        // 猫 again, held; the dictionary screen looks up 犬 in the same
        // shared result before 猫's answer comes.
        rig.leave(QStringLiteral("本"));
        rig.enter(QStringLiteral("猫"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->heldCount() == 1, kNetworkWait);
        // The model has one lookup result for all its users. Completing 犬 here replaces it while
        // the hover for 猫 is still waiting.
        test::completed(rig.model->lookupWord(QStringLiteral("犬")));
        QCOMPARE(rig.model->lookupResult()->query, QStringLiteral("犬"));
        rig.service->releaseAll();
        // The hover's task ends, but the shared result no longer belongs to 猫. So no hit is set,
        // the loading card stays, and neither word enters the cache: keeping 犬's entry under 猫
        // would show the wrong card on later hovers.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isHoverLookupRunning(), kNetworkWait);
        QVERIFY(!rig.state().hoveredHit());
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::loading);
        QVERIFY(!screen.hoverHitCache().contains(QStringLiteral("猫")));
        QVERIFY(!screen.hoverHitCache().contains(QStringLiteral("犬")));
    }

    // A line of white space only: no lookup, no card, no draft, no pause.
    void blankWordsGetNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000");
    }

    void blankWordsGetNothing()
    {
        QFETCH(QString, text);
        Rig rig;
        VideoModuleView& screen = rig.open(m_clip, 1.5, text);
        // The white space has to be a word view of its own, otherwise enter() below would have
        // nothing to send its event to.
        QCOMPARE(screen.subtitleLayer()->words(), QStringList{text});
        // Counted after opening, so requests made while the screen was set up aren't charged to
        // the hover.
        const qsizetype before = rig.service->requestCount();
        rig.enter(text);
        QVERIFY(rig.player->isPlaying());
        QVERIFY(!rig.state().hoveredWord());
        QVERIFY(!rig.state().miningDraft());
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::nothing);
        QCOMPARE(rig.service->requestCount(), before);
    }

    // Qt may send leave(A) after enter(B), or no leave(A) at all: the same end.
    void endsTheSameInEveryEventOrder_data()
    {
        // "+" enters and "-" leaves the word that follows: "+猫", "+本", "-猫" is the case where the
        // leave of the old word comes after the enter of the new one.
        QTest::addColumn<QStringList>("events");
        QTest::newRow("leave, enter") << QStringList{QStringLiteral("+猫"), QStringLiteral("-猫"), QStringLiteral("+本")};
        QTest::newRow("enter, late leave") << QStringList{QStringLiteral("+猫"), QStringLiteral("+本"), QStringLiteral("-猫")};
        QTest::newRow("no leave") << QStringList{QStringLiteral("+猫"), QStringLiteral("+本")};
    }

    void endsTheSameInEveryEventOrder()
    {
        QFETCH(QStringList, events);
        Rig rig;
        VideoModuleView& screen = rig.open(m_clip);
        for (const QString& event : events) {
            if (event.startsWith(u'+'))
                rig.enter(event.mid(1));
            else
                rig.leave(event.mid(1));
        }
        // The last word entered wins. A late leave of 猫 must neither clear 本 nor start the
        // dismissal, or 本's card would vanish under the pointer.
        QCOMPARE(rig.state().hoveredWord(), std::optional<QString>(QStringLiteral("本")));
        QCOMPARE(rig.state().selectedWord(), std::optional<QString>(QStringLiteral("本")));
        QVERIFY(!screen.isHoverDismissalPending());
        QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), VideoLookupLayer::Shown::card, kNetworkWait);
        QCOMPARE(rig.state().hoveredHit()->jp, QStringLiteral("本"));
        QVERIFY(!rig.player->isPlaying());
    }

    // With the option off hovering never pauses; a video already paused stays
    // paused after the card goes.
    void pausesOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("playing");
        QTest::newRow("option off") << false << true;
        QTest::newRow("already paused") << true << false;
    }

    void pausesOnlyWhenAsked()
    {
        QFETCH(bool, option);
        QFETCH(bool, playing);
        Rig rig;
        rig.settings->set(QStringLiteral("pauseVideoOnSubtitleHover"), option);
        VideoModuleView& screen = rig.open(m_clip);
        // open() starts playback, so the paused case has to be set up after it and before the
        // hover.
        if (!playing)
            rig.player->pause();
        rig.enter(QStringLiteral("本"));
        QCOMPARE(rig.player->isPlaying(), playing);
        // Both rows expect no promise to resume. With it set, closing the lookup would start a
        // video that was paused before the hover.
        QVERIFY(!rig.player->resumesAfterSubtitleHover());
        screen.closeWordLookup();
        QCOMPARE(rig.player->isPlaying(), playing);
    }

    // The card keeps itself open while the pointer is on it; a new line
    // clears the word and its card but neither resumes playback nor forgets
    // the pointer on the card; closing resumes.
    void keepsTheCardUnderThePointerAndFollowsTheLine()
    {
        Rig rig;
        VideoModuleView& screen = rig.open(m_clip);
        rig.enter(QStringLiteral("本"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), VideoLookupLayer::Shown::card, kNetworkWait);
        rig.leave(QStringLiteral("本"));
        QEnterEvent onCard(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // Going from the word to the card first starts the dismissal and then cancels it. The
        // events are sent back to back without running the event loop, so the half-second delay
        // can't expire between them.
        QCoreApplication::sendEvent(screen.lookupLayer(), &onCard);
        QVERIFY(rig.state().isHoveringLookupCard());
        QVERIFY(!screen.isHoverDismissalPending());
        QEvent offCard(QEvent::Leave);
        QCoreApplication::sendEvent(screen.lookupLayer(), &offCard);
        QVERIFY(screen.isHoverDismissalPending());
        QCoreApplication::sendEvent(screen.lookupLayer(), &onCard);
        QVERIFY(!screen.isHoverDismissalPending());

        rig.tickAt(3.4); // after the line
        QVERIFY(!screen.subtitleLayer()->isVisible());
        // The end of the line clears what belonged to the word, but the draft, the pointer on the
        // card and the pause remain. The resume flag survives too, and closeWordLookup() below
        // relies on it to start playback again.
        QVERIFY(!rig.state().hoveredWord() && !rig.state().selectedWord() && !rig.state().hoveredHit()
                && !rig.state().hoveredWordFrame());
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::nothing);
        QVERIFY(rig.state().isHoveringLookupCard());
        QVERIFY(rig.state().miningDraft());
        QVERIFY(!rig.player->isPlaying());
        QVERIFY(rig.player->resumesAfterSubtitleHover());
        screen.closeWordLookup();
        QVERIFY(!rig.state().isHoveringLookupCard());
        QVERIFY(rig.player->isPlaying());

        // The close button of the card.
        rig.tickAt(1.5);
        // The time is back inside the line, so its words exist again. 本 was found earlier in this
        // test, so its card appears at once.
        rig.enter(QStringLiteral("本"));
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::card);
        screen.lookupLayer()->card()->closeButton()->click();
        QCOMPARE(rig.shown(), VideoLookupLayer::Shown::nothing);
        QVERIFY(rig.player->isPlaying());

        // Leaving the screen pauses and stops the hover tasks.
        rig.enter(QStringLiteral("が"));
        // が has not been looked up on this screen, so its lookup is still running here. Playback
        // is then started by hand, because the hover had paused it and the pause made by
        // disappear() would otherwise not show.
        QVERIFY(screen.isHoverLookupRunning());
        rig.player->play();
        screen.disappear();
        QVERIFY(!rig.player->isPlaying());
        QVERIFY(!screen.isHoverLookupRunning());
        QVERIFY(!screen.isHoverDismissalPending());
    }

    void buildsTheDraft_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<double>("time");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("titled line") << std::optional<QString>(QStringLiteral("Episode 3")) << 1.5
                                     << QStringLiteral("Episode 3 · 1.0–3.0 s") << line;
        QTest::newRow("untitled line") << std::optional<QString>() << 2.0 << QStringLiteral("Видео · 1.0–3.0 s") << line;
        // With no line at 0.4 s the range reaches one second to either side: 0.4 − 1 is below zero
        // and is held at 0.0, and 0.4 + 1 gives 1.4. The hovered word itself serves as the
        // snippet.
        QTest::newRow("no line") << std::optional<QString>() << 0.4 << QStringLiteral("Видео · 0.0–1.4 s")
                                 << QStringLiteral("本");
    }

    void buildsTheDraft()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(double, time);
        QFETCH(QString, expectedTitle);
        QFETCH(QString, snippet);
        Rig rig;
        rig.values.setVideoTitle(title);
        VideoModuleView& screen = rig.open(m_clip, time);
        // Called directly rather than through enter(), because in the row without a line there is
        // no word view to receive an event.
        screen.handleWordHover(QStringLiteral("本"), true, std::nullopt);
        const std::shared_ptr<MiningContextDraft> draft = rig.state().miningDraft();
        QVERIFY(draft);
        QCOMPARE(draft->kind(), QStringLiteral("asbplayer"));
        QCOMPARE(draft->title(), expectedTitle);
        QCOMPARE(draft->snippet(), snippet);
        QVERIFY(!draft->isPrepared());
        // Every enter makes it anew.
        screen.handleWordHover(QStringLiteral("本"), true, std::nullopt);
        // `draft` still holds the first object, so the second can't have been given its address
        // and the comparison really tells them apart.
        QVERIFY(rig.state().miningDraft() != draft);
    }

    void keepsTheDraftWithoutAVideo()
    {
        Rig rig;
        VideoModuleView& screen = rig.open(std::nullopt);
        screen.handleWordHover(QStringLiteral("本"), true, std::nullopt);
        // A draft needs a video to capture from. The hover itself works without one, as the next
        // check shows.
        QVERIFY(!rig.state().miningDraft());
        QCOMPARE(rig.state().hoveredWord(), std::optional<QString>(QStringLiteral("本")));
    }

    // Adding the word sends twelve frames at most 960 wide and the line's
    // audio; a capture that fails fails the adding with nothing uploaded.
    void addsTheWordWithTheLinesMedia_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("video") << true;
        QTest::newRow("not a video") << false;
    }

    void addsTheWordWithTheLinesMedia()
    {
        QFETCH(bool, readable);
        Rig rig;
        QString clip = m_clip;
        if (!readable) {
            // The scripted backend doesn't read the file, so playing and hovering work as usual
            // and the failure comes from the capture alone.
            clip = rig.folder.filePath(QStringLiteral("text.mp4"));
            QVERIFY(test::writeText(clip, "not a video"));
        }
        auto decks = rig.model->loadDecks();
        // The card adds to the default deck, so the model has to know it before the card is used.
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->defaultDeck().has_value(), kNetworkWait);
        VideoModuleView& screen = rig.open(clip);
        rig.enter(QStringLiteral("猫"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), VideoLookupLayer::Shown::card, kNetworkWait);
        LookupResultCard* card = screen.lookupLayer()->card()->card();
        // The card works with the very draft the hover made, so the range captured is that of the
        // hovered line.
        QCOMPARE(card->miningDraft(), rig.state().miningDraft());
        QTRY_VERIFY_WITH_TIMEOUT(card->defaultDeckButton()->isEnabled(), kNetworkWait);
        card->addToDefaultDeck();
        // Capturing and encoding take real time, hence the long limit. The model's own work is
        // waited for as well, so that the requests are counted when nothing more is on its way.
        QTRY_VERIFY_WITH_TIMEOUT(!card->isAddingToDefaultDeck(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        const QList<StandInRequest> animations = rig.requests("/api/media/animate");
        const QList<StandInRequest> stores = rig.requests("/api/media/store");
        if (!readable) {
            QVERIFY(animations.isEmpty());
            QVERIFY(stores.isEmpty());
            // The word isn't added without its media: the capture comes first, and its failure
            // stops the adding before anything is sent.
            QVERIFY(rig.requests("/api/vocab/add").isEmpty());
            QVERIFY(rig.model->miningSaveError().has_value());
            QVERIFY(card->saveErrorLabel()->isVisible());
        } else {
            QCOMPARE(rig.requests("/api/vocab/add").size(), 1);
            QCOMPARE(animations.size(), 1);
            const std::optional<QList<FormPart>> frames = formParts(animations.first());
            QVERIFY(frames);
            QCOMPARE(frames->size(), 12);
            for (const FormPart& frame : *frames) {
                QCOMPARE(frame.contentType, QByteArray("image/jpeg"));
                // 409,600 bytes are 400 × 1024, the most one frame may take. The width is exactly
                // 960 because the clip's 1280 is above the limit.
                QVERIFY(frame.data.size() <= 409'600);
                QCOMPARE(QImage::fromData(frame.data, "JPEG").width(), 960);
            }
            QCOMPARE(stores.size(), 1);
            const std::optional<QList<FormPart>> audio = formParts(stores.first());
            QVERIFY(audio && audio->size() == 1);
            QVERIFY(audio->first().fileName && audio->first().fileName->endsWith(".m4a"));
            // An MP4 file starts with a box whose first four bytes are its size and whose next
            // four are its type, so "ftyp" at offset 4 shows that the audio really is in that
            // container, beyond the ".m4a" name.
            QCOMPARE(audio->first().data.mid(4, 4), QByteArray("ftyp"));
        }
        // Only the rig's own folder is left in the temporary folder.
        QCOMPARE(QDir(m_home.filePath(QStringLiteral("tmp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QFileInfo(rig.folder.path()).fileName()});
    }
};

QTEST_MAIN(HoverTest)
#include "tst_hover.moc"
