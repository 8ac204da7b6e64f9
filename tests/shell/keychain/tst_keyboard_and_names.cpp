// The window over the sample account by keyboard alone and as assistive
// technology reads it. Every key goes to the widget that holds the focus, as
// a real keyboard's would: a learner signs in, walks the dashboard, reviews,
// looks a word up, adds it to a deck from the sheet and changes a setting;
// after every step the focus is on a shown control that shows it (its ring,
// the field's surface, the sidebar's ring), never on a scroll area, a filler
// or the hot-key recorder's hidden part. The accessibility table walks the
// tree of every screen: each focusable element has a plain name and a role
// that fits it.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "lookup/AudioClip.h"
#include "model/KorvanelLocalization.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "presentation/DictionarySearchResultsView.h"
#include "presentation/LookupResultCard.h"
#include "presentation/MiningModuleView.h"
#include "review/ReviewModuleView.h"
#include "review/SavedSceneImage.h"
#include "shell/AppSettingsModuleView.h"
#include "shell/ContentView.h"
#include "shell/DashboardModuleView.h"
#include "shell/GlobalShortcutRecorder.h"
#include "shell/KorvanelMainWindow.h"
#include "shell/LoginView.h"
#include "shell/MainContentView.h"
#include "shell/ModuleContainerView.h"
#include "shell/SidebarView.h"
#include "ui/KorvanelAccentButton.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSheet.h"
#include "ui/SettingsPickerMenu.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScopeGuard>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

#define EXPECT_NO_FAULT(fault)                                                                                                   \
    do {                                                                                                                         \
        const QString found = (fault);                                                                                           \
        QVERIFY2(found.isEmpty(), qPrintable(found));                                                                            \
    } while (false)

namespace {

// Removes the token by the two attributes it is looked up with, and waits up to 30 seconds so that
// the removal is over before a model reads the store. A token left from an earlier run would start
// the window signed in, with no login view to type into.
void clearStoredToken()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("clear"), QStringLiteral("service"), QStringLiteral("local.korvanel.mac"),
                QStringLiteral("account"), QStringLiteral("api-token")});
    tool.waitForFinished(30000);
}

// Gives class, object name and label for failure messages. A null widget is allowed, because the
// focus widget is passed in unchecked and may be missing. A button is described by its text, other
// widgets by their accessible name.
QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    const QString text = qobject_cast<const QAbstractButton*>(widget) ? static_cast<const QAbstractButton*>(widget)->text()
                                                                      : widget->accessibleName();
    return QStringLiteral("%1 \"%2\" \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text);
}

// Markup a name or description must never hold.
bool holdsMarkup(const QString& text)
{
    // Finds an opening, closing or comment tag, a named entity or the start of a numeric one.
    // "<b>" and "&amp;" match; "a < b" does not, because a space follows the sign, nor does "R&D",
    // which has no semicolon.
    static const QRegularExpression markup(QStringLiteral("<[a-zA-Z/!]|&[a-z]+;|&#"));
    return markup.match(text).hasMatch();
}

// The window over the sample account, signed out, on the offscreen platform.
struct KeyboardRig {
    // The order matters: the stored token is cleared and the endpoint points at the filled service
    // before the model is built, since the model reads the token store on construction. The
    // client's reads are invalidated through a static call, as that state is shared by all rigs of
    // the process.
    KeyboardRig()
    {
        clearStoredToken();
        SampleAccount::install(service, clock.now());
        ServiceEndpointTestSeam::pointAt(service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")));
        localization = std::make_unique<LocalizationStore>(*settings);
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore);
        window = std::make_unique<KorvanelMainWindow>(*model, *settings);
        window->resize(1280, 900);
    }
    // The members would be destroyed in this order anyway, but only after this body. The resets
    // bring the window, and then the model it refers to, down before the connections are dropped
    // and the endpoint is put back, while the service is still there.
    ~KeyboardRig()
    {
        window.reset();
        model.reset();
        localization.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
    }

    // An active window is needed, not just a visible one: QApplication::focusWidget() is null
    // while no window of the application is active, and press() would then send nothing.
    bool show()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    ContentView* content() const { return window->contentView(); }
    // Finds the first T anywhere under the window, visible or not, and gives null while no such
    // screen has been built. Callers that need it on show check that themselves.
    template<typename T>
    T* screen() const
    {
        return window->findChild<T*>();
    }

    // Declaration order is lifetime order: the folder outlives the settings file kept in it, and
    // the clock, service and token store outlive the model that is given references to them.
    QTemporaryDir dir;
    FakeClock clock;
    StandInService service;
    KeychainTokenStore tokenStore;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LocalizationStore> localization;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<KorvanelMainWindow> window;
};

// The lookup card on screen (the screen keeps a hidden one for single words).
LookupResultCard* shownLookupCard(const KeyboardRig& rig)
{
    // Null when no card is visible, so callers can use the result directly as a wait condition.
    for (LookupResultCard* card : rig.window->findChildren<LookupResultCard*>()) {
        if (card->isVisible())
            return card;
    }
    return nullptr;
}

} // namespace

// The first test works by focus alone and sets m_rig for the helpers; the second addresses widgets
// directly, since it is about the tree and not the way to a control, and leaves m_rig null.
class KeyboardAndNamesTest : public QObject {
    Q_OBJECT

    KeyboardRig* m_rig = nullptr;

    // The target is looked up afresh for every key, so a key follows the focus wherever the last
    // one moved it. With no focus nothing is sent, and the next focusFault() reports the missing
    // focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, key, modifiers);
    }

    // Whether the focus is somewhere the learner sees it; the fault, else empty.
    QString focusFault() const
    {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return QStringLiteral("no widget has the focus");
        if (focused->window() != m_rig->window.get())
            return QStringLiteral("the focus is outside the window: ") + describe(focused);
        // A widget can count as visible and still be squeezed to a pixel or two; a side of 2 or
        // less is treated as hidden.
        if (!focused->isVisible() || focused->width() <= 2 || focused->height() <= 2)
            return QStringLiteral("the focus is on something invisible: ") + describe(focused);
        // The last condition catches a bare QWidget. Comparing meta-objects is needed there
        // because a qobject_cast to QWidget would succeed for every widget, real controls
        // included.
        if (qobject_cast<const QScrollArea*>(focused) || qobject_cast<const QStackedWidget*>(focused)
            || qobject_cast<const ModuleContainerView*>(focused) || qobject_cast<const GlobalShortcutRecorder*>(focused)
            || focused->metaObject() == &QWidget::staticMetaObject)
            return QStringLiteral("the focus is on a filler: ") + describe(focused);
        if (KorvanelFocusRing::shownFor(focused))
            return QString();
        // The sidebar paints its own ring, which KorvanelFocusRing does not know of, so it is
        // asked itself.
        if (const auto* sidebar = qobject_cast<const SidebarView*>(focused))
            return sidebar->showsFocusRing() ? QString() : QStringLiteral("the sidebar shows no focus");
        if (qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QListView*>(focused))
            return QString(); // the field's surface, the list's current row
        if (qobject_cast<const ReviewModuleView*>(focused) || qobject_cast<const MiningModuleView*>(focused))
            return QString(); // waiting on the screen for the card to come
        return QStringLiteral("no ring on ") + describe(focused);
    }

    // Tab (or Shift+Tab) until `found` holds for the focus widget, every stop
    // checked; the fault, else empty.
    template<typename Found>
    QString tabUntil(Found found, bool backwards = false, int limit = 80)
    {
        // The condition is tested before a key is pressed, so a focus already in place costs no
        // Tab. It is called for every stop on the way, which lets callers collect the stops in it.
        // The limit of 80 ends the walk when the target is not in the tab order, as the focus
        // chain is a ring and would go round for good.
        for (int step = 0; step < limit; ++step) {
            if (QWidget* focused = QApplication::focusWidget(); focused && found(focused))
                return QString();
            press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            if (QString fault = focusFault(); !fault.isEmpty())
                return fault;
        }
        return QStringLiteral("Tab never got there; the focus is on ") + describe(QApplication::focusWidget());
    }

    // A missing target is reported at once; otherwise the walk would use up its 80 steps and blame
    // the tab order.
    QString tabTo(const QWidget* target, bool backwards = false)
    {
        if (!target)
            return QStringLiteral("no such control");
        return tabUntil([target](const QWidget* w) { return w == target; }, backwards);
    }

    static bool isButtonLabelled(const QWidget* widget, const QString& text)
    {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        return button && button->text() == text;
    }

    // Two waits follow the Return key: first the login view has to give way to the main content,
    // then the first load has to finish, so later steps do not meet a model that is still working.
    void signInByKeyboard()
    {
        LoginView* login = m_rig->content()->loginView();
        QVERIFY(login);
        EXPECT_NO_FAULT(tabTo(login->tokenField()));
        QTest::keyClicks(QApplication::focusWidget(), SampleAccount::token());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->content()->mainContent() && !m_rig->content()->loginView(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->model->isWorking() && m_rig->model->statsToday(), kNetworkWait);
    }

    // Selects `module` with the arrows from wherever the sidebar's current row is.
    void selectInSidebar(KorvanelModule module)
    {
        auto* sidebar = m_rig->screen<SidebarView>();
        QVERIFY(sidebar);
        EXPECT_NO_FAULT(tabTo(sidebar));
        // The direction is worked out again before every key from the two row numbers: from row 1
        // to row 3 it presses Down twice, from row 3 to row 1 Up twice. Ten keys are the limit, so
        // a row that cannot be reached fails in the comparison below instead of looping.
        for (int step = 0; step < 10 && sidebar->currentRow() != sidebar->rowOf(module); ++step)
            press(sidebar->currentRow() < sidebar->rowOf(module) ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(m_rig->model->selectedModule(), module);
        EXPECT_NO_FAULT(focusFault()); // still on the sidebar, walking
        QCOMPARE(QApplication::focusWidget(), sidebar);
    }

private Q_SLOTS:
    void initTestCase() { AudioClipPlayer::setAudioOutput(QStringLiteral("null")); }

    void aLearnerWorksTheWindowByKeyboardAlone()
    {
        KeyboardRig rig;
        m_rig = &rig;
        // A failed check returns from the middle of the test, and the rig is a local object. The
        // guard clears the pointer on every way out, so it is not left pointing at a destroyed
        // rig.
        const auto forget = qScopeGuard([this] { m_rig = nullptr; });
        QVERIFY(rig.show());
        signInByKeyboard();

        // After the sign-in the dashboard's first control has the focus at once.
        auto* dashboard = rig.screen<DashboardModuleView>();
        QVERIFY(dashboard);
        QTRY_COMPARE(QApplication::focusWidget(), dashboard->metricCards().first());
        EXPECT_NO_FAULT(focusFault());
        QCOMPARE(dashboard->metricCards().first()->accessibleName().isEmpty(), false);

        // Every control of the dashboard, in order, then on to the review
        // through its "Сегодня" card.
        QList<QWidget*> stops;
        // Returning false inside the dashboard keeps the walk going, and the first stop outside
        // ends it. The card that has the focus at the start is recorded too, because the condition
        // runs before the first Tab.
        EXPECT_NO_FAULT(tabUntil([&](QWidget* w) {
            if (!dashboard->isAncestorOf(w))
                return true;
            if (!stops.contains(w))
                stops.append(w);
            return false;
        }));
        for (DashboardMetricCard* card : dashboard->metricCards())
            QVERIFY2(stops.contains(card), qPrintable(describe(card)));
        DashboardMetricCard* today = dashboard->metricCards().at(1);
        QCOMPARE(today->destination(), KorvanelModule::review);
        // The focus has just left the dashboard, so Tab goes on through the rest of the window and
        // comes round to the card again.
        EXPECT_NO_FAULT(tabTo(today));
        press(Qt::Key_Space);
        QCOMPARE(rig.model->selectedModule(), KorvanelModule::review);

        // The review: the card takes the keys once the queue is there.
        auto* review = rig.screen<ReviewModuleView>();
        QVERIFY(review);
        // Focus on the card is part of the wait, because the card appears only when the queue has
        // arrived and the keys below go to whatever holds the focus.
        QTRY_VERIFY_WITH_TIMEOUT(review->card() && QApplication::focusWidget() == review->card(), kNetworkWait);
        EXPECT_NO_FAULT(focusFault());
        press(Qt::Key_Space);
        QVERIFY(review->isAnswerRevealed());
        EXPECT_NO_FAULT(tabTo(review->knowButton()));
        // The name stands for the card's identity: a different name after the grade means the next
        // card is up, and the same name after the undo means the graded one is back. It is copied
        // because the card widget may be replaced.
        const QString graded = review->card()->accessibleName();
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(review->card() && review->card()->accessibleName() != graded && !rig.model->isWorking(),
                                 kNetworkWait);
        QTRY_COMPARE(QApplication::focusWidget(), review->card());
        QTRY_VERIFY_WITH_TIMEOUT(review->undoButton()->isVisible() && review->undoButton()->isEnabled(), kNetworkWait);
        EXPECT_NO_FAULT(tabTo(review->undoButton()));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(review->card() && review->card()->accessibleName() == graded && !rig.model->isWorking(),
                                 kNetworkWait);
        QTRY_COMPARE(QApplication::focusWidget(), review->card());
        // The answer has to open by Space once more, which shows that the card brought back by the
        // undo takes keys like a new one.
        press(Qt::Key_Space);
        QVERIFY(review->isAnswerRevealed());

        // The dictionary: from the sidebar, Tab reaches the search field.
        selectInSidebar(KorvanelModule::mining);
        auto* mining = rig.screen<MiningModuleView>();
        QVERIFY(mining);
        EXPECT_NO_FAULT(
            tabUntil([mining](const QWidget* w) { return qobject_cast<const QLineEdit*>(w) && mining->isAncestorOf(w); }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("saitei"));
        // The condition is a lambda that is called on every poll, and each call moves the fake
        // clock on by 400 ms. The pause after typing therefore runs out without real waiting, and
        // repeated polls leave time for the service's reply.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                rig.clock.advance(std::chrono::milliseconds(400)); // the search's pause after typing
                return !mining->findChildren<DictionaryHitRow*>().isEmpty()
                    && mining->findChild<DictionaryHitRow*>()->isVisible();
            }(),
            kNetworkWait);
        EXPECT_NO_FAULT(tabUntil([](const QWidget* w) { return qobject_cast<const DictionaryHitRow*>(w); }));
        // The word is kept as text, since the row itself may be gone by the time the results are
        // shown again.
        const QString opened = static_cast<DictionaryHitRow*>(QApplication::focusWidget())->hit().jp;
        press(Qt::Key_Return);
        // The opened word's card has the focus: its first control.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking() && shownLookupCard(rig), kNetworkWait);
        // The card is looked up again on every poll, so the check follows a card that is replaced
        // while the focus settles.
        QTRY_VERIFY2(shownLookupCard(rig)->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(describe(QApplication::focusWidget())));
        EXPECT_NO_FAULT(focusFault());

        // Its "В повторения" opens the sheet on the first deck that does not hold the word.
        const QString addText = KorvanelLocalization::text(QStringLiteral("В повторения"));
        EXPECT_NO_FAULT(tabUntil([&](const QWidget* w) { return isButtonLabelled(w, addText); }));
        // Remembered so that closing the sheet can be checked to give the focus back to this very
        // button.
        QWidget* opener = QApplication::focusWidget();
        press(Qt::Key_Space);
        AddVocabularyToDeckSheet* chooser = nullptr;
        // The assignment sits inside the condition because the wait evaluates it repeatedly: the
        // pointer stays null until the sheet exists, and isVisible() is asked only after it was
        // found.
        QTRY_VERIFY_WITH_TIMEOUT((chooser = rig.window->findChild<AddVocabularyToDeckSheet*>()) && chooser->isVisible(),
                                 kNetworkWait);
        QTRY_COMPARE(QApplication::focusWidget(), chooser->deckList());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        const QModelIndex start = chooser->deckList()->currentIndex();
        QVERIFY(start.isValid());
        QVERIFY(!start.data(DeckChoiceListModel::holdsWordRole).toBool());
        // Together with the check above, this proves that the chosen row is the first one without
        // the word. With row 2 chosen, rows 0 and 1 must both hold it; with row 0 there is nothing
        // before it to check.
        for (int row = 0; row < start.row(); ++row)
            QVERIFY(chooser->deckModel()->index(row).data(DeckChoiceListModel::holdsWordRole).toBool());
        const QString deckID = chooser->deckModel()->deck(start.row()).id;
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking() && rig.model->hasVocabulary(chooser->hit(), deckID), kNetworkWait);
        press(Qt::Key_Escape);
        // Closing may delete the sheet or merely hide it. The search comes first, so the old
        // pointer is read only while a sheet is still in the window.
        QTRY_VERIFY(!rig.window->findChild<AddVocabularyToDeckSheet*>() || !chooser->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        EXPECT_NO_FAULT(focusFault());

        // Back to the results: the row that opened the word has the focus again.
        const QString backText = KorvanelLocalization::text(QStringLiteral("Вернуться к результатам поиска"));
        // Walks backwards from the button that opened the sheet, so this part also checks the
        // stops in Shift+Tab order.
        EXPECT_NO_FAULT(tabUntil([&](const QWidget* w) { return isButtonLabelled(w, backText); }, true));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DictionaryHitRow*>(QApplication::focusWidget())
                                     && static_cast<DictionaryHitRow*>(QApplication::focusWidget())->hit().jp == opened,
                                 kNetworkWait);
        EXPECT_NO_FAULT(focusFault());

        // The settings: every stop shows, and Space flips a toggle.
        selectInSidebar(KorvanelModule::appSettings);
        auto* settingsScreen = rig.screen<AppSettingsModuleView>();
        QVERIFY(settingsScreen);
        CompactToggle* toggle = nullptr;
        QList<QWidget*> settingStops;
        // The walk starts on the sidebar, outside the settings, so being outside cannot end it
        // alone: more than one settings stop must have been seen first. The toggle is picked up on
        // the way by its source text, which does not change with the interface language.
        EXPECT_NO_FAULT(tabUntil([&](QWidget* w) {
            if (settingsScreen->isAncestorOf(w) && !settingStops.contains(w))
                settingStops.append(w);
            // A toggle the settings screen keeps as the learner sets it.
            if (auto* found = qobject_cast<CompactToggle*>(w);
                found && found->label().source == QStringLiteral("Проигрывать видео сразу после загрузки"))
                toggle = found;
            return settingStops.size() > 1 && !settingsScreen->isAncestorOf(w);
        }));
        // Guards the walk itself: a screen that let Tab out after two or three controls would
        // otherwise pass.
        QVERIFY2(settingStops.size() >= 8, qPrintable(QString::number(settingStops.size())));
        QVERIFY(toggle);
        EXPECT_NO_FAULT(tabTo(toggle));
        // The state is compared with what it was before, so the test holds whichever way the
        // toggle starts.
        const bool wasOn = toggle->isChecked();
        press(Qt::Key_Space);
        QCOMPARE(toggle->isChecked(), !wasOn);
    }

    // Every screen's accessibility tree: focusable elements are named in
    // plain text with a role that fits; the dashboard's pictures are named.
    void everyScreenNamesItsControls_data()
    {
        QTest::addColumn<QString>("screen");
        // Each name is both the row's tag and its data. Every row builds its own rig, so a failure
        // on one screen does not disturb the next.
        for (const char* screen :
             {"login", "dashboard", "review-question", "review-answer", "dictionary", "lookup", "deck-sheet", "settings"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }
    // Brings the window to the named screen, then walks its whole tree. The routes overlap:
    // "lookup" goes through "dictionary", and "deck-sheet" goes through both. The checks at the
    // end apply to single screens.
    void everyScreenNamesItsControls()
    {
        QFETCH(QString, screen);
        KeyboardRig rig;
        QVERIFY(rig.show());
        if (screen != QStringLiteral("login")) {
            LoginView* login = rig.content()->loginView();
            QTest::keyClicks(login->tokenField(), SampleAccount::token());
            QTest::keyClick(login->tokenField(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(rig.content()->mainContent() && !rig.content()->loginView(), kNetworkWait);
            QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking() && rig.model->statsToday(), kNetworkWait);
        }
        if (screen.startsWith(QStringLiteral("review"))) {
            rig.model->setSelectedModule(KorvanelModule::review);
            QTRY_VERIFY_WITH_TIMEOUT(rig.screen<ReviewModuleView>() && rig.screen<ReviewModuleView>()->card()
                                         && rig.screen<ReviewModuleView>()->card()->isVisible(),
                                     kNetworkWait);
            if (screen == QStringLiteral("review-answer"))
                QTest::keyClick(rig.screen<ReviewModuleView>()->card(), Qt::Key_Space);
        } else if (screen == QStringLiteral("dictionary") || screen == QStringLiteral("lookup")
                   || screen == QStringLiteral("deck-sheet")) {
            rig.model->setSelectedModule(KorvanelModule::mining);
            // The query goes in through the model instead of the search field, since typing is
            // covered by the keyboard test.
            rig.model->setManualQuery(QStringLiteral("どの"));
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    rig.clock.advance(std::chrono::milliseconds(400));
                    const auto* row = rig.window->findChild<DictionaryHitRow*>();
                    return row && row->isVisible();
                }(),
                kNetworkWait);
            if (screen != QStringLiteral("dictionary")) {
                QTest::keyClick(rig.window->findChild<DictionaryHitRow*>(), Qt::Key_Return);
                QTRY_VERIFY_WITH_TIMEOUT(shownLookupCard(rig) && !rig.model->isWorking(), kNetworkWait);
            }
            if (screen == QStringLiteral("deck-sheet")) {
                const QString addText = KorvanelLocalization::text(QStringLiteral("В повторения"));
                QAbstractButton* add = nullptr;
                // Hidden buttons with the same text are passed over, as clicking one would not be
                // something a learner can do.
                for (QAbstractButton* button : shownLookupCard(rig)->findChildren<QAbstractButton*>()) {
                    if (button->text() == addText && button->isVisible())
                        add = button;
                }
                QVERIFY(add);
                add->click();
                QTRY_VERIFY_WITH_TIMEOUT(rig.window->findChild<AddVocabularyToDeckSheet*>()
                                             && rig.window->findChild<AddVocabularyToDeckSheet*>()->isVisible(),
                                         kNetworkWait);
            }
        } else if (screen == QStringLiteral("settings")) {
            rig.model->setSelectedModule(KorvanelModule::appSettings);
            QTRY_VERIFY_WITH_TIMEOUT(rig.screen<AppSettingsModuleView>() && !rig.model->isWorking(), kNetworkWait);
        }
        // Gives posted events one turn, so the tree is read after the last changes have been
        // delivered.
        QTest::qWait(0);

        static const QList<QAccessible::Role> controlRoles{
            QAccessible::Button,   QAccessible::ButtonMenu, QAccessible::CheckBox, QAccessible::RadioButton,
            QAccessible::List,     QAccessible::ListItem,   QAccessible::Slider,   QAccessible::EditableText,
            QAccessible::ComboBox, QAccessible::Link,       QAccessible::Grouping, QAccessible::PageTab};
        QStringList faults;
        int focusable = 0;
        bool chartNamed = false;
        bool levelNamed = false;
        // Declared as a std::function because the lambda calls itself by name. An element that is
        // not shown ends its branch, so nothing below it is examined either.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
            if (!element || !element->isValid())
                return;
            const QAccessible::State state = element->state();
            auto* widget = qobject_cast<QWidget*>(element->object());
            // Elements without a widget of their own, such as the items of a list, have the
            // accessibility state alone to go by; for widgets, both answers must agree.
            const bool shown = !state.invisible && (!widget || widget->isVisible());
            if (!shown)
                return;
            const QString name = element->text(QAccessible::Name);
            const QString description = element->text(QAccessible::Description);
            const QString where = widget ? describe(widget) : QString::number(element->role());
            // Names, descriptions and values are checked on every shown element, not just on
            // controls, because static texts are read out as well.
            if (holdsMarkup(name) || holdsMarkup(description) || holdsMarkup(element->text(QAccessible::Value)))
                faults.append(QStringLiteral("markup in ") + where + QStringLiteral(": ") + name + QStringLiteral(" / ")
                              + description);
            // Counts what Tab can stop at. A widget that takes the focus by click alone, or an
            // element without a widget, needs neither a name nor a listed role here.
            if (state.focusable && widget && (widget->focusPolicy() & Qt::TabFocus)) {
                ++focusable;
                // Trimmed first, so a name made of spaces counts as missing.
                if (name.trimmed().isEmpty())
                    faults.append(QStringLiteral("no name: ") + where);
                if (!controlRoles.contains(element->role()))
                    faults.append(QStringLiteral("role %1: ").arg(element->role()) + where);
            }
            if (element->role() == QAccessible::Chart && !name.isEmpty())
                chartNamed = true;
            if (qobject_cast<DashboardLevelCapsule*>(widget) && !name.isEmpty())
                levelNamed = true;
            for (int i = 0; i < element->childCount(); ++i)
                walk(element->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(rig.window.get()));
        // Faults are gathered during the walk and reported together, one to a line, so a single
        // run shows all of them.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Without this an empty tree would pass, since no elements means no faults.
        QVERIFY(focusable >= 2);
        if (screen == QStringLiteral("review-answer")) {
            // The mined card's scene image reads as one picture with nothing inside.
            auto* picture = rig.window->findChild<SceneImageWebView*>();
            QVERIFY(picture && picture->isVisible());
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(picture);
            QCOMPARE(element->role(), QAccessible::Graphic);
            QCOMPARE(element->childCount(), 0);
        }
        if (screen == QStringLiteral("settings")) {
            // The hot-key button is labelled by its row's title; a picker's value is its choice.
            auto* settingsScreen = rig.screen<AppSettingsModuleView>();
            QStringList labels;
            for (const auto& [label, relation] :
                 QAccessible::queryAccessibleInterface(settingsScreen->hotKeyButton())->relations(QAccessible::Label))
                labels.append(label->text(QAccessible::Name));
            // Comparing whole lists demands exactly one label: a missing relation and a second one
            // both fail.
            QCOMPARE(labels, QStringList{QStringLiteral("Глобальное сочетание клавиш")});
            QAccessibleInterface* language = QAccessible::queryAccessibleInterface(settingsScreen->languageMenu());
            QCOMPARE(language->text(QAccessible::Name), QStringLiteral("Язык интерфейса"));
            QCOMPARE(language->text(QAccessible::Value), settingsScreen->languageMenu()->currentLabel());
            // The comparison above would also hold for two empty texts, so the value is checked to
            // say something.
            QVERIFY(!language->text(QAccessible::Value).isEmpty());
        }
        if (screen == QStringLiteral("dashboard")) {
            QVERIFY(chartNamed);
            QVERIFY(levelNamed);
            auto* sidebar = rig.screen<SidebarView>();
            QCOMPARE(QAccessible::queryAccessibleInterface(sidebar)->text(QAccessible::Name), QStringLiteral("Разделы"));
            const DashboardMetricCard* streak = rig.screen<DashboardModuleView>()->metricCards().first();
            // The cast is needed because queryAccessibleInterface takes a non-const object. The
            // expected text is built from the number on the card, so a shown "14" must be read as
            // "Серия: 14 дней" and the two cannot drift apart.
            QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<DashboardMetricCard*>(streak))->text(QAccessible::Name),
                     QStringLiteral("Серия: %1 дней").arg(streak->card()->valueLabel()->text()));
        }
    }
};

QTEST_MAIN(KeyboardAndNamesTest)
#include "tst_keyboard_and_names.moc"
