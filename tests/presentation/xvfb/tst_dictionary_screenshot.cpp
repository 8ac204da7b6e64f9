// The dictionary module as the window's container builds it, on a real X
// server against the sample account: どの and saitei find grammar points and
// sectioned hits with frequency bars; an opened hit shows its entry with
// furigana and a pitch graph and the way back. The screen is kept as PNG
// files under the build folder ("dictionary-hits", "dictionary-screen"),
// and the test fails when a picture is blank.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "presentation/DictionarySearchResultsView.h"
#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/GrammarResultsView.h"
#include "presentation/LookupResultCard.h"
#include "presentation/MiningModuleView.h"
#include "presentation/PitchAccentGraph.h"
#include "presentation/SearchResultSectionsView.h"
#include "shell/ModuleContainerView.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "support/SampleAccount.h"
#include "support/ScreenPictures.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSystemAppearance.h"
#include "ui/SettingsSearchField.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace korvanel;
using namespace std::chrono_literals;

namespace {

// Replaces the whole text of the search field as an input method would, since kana such as どの have
// no key of their own to click. The events are processed before it returns, so work queued by the
// change has run when the caller advances the clock.
void type(MiningModuleView& screen, const QString& text)
{
    QLineEdit* edit = screen.searchField()->lineEdit();
    // A commit string replaces the selection. Without this line the second search would add to the
    // first and look for "どのsaitei".
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
    QCoreApplication::processEvents();
}

// Headwords of one section in row order, so a comparison checks the ranking as well as the
// members. The cast is unchecked: `kind` must be a section whose rows are DictionaryHitRow.
QStringList words(const SearchResultSectionsView& sections, SearchResultSectionKind kind)
{
    QStringList list;
    for (QWidget* row : sections.rows(kind))
        list.append(static_cast<DictionaryHitRow*>(row)->hit().jp);
    return list;
}

QStringList slugs(const GrammarResultsView& view)
{
    QStringList list;
    for (const GrammarResultRow* row : view.rows())
        list.append(row->point().slug);
    return list;
}

} // namespace

// One slot walks the whole path, because each step needs the state the one before left: both
// pictures come from the second search.
class DictionaryScreenshotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The pictures are grabbed from the screen, so another platform plugin would not do. A
        // failure here keeps QtTest from running the slot below.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // QImage::save makes no folders, so the folder has to exist first; mkpath also succeeds
        // when it already does.
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
    }

    void theDictionaryReachesTheScreen()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        // Theme and language are fixed before anything reads the settings, so the pictures do not
        // depend on the machine.
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        LocalizationStore localization(settings);
        StandInService service;
        FakeClock clock;
        SampleAccount::install(service, clock.now());
        ServiceEndpointTestSeam::pointAt(service);
        KeychainTokenStore tokenStore;
        tokenStore.save(SampleAccount::token());
        {
            // The inner block ends the model and the window while the service, clock, settings and
            // token store they work with still exist.
            KorvanelModel model(settings, clock, tokenStore);
            QWidget window;
            KorvanelSystemAppearance system;
            new KorvanelAppearanceModifier(&window, settings, system);
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto* container = new ModuleContainerView(model, settings);
            column->addWidget(container);
            window.resize(900, 1000);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The screen is read right after this call with no wait, so the container has to
            // switch modules within it.
            model.setSelectedModule(KorvanelModule::mining);
            auto* screen = qobject_cast<MiningModuleView*>(container->currentScreen());
            QVERIFY2(screen, "the dictionary module has no screen");

            // どの: grammar points and hits in sections with their bars.
            type(*screen, QStringLiteral("どの"));
            // Time passes for the model only when the test moves this clock. It is advanced after
            // typing, so the interval counts from the new text.
            clock.advance(350ms);
            // Taken once and used through the second search and after the way back, so the hit
            // list must keep this same view throughout.
            SearchResultSectionsView& sections = *screen->hitList()->sectionsView();
            // Only the exact section is waited for. The two below are compared at once and so must
            // be filled together with it, while the grammar points get a wait of their own.
            QTRY_COMPARE_WITH_TIMEOUT(words(sections, SearchResultSectionKind::exact), (QStringList{"どの", "殿"}), kNetworkWait);
            QCOMPARE(words(sections, SearchResultSectionKind::frequent), QStringList{"どのくらい"});
            QCOMPARE(words(sections, SearchResultSectionKind::other), QStringList{"どのように"});
            QTRY_COMPARE_WITH_TIMEOUT(slugs(*screen->grammarView()), (QStringList{"dono", "dono-kurai"}), kNetworkWait);

            // saitei: the same through its kana, and a grammar point by its romaji.
            type(*screen, QStringLiteral("saitei"));
            clock.advance(350ms);
            // The rows of the first search, どの and 殿, differ from these, so the wait cannot end on
            // old results.
            QTRY_COMPARE_WITH_TIMEOUT(words(sections, SearchResultSectionKind::exact), (QStringList{"最低", "裁定"}),
                                      kNetworkWait);
            QCOMPARE(words(sections, SearchResultSectionKind::frequent), (QStringList{"最低限"}));
            QCOMPARE(words(sections, SearchResultSectionKind::other), (QStringList{"最低気温"}));
            QTRY_COMPARE_WITH_TIMEOUT(slugs(*screen->grammarView()), QStringList{"saitei-demo"}, kNetworkWait);
            // These pointers stay in use until the entry is opened, so no new search may run in
            // between. Row 0 is the first exact hit, 最低.
            const QList<DictionaryHitRow*> rows = screen->hitList()->rows();
            QVERIFY(rows.at(0)->badge()->isVisible());

            const qreal scale = window.devicePixelRatio();
            const QColor background = window.palette().color(QPalette::Window);
            // Maps a widget's logical geometry to pixels of the grabbed picture. At a ratio of 2,
            // a 30x15 widget at (10, 20) becomes 60x30 at (20, 40); toAlignedRect rounds outwards,
            // so a fractional ratio cuts off no edge.
            const auto onScreen = [&](const QWidget* widget) {
                const QPoint origin = widget->mapTo(&window, QPoint(0, 0));
                return QRectF(QPointF(origin) * scale, QSizeF(widget->size()) * scale).toAlignedRect();
            };
            // The X server shows a frame a moment after the widgets changed:
            // grab until the picture holds what the screen shows now.
            QImage frame;
            // Each try replaces the shared `frame` before `shown` looks at it, so the checks
            // passed in must read `frame` and keep no copy. After a timeout the last picture is
            // still there to be saved.
            const auto grabbedWith = [&](const std::function<bool()>& shown) {
                return QTest::qWaitFor(
                    [&] {
                        frame = grabFromScreen(window);
                        return distinctColours(frame, 24) >= 24 && shown();
                    },
                    5000);
            };
            // The colour count alone could be met by the rest of the window, so the bars and the
            // headword must each leave ink in their own area.
            const auto hitsShown = [&] {
                return inkIn(frame, onScreen(rows.at(0)->badge()), background) > 20
                    && inkIn(frame, onScreen(rows.at(0)->headwordLabel()), background) > 100;
            };
            // The result is only checked after the picture is saved, so a failed run leaves its
            // picture to look at.
            bool wasPainted = grabbedWith(hitsShown);
            QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/dictionary-hits.png");
            QVERIFY2(frame.save(name), qPrintable(name));
            QVERIFY2(distinctColours(frame, 24) >= 24, "the hit list is blank");
            QVERIFY2(wasPainted, "no headword or frequency bars on the screen");

            // The entry of 最低: furigana, a pitch graph, the way back.
            QTest::mouseClick(rows.at(0), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!screen->lookupCards().isEmpty(), kNetworkWait);
            LookupResultCard* card = screen->lookupCards().first();
            QCOMPARE(card->hit().jp, QStringLiteral("最低"));
            QVERIFY(screen->backButton()->isVisible());
            // The card can be there before its graph, so the graph is waited for separately.
            QTRY_VERIFY_WITH_TIMEOUT(card->findChild<PitchAccentGraph*>(), kNetworkWait);
            QVERIFY(card->findChild<PitchAccentGraph*>()->isVisible());
            bool furigana = false;
            // One visible example is enough. The value holds the markup {word|reading}, so this
            // checks the text given to the widget; the ink check below covers the painting.
            for (const FuriganaText* text : card->findChildren<FuriganaText*>())
                furigana |= text->isVisible() && text->value().contains(QStringLiteral("{気温|きおん}"));
            QVERIFY2(furigana, "no furigana example");

            // A card can be taller than the screen it scrolls in, so only the part inside the
            // screen is counted.
            const QRect cardOnScreen = onScreen(card).intersected(onScreen(screen));
            // The hit list can leave ink in the card's area too, so the back button's area has to
            // be painted as well.
            const auto entryShown = [&] {
                return inkIn(frame, cardOnScreen, background) > 2000
                    && inkIn(frame, onScreen(screen->backButton()), background) > 50;
            };
            wasPainted = grabbedWith(entryShown);
            name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/dictionary-screen.png");
            QVERIFY2(frame.save(name), qPrintable(name));
            QVERIFY2(distinctColours(frame, 24) >= 24, "the screen is blank");
            QVERIFY2(wasPainted, "no entry or back button on the screen");

            // Back to the hits.
            QTest::mouseClick(screen->backButton(), Qt::LeftButton);
            // Compared without a wait and without advancing the clock: going back must show the
            // kept results, not search again.
            QCOMPARE(words(sections, SearchResultSectionKind::exact), (QStringList{"最低", "裁定"}));
            QVERIFY(screen->hitList()->isVisible());
        }
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
    }
};

QTEST_MAIN(DictionaryScreenshotTest)
#include "tst_dictionary_screenshot.moc"
