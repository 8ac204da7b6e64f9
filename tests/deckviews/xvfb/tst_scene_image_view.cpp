// The saved scene image's web view in the real web engine on Xvfb: the page
// of a service media address loads once (the same address again loads
// nothing, "Обновить" makes a new view that loads it again), every other
// navigation is refused, and an image the engine cannot fetch leaves the
// grey alternative text drawn in the view.

#include "review/SavedSceneImage.h"
#include "support/ServiceEndpointTestSeam.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace korvanel;

namespace {

constexpr int pageWait = 60000;

// Whether the picture holds more than one colour.
bool isDrawn(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

class SceneImageViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A closed port: the engine's fetch of the image fails at once.
        ServiceEndpointTestSeam::redirectOnly(QUrl(QStringLiteral("https://127.0.0.1:9")));
    }
    void cleanupTestCase() { ServiceEndpointTestSeam::reset(); }

    void thePageLoadsOnceAndRefusesEverythingElse()
    {
        QWidget window;
        window.resize(480, 320);
        window.setStyleSheet(QStringLiteral("background: white"));
        const QUrl url(QStringLiteral("https://127.0.0.1:9/api/media/missing.jpg?a=1&b=2"));
        auto* image = new SavedSceneImage(url, &window);
        image->setGeometry(0, 0, 480, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* view = qobject_cast<SceneImageWebView*>(image->imageView());
        QVERIFY(view);
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(pageWait) || !loaded.isEmpty());
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(view->identifier(), url.toString(QUrl::FullyEncoded));
        QCOMPARE(view->contextMenuPolicy(), Qt::NoContextMenu);

        // The same address loads nothing more.
        view->showImage(url);
        QCOMPARE(view->pageLoads(), 1);
        // A navigation of any kind is refused; the page stays.
        const int refused = view->scenePage()->refusedNavigations();
        view->page()->load(QUrl(QStringLiteral("https://example.org/")));
        QTRY_VERIFY_WITH_TIMEOUT(view->scenePage()->refusedNavigations() > refused, pageWait);
        QVERIFY(view->page()->url().host() != QLatin1String("example.org"));

        // The alternative text is drawn where the image could not be loaded.
        QTRY_VERIFY_WITH_TIMEOUT(isDrawn(view->grab().toImage()), pageWait);

        // "Обновить": a new view, which loads the page for itself.
        image->reload();
        auto* fresh = qobject_cast<SceneImageWebView*>(image->imageView());
        QVERIFY(fresh && fresh != view);
        QCOMPARE(fresh->pageLoads(), 1);
    }
};

QTEST_MAIN(SceneImageViewTest)
#include "tst_scene_image_view.moc"
