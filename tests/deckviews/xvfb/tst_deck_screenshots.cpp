// The decks module with covered decks and a deck's detail with its tiles,
// as they reach the X server, kept as PNG files under the build folder
// ("decks-module.png", "deck-detail.png"). A frame without enough distinct
// colours counts as blank and fails.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "deckviews/DeckCoverStore.h"
#include "deckviews/DeckDetailView.h"
#include "deckviews/DecksModuleView.h"
#include "model/KorvanelLocalization.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ScreenPictures.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace korvanel;

namespace {

// A cover painted with a gradient and a circle, written into the covers folder.
QString writeCover(const QString& folder, const QString& name, QColor from, QColor to)
{
    // RGB32 pixels start uninitialised, so the gradient fill over the whole rectangle has to come
    // before the circle.
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 360);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    // Alpha 180 of 255 is about 71 percent white, so the gradient still shows through the circle.
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(240, 180), 90, 90);
    painter.end();
    image.save(QDir(folder).filePath(name), "PNG");
    // The bare name goes back, not the path, because the settings map pairs a deck's id with a
    // file name inside the covers folder.
    return name;
}

} // namespace

class DeckScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the other slots, so the folder exists when frames are saved. mkpath
    // also succeeds on a folder left by an earlier run.
    void initTestCase() { QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR))); }

    void screens()
    {
        QTemporaryDir dir;
        // Qt's standard data location on Linux follows this variable, so it is set before the
        // cover folder is asked for.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(&settings);
        const QString covers = DeckCoverStore::coverDirectory();
        QVERIFY(QDir().mkpath(covers));
        // Each writeCover call runs while the map is being built, so both files are written before
        // the setting names them.
        settings.set(QStringLiteral("deckCoverFileNames"),
                     QVariantMap{{QStringLiteral("food"),
                                  writeCover(covers, QStringLiteral("food.png"), QColor(255, 149, 0), QColor(255, 45, 85))},
                                 {QStringLiteral("travel"),
                                  writeCover(covers, QStringLiteral("travel.png"), QColor(0, 122, 255), QColor(52, 199, 89))}});
        StandInService service;
        FakeClock clock;
        SampleAccount::install(service, clock.now());
        ServiceEndpointTestSeam::pointAt(service);
        KorvanelAPIClient::invalidateReads();
        KeychainTokenStore tokenStore;
        tokenStore.save(SampleAccount::token());
        {
            // The inner block destroys the window, with the screen inside it, and then the model
            // before the endpoint and the localization are reset below.
            KorvanelModel model(settings, clock, tokenStore);
            QWidget window;
            KorvanelSystemAppearance system;
            new KorvanelAppearanceModifier(&window, settings, system);
            window.setAutoFillBackground(true);
            window.resize(1100, 820);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The load is not awaited here. The QTRY check below spins the event loop, which lets
            // the replies arrive, until the model has decks.
            QCoro::Task<void> decks = model.loadDecks();
            QTRY_VERIFY_WITH_TIMEOUT(!model.decks().isEmpty(), kNetworkWait);
            auto* screen = new DecksModuleView(model, settings);
            layout->addWidget(screen);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Two is the number of entries in the cover map above. Without this wait the frame
            // could be taken before the covers are in.
            QTRY_VERIFY_WITH_TIMEOUT(screen->coverStore().images().size() == 2, kNetworkWait);

            // The frame is taken once it is painted, and, where a part is
            // named, once that part itself shows more than a plain fill (the
            // tiles, not the loading state the sheet had a frame before).
            const auto shoot = [&](const QString& file, const QWidget* part = nullptr) {
                // Kept outside the check so that the last grab is still there to save after the
                // wait ends.
                QImage frame;
                const auto painted = [&] {
                    frame = grabFromScreen(window);
                    // A count of 23 means try again, 24 is enough.
                    if (distinctColours(frame, 24) < 24)
                        return false;
                    if (!part)
                        return true;
                    const QRect area(part->mapTo(&window, QPoint(0, 0)), part->size());
                    return distinctColours(frame.copy(area), 24) >= 24;
                };
                // The result is held back until the frame is saved, so a blank frame also leaves
                // its PNG to look at. A QVERIFY2 in this lambda returns from the lambda only: the
                // test is marked failed, but screens() carries on.
                const bool wasPainted = QTest::qWaitFor(painted, 5000);
                const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/") + file;
                QVERIFY2(frame.save(name), qPrintable(name));
                QVERIFY2(wasPainted, "the frame is blank");
            };
            shoot(QStringLiteral("decks-module.png"));

            screen->openButton(QStringLiteral("n5-basics"))->click();
            QTRY_VERIFY(screen->detailSheet());
            QTRY_COMPARE_WITH_TIMEOUT(screen->detailSheet()->content(), DeckDetailView::Content::grid, kNetworkWait);
            // The saved picture is still the whole window. The grid only narrows the second colour
            // count.
            shoot(QStringLiteral("deck-detail.png"), screen->detailSheet()->grid());
            screen->detailSheet()->dismiss();
        }
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        // The store is a local of this slot, so the pointer is withdrawn before it is destroyed.
        KorvanelLocalization::setSettingsStore(nullptr);
    }
};

QTEST_MAIN(DeckScreenshotsTest)
#include "tst_deck_screenshots.moc"
