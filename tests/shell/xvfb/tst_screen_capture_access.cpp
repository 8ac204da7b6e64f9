// The screen-capture check on a real X server: a grab of the root window
// gives an image, so capture counts as possible.

#include "core/ScreenCaptureAccess.h"

#include <QGuiApplication>
#include <QTest>

using namespace korvanel;

class ScreenCaptureAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRootWindowGrabCounts()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(ScreenCaptureAccess::preflight());
        ScreenCaptureAccess::setPreflightSource([] { return false; });
        QVERIFY(!ScreenCaptureAccess::preflight());
        ScreenCaptureAccess::setPreflightSource({});
        QVERIFY(ScreenCaptureAccess::preflight());
    }
};

QTEST_MAIN(ScreenCaptureAccessTest)
#include "tst_screen_capture_access.moc"
