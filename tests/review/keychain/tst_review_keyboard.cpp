// The review screen by keyboard alone, over the sample account: every key
// goes to the widget that holds the focus, as a real keyboard's would. After
// each action (reveal, either grade, a failed grade and its resend, the
// undo, the word audio) the focus sits on something shown inside the screen,
// never on a button that went, and Space on the card reveals the next one.
// Space on a focused button presses that button, not the reveal.

#include "ReviewScreenRig.h"

#include "ui/KorvanelFocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>

using namespace korvanel;
using namespace korvanel::testing;

#define EXPECT_NO_FAULT(fault)                                                                                                   \
    do {                                                                                                                         \
        const QString found = (fault);                                                                                           \
        QVERIFY2(found.isEmpty(), qPrintable(found));                                                                            \
    } while (false)

namespace {

const QString firstCard = QStringLiteral("food-11");
const QString failingCard = QStringLiteral("travel-10");

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

} // namespace

class ReviewKeyboardTest : public QObject {
    Q_OBJECT

    ReviewScreenRig* m_rig = nullptr;

    ReviewModuleView& view() const { return *m_rig->view; }

    // The focus is on a shown control of the screen (or the screen itself),
    // never the scroll area or something outside.
    static QString focusFault(const ReviewModuleView& view)
    {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return QStringLiteral("no widget has the focus");
        if (focused != &view && !view.isAncestorOf(focused))
            return QStringLiteral("the focus left the screen for ") + describe(focused);
        if (!focused->isVisible())
            return QStringLiteral("the focus is on a hidden ") + describe(focused);
        if (qobject_cast<const QScrollArea*>(focused))
            return QStringLiteral("the focus is on the scroll area");
        return QString();
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, key, modifiers);
    }

    // Tab (or Shift+Tab) until `target` has the focus, each stop a shown
    // control of the screen with its ring; the fault, else empty.
    QString tabTo(const QWidget* target, bool backwards = false) const
    {
        if (!target)
            return QStringLiteral("no such control");
        for (int step = 0; step < 12 && QApplication::focusWidget() != target; ++step) {
            press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            if (QString fault = focusFault(view()); !fault.isEmpty())
                return fault;
            if (!KorvanelFocusRing::shownFor(QApplication::focusWidget()))
                return QStringLiteral("no ring on ") + describe(QApplication::focusWidget());
        }
        return QApplication::focusWidget() == target ? QString() : QStringLiteral("Tab never reached ") + describe(target);
    }

    QString focusOnCard() const
    {
        if (QString fault = focusFault(view()); !fault.isEmpty())
            return fault;
        return QApplication::focusWidget() == view().card()
            ? QString()
            : QStringLiteral("the focus is on ") + describe(QApplication::focusWidget());
    }

    void waitForCard(const QString& id)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->firstCardID(), id, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->model->isWorking() && !m_rig->model->isLoadingModule(), kNetworkWait);
    }

private Q_SLOTS:
    void initTestCase() { AudioClipPlayer::setAudioOutput(QStringLiteral("null")); }

    void aSessionByKeyboardAlone()
    {
        ReviewScreenRig rig;
        m_rig = &rig;
        QVERIFY(rig.showLoaded());
        QCOMPARE(rig.firstCardID(), firstCard);
        // The screen came up with nothing focused: its card takes the keys, with its ring.
        EXPECT_NO_FAULT(focusOnCard());
        QVERIFY(KorvanelFocusRing::shownFor(view().card()));

        // Space on the card reveals; the reveal button goes and the card keeps the focus.
        press(Qt::Key_Space);
        QVERIFY(view().isAnswerRevealed());
        EXPECT_NO_FAULT(focusOnCard());
        press(Qt::Key_Space); // once revealed, Space on the card does nothing
        QVERIFY(view().isAnswerRevealed());
        QVERIFY(rig.requestsTo("/api/v1/review").isEmpty());

        // The grades come first after the card, then the word audio.
        EXPECT_NO_FAULT(tabTo(view().dontKnowButton()));
        EXPECT_NO_FAULT(tabTo(view().knowButton()));
        press(Qt::Key_Space);
        waitForCard(failingCard);
        QCOMPARE(rig.requestsTo("/api/v1/review").size(), 1);
        QVERIFY(!view().isAnswerRevealed());
        EXPECT_NO_FAULT(focusOnCard());
        QVERIFY(KorvanelFocusRing::shownFor(view().card()));

        // The sample account answers this card's first grade with 503: the
        // answer stays, the grades are disabled, and the focus with the card.
        press(Qt::Key_Space);
        QVERIFY(view().isAnswerRevealed());
        EXPECT_NO_FAULT(tabTo(view().dontKnowButton()));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->reviewError().has_value() && !rig.model->isWorking(), kNetworkWait);
        QVERIFY(!view().dontKnowButton()->isEnabled());
        EXPECT_NO_FAULT(focusOnCard());
        // The resend sits above the card.
        rig.clock.advance(std::chrono::seconds(30));
        EXPECT_NO_FAULT(tabTo(view().errorButton(), true));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->pendingReviewRequest() && !rig.model->reviewError(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.firstCardID() != failingCard && !rig.model->isWorking(), kNetworkWait);
        EXPECT_NO_FAULT(focusOnCard());

        // The undo goes with its own press; the card it brings back takes the
        // focus and Space reveals it at once.
        QTRY_VERIFY_WITH_TIMEOUT(view().undoButton()->isVisible() && view().undoButton()->isEnabled(), kNetworkWait);
        EXPECT_NO_FAULT(tabTo(view().undoButton()));
        press(Qt::Key_Space);
        waitForCard(failingCard);
        QTRY_VERIFY_WITH_TIMEOUT(!view().undoButton()->isVisibleTo(&view()) || view().undoButton()->isEnabled(), kNetworkWait);
        EXPECT_NO_FAULT(focusOnCard());
        press(Qt::Key_Space);
        QVERIFY(view().isAnswerRevealed());

        // And grade again.
        EXPECT_NO_FAULT(tabTo(view().knowButton()));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(rig.firstCardID() != failingCard && !rig.model->isWorking(), kNetworkWait);
        EXPECT_NO_FAULT(focusOnCard());
        press(Qt::Key_Space);
        QVERIFY(view().isAnswerRevealed());
        m_rig = nullptr;
    }

    // Space on a focused button presses it: the reveal button reveals, the
    // word audio plays and reveals nothing; the focus then goes on working.
    void spaceOnAFocusedButtonPressesIt()
    {
        ReviewScreenRig rig;
        m_rig = &rig;
        QVERIFY(rig.showLoaded());
        QVERIFY(view().audioButton());
        QCOMPARE(view().audioButton()->accessibleName(), QStringLiteral("Прослушать произношение"));
        EXPECT_NO_FAULT(tabTo(view().audioButton()));
        const qsizetype audioRequests = rig.requestsTo("/api/v1/audio").size();
        press(Qt::Key_Space);
        QVERIFY(!view().isAnswerRevealed());
        QTRY_VERIFY_WITH_TIMEOUT(rig.requestsTo("/api/v1/audio").size() > audioRequests, kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QCOMPARE(QApplication::focusWidget(), view().audioButton());

        EXPECT_NO_FAULT(tabTo(view().revealButton(), true));
        press(Qt::Key_Space);
        QVERIFY(view().isAnswerRevealed());
        EXPECT_NO_FAULT(focusOnCard()); // not on the reveal button, which is gone
        m_rig = nullptr;
    }

    // A click leaves no ring behind, but the keys work just the same.
    void afterAClickTheKeysStillWork()
    {
        ReviewScreenRig rig;
        m_rig = &rig;
        QVERIFY(rig.showLoaded());
        press(Qt::Key_Space);
        QTest::mouseClick(view().knowButton(), Qt::LeftButton);
        waitForCard(failingCard);
        EXPECT_NO_FAULT(focusOnCard());
        QVERIFY(!KorvanelFocusRing::shownFor(view().card()));
        press(Qt::Key_Space);
        QVERIFY(view().isAnswerRevealed());
        m_rig = nullptr;
    }
};

QTEST_MAIN(ReviewKeyboardTest)
#include "tst_review_keyboard.moc"
