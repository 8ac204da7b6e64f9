// The review settings' deck and level menus over a temporary settings
// store: check marks derived from the stored text after every click, the
// "all" entries that always reset, the summaries, deck titles by path, and
// the deck row that exists only with decks.

#include "ReviewScreenRig.h"

#include "model/ReviewSelections.h"
#include "review/ReviewSettingsView.h"
#include "ui/SettingsSelectLabel.h"

#include <QAction>
#include <QMenu>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

QAction* entry(ReviewSelectionButton* button, const QString& title)
{
    for (QAction* action : button->menu()->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

QStringList checked(ReviewSelectionButton* button)
{
    QStringList titles;
    for (QAction* action : button->menu()->actions()) {
        if (action->isChecked())
            titles.append(action->text());
    }
    return titles;
}

const QByteArray twoDecks =
    "{\"decks\":[{\"id\":\"b\",\"name\":\"Words\",\"path\":\"Japanese::Words\"},{\"id\":\"a\",\"name\":\"Kanji\"}]}";

} // namespace

class ReviewSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void levels()
    {
        ReviewScreenRig rig;
        ReviewSettingsView view(*rig.model, *rig.settings);
        ReviewSelectionButton* levels = view.levelButton();
        QCOMPARE(levels->text(), QStringLiteral("Все уровни"));
        QCOMPARE(checked(levels), QStringList{QStringLiteral("Все уровни")});

        entry(levels, QStringLiteral("N1"))->trigger();
        entry(levels, QStringLiteral("N3"))->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewLevelFilter")), QStringLiteral("N3,N1"));
        QCOMPARE(levels->text(), QStringLiteral("N3, N1")); // N5 to N1 order, not the order of ticking
        QCOMPARE(checked(levels), (QStringList{QStringLiteral("N3"), QStringLiteral("N1")}));

        // "Все уровни" resets, also when it is already on.
        entry(levels, QStringLiteral("Все уровни"))->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewLevelFilter")), QStringLiteral("all"));
        entry(levels, QStringLiteral("Все уровни"))->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewLevelFilter")), QStringLiteral("all"));
        QCOMPARE(checked(levels), QStringList{QStringLiteral("Все уровни")});

        // Ticking all five gives "all"; so does unticking the last one.
        for (const QString& level : ReviewLevelSelection::levels())
            entry(levels, level)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewLevelFilter")), QStringLiteral("all"));
        entry(levels, QStringLiteral("N2"))->trigger();
        entry(levels, QStringLiteral("N2"))->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewLevelFilter")), QStringLiteral("all"));
        QCOMPARE(checked(levels), QStringList{QStringLiteral("Все уровни")});

        // A change from elsewhere shows at once.
        rig.settings->set(QStringLiteral("reviewLevelFilter"), QStringLiteral("N5"));
        QCOMPARE(levels->text(), QStringLiteral("N5"));
        QCOMPARE(levels->selectLabel()->text(), QStringLiteral("N5"));
    }

    void decks()
    {
        ReviewScreenRig rig;
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("[\"gone\",\"lost\"]"));
        ReviewSettingsView view(*rig.model, *rig.settings);
        // No decks yet: no deck row, the level row comes first.
        QVERIFY(!view.deckRow()->isVisibleTo(&view));

        rig.service->route("GET", "/api/v1/vocab/decks", StandInResponse::json(twoDecks));
        auto load = rig.model->loadDecks();
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->decks().size(), 2, kNetworkWait);
        QVERIFY(view.deckRow()->isVisibleTo(&view));
        ReviewSelectionButton* decks = view.deckButton();
        const QList<QAction*> actions = decks->menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Japanese::Words")); // the path, in the model's order
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Kanji"));
        // The loaded list normalised the stored ids that name no deck.
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QString());
        QCOMPARE(decks->text(), QStringLiteral("Все колоды"));
        QCOMPARE(checked(decks), QStringList{QStringLiteral("Все колоды")});

        actions.at(2)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QStringLiteral("a"));
        QCOMPARE(decks->text(), QStringLiteral("Kanji"));
        QCOMPARE(checked(decks), QStringList{QStringLiteral("Kanji")});
        // Ticking the other one too selects every deck: all decks.
        actions.at(1)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QString());
        QCOMPARE(checked(decks), QStringList{QStringLiteral("Все колоды")});
        // Unticking the only ticked deck also gives all decks.
        actions.at(1)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QStringLiteral("b"));
        actions.at(1)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QString());
        // "Все колоды" while on leaves the empty text.
        actions.at(0)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QString());
        QCOMPARE(checked(decks), QStringList{QStringLiteral("Все колоды")});

        // Stored ids of missing decks show "Все колоды" and stay stored until the next toggle.
        rig.settings->set(QStringLiteral("reviewNewDeckID"), QStringLiteral("missing"));
        QCOMPARE(decks->text(), QStringLiteral("Все колоды"));
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QStringLiteral("missing"));
        actions.at(2)->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("reviewNewDeckID")), QStringLiteral("a"));
    }
};

QTEST_MAIN(ReviewSettingsTest)
#include "tst_review_settings.moc"
