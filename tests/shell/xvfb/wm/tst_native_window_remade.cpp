// The main window under a window manager when the first widget drawn through
// OpenGL (a video picture, a scene image's web view) enters it: Qt destroys
// and makes again its native window, and the window must stay where the user
// put it, stay active, and give the keyboard focus back to the widget that
// had it, with the reason it had it (a click shows no focus ring, a Tab
// does), so that real keys reach that widget without a click. Before it, the
// window is composed in software and no OpenGL driver is loaded.

#include "XPress.h"
#include "base/SettingsStore.h"
#include "base/engines/WebViews.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "presentation/WordVideoProcess.h"
#include "presentation/mpv/MpvRenderWidget.h"
#include "presentation/mpv/SharedOpenGLContext.h"
#include "shell/ContentView.h"
#include "shell/KorvanelMainWindow.h"
#include "shell/LoginView.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "support/MappedLibraries.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace korvanel;

namespace {

// The reasons a widget got the keyboard focus with, in order.
class FocusReasons : public QObject {
public:
    explicit FocusReasons(QWidget* widget) { widget->installEventFilter(this); }
    QList<Qt::FocusReason> reasons;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            reasons.append(static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
};

// Moves a top-level window as the user would through the window manager:
// a configure request on the client window, which the manager carries out.
void moveLikeTheUser(QWidget& window, QPoint to)
{
    xcb_connection_t* c = test::xConnection();
    const uint32_t place[] = {uint32_t(to.x()), uint32_t(to.y())};
    xcb_configure_window(c, xcb_window_t(window.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(c);
}

constexpr xcb_keycode_t keyN = 57;

// The main window over a model of its own, with its settings in a folder of
// its own.
struct MainWindowRig {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    LocalizationStore localization{settings};
    FakeClock clock;
    KeychainTokenStore tokenStore;
    KorvanelModel model{settings, clock, tokenStore};
    KorvanelMainWindow window{model, settings};
};

} // namespace

class NativeWindowRemadeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Before anything drawn through OpenGL, the window is composed in
    // software: no shared context, no OpenGL driver (Mesa's GLX vendor
    // library) loaded.
    void theWindowShowsWithoutTheOpenGLDriver()
    {
        MainWindowRig rig;
        KorvanelMainWindow& window = rig.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::RasterSurface);
        QVERIFY(!SharedOpenGLContext::isSettled());
        QVERIFY(!test::isMapped(QStringLiteral("libGLX_mesa.so")));
    }

    void theWindowKeepsPlaceActivationAndFocus_data()
    {
        QTest::addColumn<bool>("webView");
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("video picture, focus by click") << false << Qt::MouseFocusReason;
        QTest::newRow("scene image, focus by Tab") << true << Qt::TabFocusReason;
    }
    void theWindowKeepsPlaceActivationAndFocus()
    {
        QFETCH(bool, webView);
        QFETCH(Qt::FocusReason, reason);

        MainWindowRig rig;
        KorvanelMainWindow& window = rig.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The manager has framed the window; the user puts it somewhere else.
        QTRY_VERIFY(window.windowHandle()->frameMargins().top() > 0);
        const QPoint userPlace = window.pos() + QPoint(97, 61);
        moveLikeTheUser(window, userPlace);
        QTRY_VERIFY((window.pos() - userPlace).manhattanLength() <= 2 * window.windowHandle()->frameMargins().top());
        const QPoint place = window.pos();
        const QSize size = window.size();

        LoginView* login = window.contentView()->loginView();
        QVERIFY(login);
        QLineEdit* field = login->tokenField();
        FocusReasons focusIn(field);
        field->clearFocus();
        field->setFocus(reason);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(focusIn.reasons, QList<Qt::FocusReason>{reason});
        focusIn.reasons.clear();

        const QSurface::SurfaceType composedBefore = window.windowHandle()->surfaceType();
        QWidget* entering = nullptr;
        if (webView) {
            const WebViews* web = WordVideoProcess::webViews();
            QVERIFY(web);
            entering = web->makeSceneImageView([](const QUrl&) { return std::optional<std::pair<QString, QUrl>>(); }, 8,
                                               window.contentView());
        } else {
            entering = new MpvRenderWidget(window.contentView());
        }
        entering->setGeometry(0, 0, 64, 48);
        entering->show();
        QTRY_VERIFY2(window.windowHandle()->surfaceType() != composedBefore,
                     "Qt did not make the window's native window again for OpenGL");

        // Everything drawn through OpenGL shares the one context made first.
        QVERIFY(SharedOpenGLContext::isSettled());
        QVERIFY(test::isMapped(QStringLiteral("libGLX_mesa.so")));
        if (auto* picture = qobject_cast<MpvRenderWidget*>(entering)) {
            QTRY_VERIFY(picture->context());
            QVERIFY(QOpenGLContext::areSharing(picture->context(), QOpenGLContext::globalShareContext()));
        }

        // Active for the window system (the manager gave it the input focus) and for Qt.
        QTRY_VERIFY(window.windowHandle()->isActive());
        QCOMPARE(QApplication::activeWindow(), &window);
        QTRY_COMPARE(window.pos(), place);
        QCOMPARE(window.size(), size);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(!focusIn.reasons.isEmpty());
        QCOMPARE(focusIn.reasons.last(), reason);

        // A real key reaches the field without a click.
        test::pressKeys({keyN});
        QTRY_COMPARE(field->text(), QStringLiteral("n"));
        delete entering;
    }
};

int main(int argc, char* argv[])
{
    WordVideoProcess::prepare();
    QApplication app(argc, argv);
    NativeWindowRemadeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_native_window_remade.moc"
