// Capture where no X server is reachable (Qt's offscreen platform here, a
// native Wayland session in use): the permission error, as Wayland gives.

#include "base/Clock.h"
#include "client/KorvanelError.h"
#include "mining/X11ScreenCapture.h"

#include "base/TaskOutcome.h"

#include <QGuiApplication>
#include <QTest>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

class CaptureWithoutXServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void needsTheScreenRecordingPermission()
    {
        QCOMPARE(QGuiApplication::platformName(), u"offscreen"_s);
        X11ScreenCapture capture(Clock::system());
        auto whole = watch(capture.captureImage(std::nullopt, true));
        QVERIFY(whole->finished);
        QVERIFY(whole->failedWith<KorvanelError>());
        QCOMPARE(whole->errorText(), u"Нужно разрешение системы: Запись экрана."_s);
        auto region = watch(capture.captureImage(ScreenCaptureRegion{1, QRectF(0, 0, 10, 10)}, false));
        QVERIFY(region->failedWith<KorvanelError>());
    }
};

QTEST_MAIN(CaptureWithoutXServerTest)
#include "tst_capture_without_x_server.moc"
