// The word video example's rules without a player: which links play
// directly, which name a video-service scene (id, start, end), the two
// volume scales, the scene page and where it may navigate, and which links
// the view offers to open outside.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/wordvideo/WordVideoExample.h"
#include "presentation/WordVideoLinks.h"
#include "presentation/YouTubeExamplePage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace korvanel;

using OptionalSeconds = std::optional<double>;
using OptionalEnd = std::optional<qint64>;
// Test data tables store each cell by its metatype, so both optional types are declared to that
// system before addColumn and QFETCH use them. The macro has to stand outside any namespace, which
// is why it comes before the anonymous one.
Q_DECLARE_METATYPE(OptionalSeconds)
Q_DECLARE_METATYPE(OptionalEnd)

namespace {

// NaN compares false with everything, so a range check written with < and > alone can let it
// through. The end time and volume tables both feed it in.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double endless = std::numeric_limits<double>::infinity();
// Passed explicitly to isNativeVideo so that the link table does not depend on which service host
// the build uses.
const QString serviceHost = QStringLiteral("korvanel.app");

} // namespace

// Holds the state shared by the tests: a settings store in a temporary directory and a list of the
// addresses handed to the external opener. Both the localization and the opener are process-wide
// settings, so init installs them and cleanup takes them back.
class WordVideoLinksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and, for a function with a data table, before
    // each row, so no row sees settings or opened links left by another.
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        // The language is fixed here because viewOffers compares button texts in Russian; without
        // it the result would depend on the default.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        // Only a raw pointer is handed over. The fixture stays the owner and must withdraw the
        // pointer before it destroys the store.
        KorvanelLocalization::setSettingsStore(store.get());
        opened.clear();
        // Takes the place of the real opener, so no test starts a browser. The returned true
        // reaches the caller as the result of openExternally, which externalLinks checks.
        WordVideoLinks::setExternalOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    // Also runs after a failed row, since a failing QCOMPARE or QVERIFY only returns from the test
    // function. The global hooks are therefore withdrawn in either case.
    void cleanup()
    {
        // Drops the lambda, which captured this fixture and would otherwise stay installed between
        // tests.
        WordVideoLinks::setExternalOpener({});
        // Must come before store.reset(), or the localization would be left holding a pointer to a
        // destroyed store.
        KorvanelLocalization::setSettingsStore(nullptr);
        // The store goes before the directory, because its settings file lies in there and the
        // directory is deleted on destruction.
        store.reset();
        directory.reset();
    }

    void nativeVideoLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("native");
        QTest::newRow("mp4") << "https://cdn.example.com/clips/word.mp4" << true;
        // The extension is matched without regard to case.
        QTest::newRow("upper-case extension") << "https://cdn.example.com/clips/WORD.MP4" << true;
        QTest::newRow("m4v") << "https://cdn.example.com/a.m4v" << true;
        QTest::newRow("mov") << "https://cdn.example.com/a.mov" << true;
        QTest::newRow("hls playlist") << "https://cdn.example.com/live/index.m3u8" << true;
        // The extension is looked for in the path alone: the text as a whole ends in "token=1",
        // yet the link counts as a clip.
        QTest::newRow("query after the extension") << "https://cdn.example.com/a.mp4?token=1" << true;
        QTest::newRow("webm") << "https://cdn.example.com/a.webm" << false;
        QTest::newRow("no extension") << "https://cdn.example.com/clip" << false;
        // The last part of the path decides, so an extension further up does not help.
        QTest::newRow("extension only in a folder") << "https://cdn.example.com/a.mp4/clip" << false;
        QTest::newRow("http") << "http://cdn.example.com/a.mp4" << false;
        QTest::newRow("file") << "file:///home/user/a.mp4" << false;
        // Service media carries no extension. It is recognised by host and path together, and the
        // rows below change one of these at a time to show that each is needed.
        QTest::newRow("service media") << "https://korvanel.app/api/media/abc123" << true;
        // QUrl puts the host into lower case while parsing, so this matches the lower-case
        // serviceHost.
        QTest::newRow("service media, host in upper case") << "https://KORVANEL.app/api/media/abc" << true;
        QTest::newRow("service, other path") << "https://korvanel.app/api/other/abc" << false;
        QTest::newRow("media path on another host") << "https://example.com/api/media/abc" << false;
        QTest::newRow("service media over http") << "http://korvanel.app/api/media/abc" << false;
        QTest::newRow("scene link") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << false;
        // A space is not allowed in a host, so QUrl yields an invalid address although the text
        // ends in .mp4.
        QTest::newRow("malformed") << "https://exa mple.com/a.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }

    void nativeVideoLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, native);
        QCOMPARE(WordVideoLinks::isNativeVideo(QUrl(link), serviceHost), native);
    }

    // Without a host given, the service is the one this build talks to.
    void nativeVideoUsesTheBuildsService()
    {
        QVERIFY(WordVideoLinks::isNativeVideo(QUrl(QStringLiteral("https://korvanel.app/api/media/abc"))));
        QVERIFY(!WordVideoLinks::isNativeVideo(QUrl(QStringLiteral("https://example.com/api/media/abc"))));
    }

    void sceneReferences_data()
    {
        QTest::addColumn<QString>("link");
        // The end comes in as a separate argument, not from the link, and may have a fraction. The
        // start is read from the link's query.
        QTest::addColumn<OptionalSeconds>("end");
        QTest::addColumn<QString>("id"); // empty: no reference
        // Cells are checked against the column's type, so the rows spell out qint64(0); a plain 0
        // would be an int and stop the test.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<OptionalEnd>("expectedEnd");
        const OptionalSeconds none;
        const OptionalEnd noEnd;
        const QString id = QStringLiteral("dQw4w9WgXcQ");
        QTest::newRow("short link") << "https://youtu.be/dQw4w9WgXcQ" << none << id << qint64(0) << noEnd;
        QTest::newRow("short link, upper-case host") << "https://YOUTU.BE/dQw4w9WgXcQ" << none << id << qint64(0) << noEnd;
        // The id is looked up by item name, so other items may stand before and after it.
        QTest::newRow("watch with items around v")
            << "https://www.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&list=PL1" << none << id << qint64(0) << noEnd;
        QTest::newRow("bare domain") << "https://youtube.com/watch?v=dQw4w9WgXcQ" << none << id << qint64(0) << noEnd;
        QTest::newRow("mobile host") << "https://m.youtube.com/watch?v=dQw4w9WgXcQ" << none << id << qint64(0) << noEnd;
        QTest::newRow("first v wins") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ&v=aaaaaaaaaaa" << none << id << qint64(0)
                                      << noEnd;
        QTest::newRow("embed") << "https://www.youtube.com/embed/dQw4w9WgXcQ" << none << id << qint64(0) << noEnd;
        QTest::newRow("shorts") << "https://www.youtube.com/shorts/dQw4w9WgXcQ" << none << id << qint64(0) << noEnd;
        QTest::newRow("id with _ and -") << "https://youtu.be/a_b-c_d-e_f" << none << "a_b-c_d-e_f" << qint64(0) << noEnd;
        QTest::newRow("watch without v") << "https://www.youtube.com/watch?list=PL1" << none << "" << qint64(0) << noEnd;
        QTest::newRow("v without a value") << "https://www.youtube.com/watch?v" << none << "" << qint64(0) << noEnd;
        // This row and the next sit one character below and above the required length of eleven;
        // neither is padded or cut to fit.
        QTest::newRow("id of 10") << "https://youtu.be/dQw4w9WgXc" << none << "" << qint64(0) << noEnd;
        QTest::newRow("id of 12") << "https://youtu.be/dQw4w9WgXcQQ" << none << "" << qint64(0) << noEnd;
        QTest::newRow("id with a dot") << "https://youtu.be/dQw4w9Wg.cQ" << none << "" << qint64(0) << noEnd;
        QTest::newRow("id with a quote") << "https://youtu.be/dQw4w9Wg'cQ" << none << "" << qint64(0) << noEnd;
        // The quote matters because the page places the id inside a quoted script string, as
        // scenePage shows with videoId: '...'.
        QTest::newRow("encoded quote in v") << "https://www.youtube.com/watch?v=dQw4w9Wg%27cQ" << none << "" << qint64(0)
                                            << noEnd;
        // An id is exactly eleven characters: a line break after it is no id.
        QTest::newRow("short link, final line feed") << "https://youtu.be/dQw4w9WgXcQ\n" << none << "" << qint64(0) << noEnd;
        // In a regular expression, $ also matches just before a final line feed, so a pattern
        // ending in it would accept this id. The rows with other line breaks cover the remaining
        // characters that could pass as a line end.
        QTest::newRow("short link, encoded line feed") << "https://youtu.be/dQw4w9WgXcQ%0A" << none << "" << qint64(0) << noEnd;
        QTest::newRow("short link, carriage return") << "https://youtu.be/dQw4w9WgXcQ%0D" << none << "" << qint64(0) << noEnd;
        QTest::newRow("short link, line separator")
            << "https://youtu.be/dQw4w9WgXcQ%E2%80%A8" << none << "" << qint64(0) << noEnd;
        QTest::newRow("v, encoded line feed")
            << "https://www.youtube.com/watch?v=dQw4w9WgXcQ%0A" << none << "" << qint64(0) << noEnd;
        QTest::newRow("v, carriage return and line feed")
            << "https://www.youtube.com/watch?v=dQw4w9WgXcQ%0D%0A" << none << "" << qint64(0) << noEnd;
        QTest::newRow("v, next line") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ%C2%85" << none << "" << qint64(0) << noEnd;
        QTest::newRow("v, paragraph separator")
            << "https://www.youtube.com/watch?v=dQw4w9WgXcQ%E2%80%A9" << none << "" << qint64(0) << noEnd;
        // A bad id discards the whole reference, even though start=5 is readable on its own.
        QTest::newRow("embed, line feed before the start")
            << "https://www.youtube.com/embed/dQw4w9WgXcQ%0A?start=5" << none << "" << qint64(0) << noEnd;
        QTest::newRow("shorts, line feed") << "https://www.youtube.com/shorts/dQw4w9WgXcQ%0A" << none << "" << qint64(0) << noEnd;
        QTest::newRow("line feed before the id") << "https://youtu.be/%0AdQw4w9WgXcQ" << none << "" << qint64(0) << noEnd;
        QTest::newRow("embed without id") << "https://www.youtube.com/embed" << none << "" << qint64(0) << noEnd;
        QTest::newRow("short link without id") << "https://youtu.be/" << none << "" << qint64(0) << noEnd;
        QTest::newRow("other first part") << "https://www.youtube.com/channel/dQw4w9WgXcQ" << none << "" << qint64(0) << noEnd;
        QTest::newRow("other host") << "https://vimeo.com/dQw4w9WgXcQ" << none << "" << qint64(0) << noEnd;
        // The host is compared as a whole; a check for how it begins would accept this one.
        QTest::newRow("look-alike host") << "https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ" << none << "" << qint64(0)
                                         << noEnd;
        QTest::newRow("http") << "http://youtu.be/dQw4w9WgXcQ" << none << "" << qint64(0) << noEnd;
        // Without the two slashes the rest is a path, so the address has the right scheme but an
        // empty host.
        QTest::newRow("no host") << "https:dQw4w9WgXcQ" << none << "" << qint64(0) << noEnd;
        QTest::newRow("malformed") << "https://you tu.be/dQw4w9WgXcQ" << none << "" << qint64(0) << noEnd;

        QTest::newRow("t=90") << "https://youtu.be/dQw4w9WgXcQ?t=90" << none << id << qint64(90) << noEnd;
        QTest::newRow("start=30") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ&start=30" << none << id << qint64(30) << noEnd;
        // The value must be digits throughout. Reading stops at neither 90 nor an error: the
        // reference is kept and the start falls back to 0.
        QTest::newRow("t=90s") << "https://youtu.be/dQw4w9WgXcQ?t=90s" << none << id << qint64(0) << noEnd;
        QTest::newRow("start=-5") << "https://youtu.be/dQw4w9WgXcQ?start=-5" << none << id << qint64(0) << noEnd;
        QTest::newRow("start=0") << "https://youtu.be/dQw4w9WgXcQ?start=0" << none << id << qint64(0) << noEnd;
        QTest::newRow("start without value") << "https://youtu.be/dQw4w9WgXcQ?start" << none << id << qint64(0) << noEnd;
        // The value decodes to a space and a 9. Qt's number conversion skips leading blanks and
        // would give 9, so the expected 0 requires a check of the characters themselves.
        QTest::newRow("start with a space") << "https://youtu.be/dQw4w9WgXcQ?t=%209" << none << id << qint64(0) << noEnd;
        // Twenty digits exceed the largest qint64, 9223372036854775807. The start becomes 0
        // instead of a wrapped or clamped number.
        QTest::newRow("start beyond 64 bits")
            << "https://youtu.be/dQw4w9WgXcQ?t=99999999999999999999" << none << id << qint64(0) << noEnd;
        // t and start are two names for one setting, and whichever stands first in the link is
        // used: 7 here, 90 in the next row.
        QTest::newRow("start before t") << "https://youtu.be/dQw4w9WgXcQ?start=7&t=90" << none << id << qint64(7) << noEnd;
        QTest::newRow("t before start") << "https://youtu.be/dQw4w9WgXcQ?t=90&start=7" << none << id << qint64(90) << noEnd;
        // The first item settles the start even when it cannot be read. "abc" gives 0, and start=7
        // is not tried as a replacement.
        QTest::newRow("unreadable first wins")
            << "https://youtu.be/dQw4w9WgXcQ?t=abc&start=7" << none << id << qint64(0) << noEnd;

        const QString at5 = QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=5");
        // The end is rounded up to whole seconds so that the scene is not cut short: 12.2 becomes
        // 13, while 12.0 in the next row stays 12.
        QTest::newRow("end 12.2 after 5") << at5 << OptionalSeconds(12.2) << id << qint64(5) << OptionalEnd(13);
        QTest::newRow("end 12 after 5") << at5 << OptionalSeconds(12.0) << id << qint64(5) << OptionalEnd(12);
        // An end has to lie after the start. Otherwise it alone is dropped, and the reference
        // stays valid with start 5 and no end.
        QTest::newRow("end equal to start") << at5 << OptionalSeconds(5.0) << id << qint64(5) << noEnd;
        QTest::newRow("end before start") << at5 << OptionalSeconds(3.0) << id << qint64(5) << noEnd;
        // Rounded up, 5.1 becomes 6, one second after the start; rounded down it would equal the
        // start and be lost.
        QTest::newRow("end 5.1 after 5") << at5 << OptionalSeconds(5.1) << id << qint64(5) << OptionalEnd(6);
        QTest::newRow("infinite end") << at5 << OptionalSeconds(endless) << id << qint64(5) << noEnd;
        QTest::newRow("NaN end") << at5 << OptionalSeconds(notANumber) << id << qint64(5) << noEnd;
        // 2^63 is one more than qint64 can hold, and converting such a double is undefined in C++.
        // The largest qint64 itself rounds to 2^63 as a double, so an upper bound has to exclude
        // that value.
        QTest::newRow("end at 2^63") << at5 << OptionalSeconds(9223372036854775808.0) << id << qint64(5) << noEnd;
        QTest::newRow("negative end, start 0")
            << "https://youtu.be/dQw4w9WgXcQ" << OptionalSeconds(-1.0) << id << qint64(0) << noEnd;
        // The shortest case that keeps an end: 0.2 rounds up to 1, which is after 0.
        QTest::newRow("end 0.2, start 0") << "https://youtu.be/dQw4w9WgXcQ" << OptionalSeconds(0.2) << id << qint64(0)
                                          << OptionalEnd(1);
    }

    void sceneReferences()
    {
        QFETCH(QString, link);
        QFETCH(OptionalSeconds, end);
        QFETCH(QString, id);
        QFETCH(qint64, start);
        QFETCH(OptionalEnd, expectedEnd);
        const auto reference = YouTubeExampleReference::from(QUrl(link), end);
        // An empty id in the table stands for a refused link. The start and end cells of such rows
        // are only fillers and are not compared.
        if (id.isEmpty()) {
            QVERIFY(!reference);
            return;
        }
        QVERIFY(reference);
        QCOMPARE(reference->videoID, id);
        QCOMPARE(reference->startSeconds, start);
        // Two optionals without a value compare equal, so this also proves that a dropped end is
        // absent and not 0.
        QCOMPARE(reference->endSeconds, expectedEnd);
    }

    void volumes_data()
    {
        QTest::addColumn<double>("volume");
        // The scene page takes whole percent from 0 to 100, the native player a fraction from 0 to
        // 1. One stored volume has to serve both.
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("native");
        // 0.125 is exact in binary, so the product is exactly 12.5 and tests the tie: rounding
        // half to even would give 12, not 13.
        QTest::newRow("0.125 rounds half up") << 0.125 << 13 << 0.125;
        QTest::newRow("0") << 0.0 << 0 << 0.0;
        QTest::newRow("1") << 1.0 << 100 << 1.0;
        QTest::newRow("0.5") << 0.5 << 50 << 0.5;
        // 0.4 percent rounds to silence on the page, while the native scale keeps the small value
        // unrounded.
        QTest::newRow("0.004") << 0.004 << 0 << 0.004;
        QTest::newRow("0.995") << 0.995 << 100 << 0.995;
        // Finite values outside the range are clamped to the nearer end, so 1.7 becomes full
        // volume and -1 becomes silence.
        QTest::newRow("1.7") << 1.7 << 100 << 1.0;
        QTest::newRow("-1") << -1.0 << 0 << 0.0;
        QTest::newRow("NaN") << notANumber << 100 << 1.0;
        QTest::newRow("endless") << endless << 100 << 1.0;
        // Unlike -1, negative infinity gives full volume. Values that are not finite must
        // therefore be sorted out before clamping, which would turn this one into 0.
        QTest::newRow("-endless") << -endless << 100 << 1.0;
    }

    void volumes()
    {
        QFETCH(double, volume);
        QFETCH(int, percent);
        QFETCH(double, native);
        QCOMPARE(WordVideoLinks::pagePercent(volume), percent);
        // QCOMPARE allows a tiny relative difference between doubles, but an expected 0.0 is met
        // only by an actual zero.
        QCOMPARE(WordVideoLinks::nativeVolume(volume), native);
    }

    void externalLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("mayOpen");
        QTest::newRow("https") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << true;
        // Plain http may be opened outside although it is refused for playing in the app.
        QTest::newRow("http") << "http://example.com/a.webm" << true;
        // A single slash starts a path, so the host is empty and the link is refused despite its
        // scheme.
        QTest::newRow("https without host") << "https:/a.mp4" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("smb") << "smb://server/share/a.mp4" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "steam://run/1" << false;
        QTest::newRow("data") << "data:text/html,hi" << false;
        QTest::newRow("relative") << "a.mp4" << false;
        QTest::newRow("malformed") << "https://exa mple.com/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void externalLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, mayOpen);
        QCOMPARE(WordVideoLinks::mayOpenExternally(QUrl(link)), mayOpen);
        // openExternally applies the rule itself, so a caller that skips mayOpenExternally still
        // gets false for a refused link.
        QCOMPARE(WordVideoLinks::openExternally(QUrl(link)), mayOpen);
        // The recorded list shows that a refused link does not reach the opener at all, and that
        // an accepted one reaches it once.
        QCOMPARE(opened.size(), mayOpen ? 1 : 0);
    }

    // The page is built from the reference's checked values only.
    void scenePage()
    {
        YouTubeExampleReference reference{QStringLiteral("dQw4w9WgXcQ"), 5, 13};
        // Parsing the parameters as JSON keeps the checks independent of key order and spacing.
        const QJsonObject parameters = QJsonDocument::fromJson(YouTubeExamplePage::playerParameters(reference)).object();
        // The default of -1 makes a missing key fail. With toInt's usual default of 0, a missing
        // autoplay would look like the expected 0.
        QCOMPARE(parameters.value(QStringLiteral("autoplay")).toInt(-1), 0);
        QCOMPARE(parameters.value(QStringLiteral("controls")).toInt(-1), 1);
        QCOMPARE(parameters.value(QStringLiteral("playsinline")).toInt(-1), 1);
        QCOMPARE(parameters.value(QStringLiteral("origin")).toString(), QStringLiteral("https://local.korvanel.app"));
        QCOMPARE(parameters.value(QStringLiteral("start")).toInt(-1), 5);
        QCOMPARE(parameters.value(QStringLiteral("end")).toInt(-1), 13);
        // With the six keys checked above, the count rules out any further parameter.
        QCOMPARE(parameters.size(), 6);
        // Without an end the key has to be left out entirely, not written as 0 or null.
        reference.endSeconds.reset();
        QVERIFY(
            !QJsonDocument::fromJson(YouTubeExamplePage::playerParameters(reference)).object().contains(QStringLiteral("end")));

        // This 13 is the volume in percent and has nothing to do with the end second 13 above.
        const QString page = YouTubeExamplePage::html(reference, 13);
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(page.contains(QStringLiteral("content=\"strict-origin-when-cross-origin\"")));
        QVERIFY(page.contains(QStringLiteral("var desiredVolume = 13;")));
        QVERIFY(page.contains(QStringLiteral("videoId: 'dQw4w9WgXcQ'")));
        QVERIFY(page.contains(QStringLiteral("playerVars: {")));
        QVERIFY(page.contains(QStringLiteral("<script src=\"https://www.youtube.com/iframe_api\"></script>")));
        // The element must precede the inline script that works on it. Searching for "<script>"
        // without attributes passes over the tag that loads the player interface.
        QVERIFY(page.indexOf(QStringLiteral("id=\"player\"")) < page.indexOf(QStringLiteral("<script>")));
        // The && guard makes the call do nothing while the page has not yet defined the function,
        // so the script can be run at any time.
        QCOMPARE(YouTubeExamplePage::volumeScript(0), QStringLiteral("window.setExampleVolume && window.setExampleVolume(0);"));
        // The same origin must appear in the player parameters and here, so a change to one has to
        // be made to both.
        QCOMPARE(YouTubeExamplePage::origin(), QUrl(QStringLiteral("https://local.korvanel.app")));
    }

    void sceneNavigation_data()
    {
        using YouTubeExamplePage::Navigation;
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("linkClicked");
        QTest::addColumn<bool>("mainFrame");
        // The enum travels as an int, which needs no metatype declaration of its own.
        QTest::addColumn<int>("navigation");
        // A data address is accepted only as the page's own load: main frame and no click. Further
        // down, the same scheme is refused in a frame and when clicked.
        QTest::newRow("own page") << "data:text/html;charset=UTF-8,%3Chtml%3E" << false << true << int(Navigation::accept);
        QTest::newRow("empty frame") << "about:blank" << false << false << int(Navigation::accept);
        QTest::newRow("embed frame") << "https://www.youtube.com/embed/dQw4w9WgXcQ?start=5" << false << false
                                     << int(Navigation::accept);
        QTest::newRow("click inside the embed")
            << "https://www.youtube.com/embed/aaaaaaaaaaa" << true << false << int(Navigation::accept);
        // The embed host is accepted only inside a frame; in the main frame it would replace the
        // example page.
        QTest::newRow("embed host in the main frame")
            << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << false << true << int(Navigation::refuse);
        QTest::newRow("embed host over http")
            << "http://www.youtube.com/embed/dQw4w9WgXcQ" << false << false << int(Navigation::refuse);
        QTest::newRow("script to another host") << "https://example.org/" << false << true << int(Navigation::refuse);
        QTest::newRow("frame to another host") << "https://ads.example.org/" << false << false << int(Navigation::refuse);
        // The page states this origin, but its content is supplied as data, so going to the
        // address itself is refused.
        QTest::newRow("page origin") << "https://local.korvanel.app/" << false << true << int(Navigation::refuse);
        // Differs from the refused main-frame row above only in the click: a script may not leave
        // the page, but a user's click hands the link to the outside opener.
        QTest::newRow("clicked link out") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << true << true
                                          << int(Navigation::openExternally);
        // Clicks count as a wish to leave only in the main frame, so content in a frame cannot
        // open links outside.
        QTest::newRow("clicked link out of a frame") << "https://example.org/" << true << false << int(Navigation::refuse);
        QTest::newRow("frame to a data page") << "data:text/html,x" << false << false << int(Navigation::refuse);
        // A click in the main frame is not enough; the address must also be a web link.
        QTest::newRow("clicked file link") << "file:///etc/passwd" << true << true << int(Navigation::refuse);
        QTest::newRow("clicked custom scheme") << "vscode://open" << true << false << int(Navigation::refuse);
        QTest::newRow("clicked data link") << "data:text/html,x" << true << true << int(Navigation::refuse);
    }

    void sceneNavigation()
    {
        QFETCH(QString, link);
        QFETCH(bool, linkClicked);
        QFETCH(bool, mainFrame);
        QFETCH(int, navigation);
        QCOMPARE(int(YouTubeExamplePage::navigation(QUrl(link), linkClicked, mainFrame)), navigation);
    }

    // What the view offers for a link, before any player is shown.
    void viewOffers_data()
    {
        QTest::addColumn<QString>("link");
        // The toggle needs something the view can play, a direct clip or a scene. The open button
        // only needs a link that may go outside, so it appears in more rows.
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<bool>("open");
        QTest::newRow("scene") << "https://youtu.be/dQw4w9WgXcQ" << true << true;
        QTest::newRow("direct clip") << "https://cdn.example.com/a.mp4" << true << true;
        QTest::newRow("service media") << "https://korvanel.app/api/media/abc" << true << true;
        QTest::newRow("http clip: only the link") << "http://cdn.example.com/a.mp4" << false << true;
        QTest::newRow("other page: only the link") << "https://example.com/video" << false << true;
        QTest::newRow("webm: only the link") << "https://cdn.example.com/a.webm" << false << true;
        QTest::newRow("file: nothing") << "file:///home/user/a.mp4" << false << false;
        QTest::newRow("custom scheme: nothing") << "steam://run/1" << false << false;
        QTest::newRow("malformed: nothing") << "https://exa mple.com/a.mp4" << false << false;
    }

    void viewOffers()
    {
        QFETCH(QString, link);
        QFETCH(bool, toggle);
        QFETCH(bool, open);
        // The view is local to the test and so is gone before cleanup destroys the store it was
        // given.
        WordVideoExample view(QUrl(link), std::nullopt, *store);
        // A child widget reports isVisible() as false until its window is shown, so without this
        // each row expecting a button would fail.
        view.show();
        QCOMPARE(view.toggleButton()->isVisible(), toggle);
        QCOMPARE(view.openButton()->isVisible(), open);
        QCOMPARE(view.toggleButton()->text(), QStringLiteral("Видео-пример"));
        QCOMPARE(view.openButton()->text(), QStringLiteral("Открыть видео"));
        // Showing the view is not enough to create a player, not even for links that can be
        // played.
        QVERIFY(!view.isShowingPlayer());
        QVERIFY(!view.nativePlayer() && !view.scenePlayer());
        if (open) {
            view.openButton()->click();
            // The click ends in the recording opener from init. Comparing the whole list checks
            // both the address and that it was opened once.
            QCOMPARE(opened, QList<QUrl>{QUrl(link)});
        }
    }

    void viewTitlesFollowTheLanguage()
    {
        WordVideoExample view(QUrl(QStringLiteral("https://youtu.be/dQw4w9WgXcQ")), std::nullopt, *store);
        // The view already exists with Russian texts, so the new language has to reach buttons
        // that were built earlier.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers to the given object at once and does not take ownership, so one event
        // on the stack can serve both buttons and the texts can be checked right afterwards.
        QCoreApplication::sendEvent(view.openButton(), &change);
        QCoreApplication::sendEvent(view.toggleButton(), &change);
        QCOMPARE(view.openButton()->text(), QStringLiteral("Open video"));
        QCOMPARE(view.toggleButton()->text(), QStringLiteral("Video example"));
    }

private:
    // Declared before the store so that, with members destroyed in reverse order, the directory
    // outlives the store even without cleanup.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
    QList<QUrl> opened;
};

// Supplies main with the application object that the widget tests need. The include after it
// brings in the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_MAIN(WordVideoLinksTest)
#include "tst_word_video_links.moc"
