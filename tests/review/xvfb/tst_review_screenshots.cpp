// The review screen as it reaches the X server with the sample account:
// the question, the revealed answer with its saved context, and a grade the
// service answered 503 kept with its resend button, written as PNG files
// under the build folder ("review-question", "review-answer",
// "review-pending").

#include "review/keychain/ReviewScreenRig.h"
#include "support/ScreenPictures.h"

#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Takes one window through three states of the review screen and stores a picture of each. save()
// returns false, which fails the test, when the grab is null, has fewer than 40 distinct colours
// or cannot be written. The states build on one another: the first card is revealed and graded as
// known, which makes way for the card whose grade is refused, so the steps cannot be reordered.
// initTestCase has to make the folder first, since QImage::save creates none.
bool save(const QWidget& window, const QString& name)
{
    // Runs the event loop for 50 ms so that pending paints get out before the screen is read.
    QTest::qWait(50);
    const QImage image = grabFromScreen(window);
    if (image.isNull() || distinctColours(image, 40) < 40)
        return false;
    return image.save(QDir(QStringLiteral(KORVANEL_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png")));
}

} // namespace

class ReviewScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
        AudioClipPlayer::setAudioOutput(QStringLiteral("null"));
    }

    void questionAnswerAndPending()
    {
        ReviewScreenRig rig;
        rig.settings->set(QStringLiteral("themeMode"), QStringLiteral("light"));
        QWidget window;
        KorvanelSystemAppearance system;
        new KorvanelAppearanceModifier(&window, *rig.settings, system);
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* view = new ReviewModuleView(*rig.model, *rig.settings);
        column->addWidget(view);
        window.resize(900, 820);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->hasLoadedReviewQueue() && !rig.model->isLoadingModule(), kNetworkWait);
        QVERIFY(view->revealButton());
        QVERIFY(save(window, QStringLiteral("review-question")));

        view->revealButton()->click();
        QVERIFY(view->isAnswerRevealed());
        QVERIFY(save(window, QStringLiteral("review-answer")));

        // The next card's first grade is answered 503 by the sample account.
        view->knowButton()->click();
        // The queue's size is tested before firstCardID() is asked, and the wait ends once the
        // known card has made way for "travel-10".
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking() && rig.model->queueItems().size() > 0
                                     && rig.firstCardID() == QStringLiteral("travel-10"),
                                 kNetworkWait);
        view->revealButton()->click();
        view->dontKnowButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->pendingReviewRequest() && !rig.model->isWorking(), kNetworkWait);
        QVERIFY(view->errorLabel()->isVisible());
        QCOMPARE(view->errorButton()->text(), QStringLiteral("Повторить отправку оценки"));
        QVERIFY(save(window, QStringLiteral("review-pending")));
        // Deleted by hand while the system appearance still lives: at the end of the scope that
        // object goes before the window, and so before a view left inside it.
        view->setParent(nullptr);
        delete view;
    }
};

QTEST_MAIN(ReviewScreenshotsTest)
#include "tst_review_screenshots.moc"
