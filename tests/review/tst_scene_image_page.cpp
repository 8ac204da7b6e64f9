// The scene image's page and its media test: the page is an exact text,
// with "&" and '"' escaped in the address and the alternative text escaped
// too; only https addresses on the service's host and port under
// "/api/media/" count as the service's media.

#include "review/SavedSceneImage.h"

#include <QTest>

using namespace korvanel;

// Feeds addresses and texts to the static functions of SceneImagePage and compares what comes back
// with literals, so no widget or network takes part. serviceMedia runs once per row of
// serviceMedia_data, while the other two tests carry their own input. thePageIsExact also hands
// serviceOrigin's result on to html, so it covers the two working together.
class SceneImagePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serviceMedia_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("media");
        QTest::newRow("media") << "https://korvanel.example/api/media/abc.jpg" << true;
        QTest::newRow("outside the media path") << "https://korvanel.example/images/abc.jpg" << false;
        QTest::newRow("path in capitals") << "https://korvanel.example/API/media/abc.jpg" << false;
        QTest::newRow("other host") << "https://other.example/api/media/abc.jpg" << false;
        QTest::newRow("sub-domain") << "https://cdn.korvanel.example/api/media/abc.jpg" << false;
        QTest::newRow("other port") << "https://korvanel.example:8443/api/media/abc.jpg" << false;
        QTest::newRow("http") << "http://korvanel.example/api/media/abc.jpg" << false;
        // The path starts with "/api/media" but no slash follows, so a prefix test without the
        // closing slash would let it through.
        QTest::newRow("prefix alone") << "https://korvanel.example/api/mediafile.jpg" << false;
    }
    void serviceMedia()
    {
        QFETCH(QString, url);
        QFETCH(bool, media);
        QCOMPARE(SceneImagePage::isServiceMedia(QUrl(url), QUrl(QStringLiteral("https://korvanel.example"))), media);
    }

    void thePageIsExact()
    {
        const QUrl url(QStringLiteral("https://korvanel.example/api/media/a.jpg?x=1&y=2"));
        // The origin is made from an address with a closing slash, yet the policy in the page must
        // hold it without one.
        const QString page =
            SceneImagePage::html(url, SceneImagePage::serviceOrigin(QUrl(QStringLiteral("https://korvanel.example/"))),
                                 QStringLiteral("Не \"удалось\" <b>&"));
        // The "&" has to be escaped before the other signs: done last, it would turn "&quot;" into
        // "&amp;quot;".
        const QString expected = QStringLiteral(
            "<!doctype html><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src https://korvanel.example; "
            "style-src 'unsafe-inline'\">\n"
            "<style>html,body{margin:0;width:100%;height:100%;background:transparent}"
            "body{display:flex;align-items:center;justify-content:center}"
            "img{max-width:100%;max-height:100%;object-fit:contain;color:#888;font:14px system-ui}</style>\n"
            "<img src=\"https://korvanel.example/api/media/a.jpg?x=1&amp;y=2\" "
            "alt=\"Не &quot;удалось&quot; &lt;b&gt;&amp;\">");
        QCOMPARE(page, expected);
    }

    void theOriginKeepsItsPort()
    {
        // 4433 is not the https default, 443, so an origin without it would name another server.
        QCOMPARE(SceneImagePage::serviceOrigin(QUrl(QStringLiteral("https://127.0.0.1:4433"))),
                 QStringLiteral("https://127.0.0.1:4433"));
    }
};

QTEST_GUILESS_MAIN(SceneImagePageTest)
#include "tst_scene_image_page.moc"
