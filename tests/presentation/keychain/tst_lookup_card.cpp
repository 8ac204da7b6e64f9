// The lookup card against the sample account's words: the header with its
// pitch graph and badge, the senses and readings, the other matches under
// the shared frequency filter (also when another screen changes it), the add
// actions with and without a screen's handler, Return with two cards, the
// loads while shown, and no rebuild when only the status changes.

#include "WordViewsRig.h"

#include "model/KorvanelLocalization.h"
#include "presentation/FrequencyChart.h"
#include "presentation/LookupResultCard.h"
#include "presentation/PitchAccentGraph.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelSystemAppearance.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/SettingsPickerMenu.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;

// The data tables of headGroupsDecideTheOtherMatches and readingNotes have columns of these types.
// QTest keeps table cells by meta type, so an absent value can stand in a row beside an empty
// string or a zero and reach the test as a distinct case.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The setting that the card reads and its own menu writes. Tests set it directly to play the part
// of another screen; a missing value is a case of its own, in which the older boolean setting
// decides.
const QString filterKey = QStringLiteral("searchFrequencyFilter");

// Reduces groups to their written forms, in order, so one comparison checks both which groups a
// filter lets through and how it sorts them. Readings, senses and ranks are not compared here.
QStringList groupWords(const QList<LookupGroup>& groups)
{
    QStringList words;
    for (const LookupGroup& group : groups)
        words.append(group.jp);
    return words;
}

// A sense with just a source and a Russian text. The remaining fields keep their defaults, so two
// calls with the same text give senses that differ in nothing.
LookupSense sense(const QString& ru)
{
    LookupSense sense;
    sense.source = QStringLiteral("jmdict");
    sense.ru = ru;
    return sense;
}

// The sense text is derived from `jp`, so calls with the same form, reading and rank build equal
// groups; headGroupsDecideTheOtherMatches relies on that for its duplicate. Leaving out `rank`
// makes a word without frequency data, which no filter counts as frequent.
LookupGroup group(const QString& jp, const QString& kana, std::optional<qint64> rank = {})
{
    LookupGroup group;
    group.jp = jp;
    group.kana = kana;
    group.senses = {sense(QStringLiteral("значение ") + jp)};
    group.jitenRank = rank;
    return group;
}

// Makes the first group the primary one by copying its form and reading into the hit. `value(0)`
// gives a default group for an empty list, so the hit would then have empty strings rather than
// fail. The hit's own rank stays unset, and `headGroups` is passed on as given, absent included.
LookupHit hitOf(const QList<LookupGroup>& groups, std::optional<qint64> headGroups = {})
{
    LookupHit hit;
    hit.jp = groups.value(0).jp;
    hit.kana = groups.value(0).kana;
    hit.ru = QStringLiteral("перевод");
    hit.groups = groups;
    hit.headGroups = headGroups;
    return hit;
}

} // namespace

// Each test builds its own rig and card, so filters, decks and replaced routes don't carry over
// from one test to the next. A slot ending in `_data` fills the table for the slot of the same
// name, which then runs once per row.
class LookupCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one card through every filter value. The sample word has seven other groups, three
    // of them ranked, so "onlyFrequent" must show 3 and "hideFrequent" the remaining 4, while
    // "all" gives the order the groups came in.
    void showsTheSampleWordWithItsGroups()
    {
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        LookupResultCard card(*rig.model, *rig.settings, *hit, {}, &rig.window);
        card.resize(800, 600);
        card.show();

        // Header: the primary group's accent as a compact graph, the hit's rank as the badge.
        const auto* graph = card.headerWidget()->findChild<PitchAccentGraph*>();
        QVERIFY(graph);
        QVERIFY(graph->isCompact());
        QCOMPARE(graph->accent(), 2);
        const auto* badge = card.headerWidget()->findChild<FrequencyChart*>();
        QVERIFY(badge);
        QCOMPARE(badge->frequency().value, std::optional(QStringLiteral("Jiten: №1200")));
        QVERIFY(!badge->frequency().isCommon);

        // Senses of the primary group, as rows.
        const QList<DictionaryEntry> entries = card.primaryEntries();
        QVERIFY(!entries.isEmpty());
        // The part of speech takes a row of its own ahead of the meanings, so the first
        // translation is at index 1, not 0.
        QCOMPARE(entries.first().kind, DictionaryEntry::Kind::partOfSpeech);
        QCOMPARE(entries.at(1).text, QStringLiteral("мост"));

        // Seven other head groups; frequent first puts the ranked ones first by rank.
        QCOMPARE(card.otherHeadwordGroups().size(), 7);
        QCOMPARE(card.frequencyFilter(), SearchFrequencyFilter::frequentFirst);
        // In the order of "all", 土師 is the last of the seven. Here it stands third, because the
        // ranked groups move ahead of the four unranked ones.
        QCOMPARE(groupWords(card.otherGroups()).mid(0, 3), (QStringList{"箸", "端", "土師"}));
        QCOMPARE(card.otherMatchesCountLabel()->text(), QStringLiteral("7"));
        // Group cards are built when the list is opened: there are no add buttons before the click
        // and seven after it. The count label is right even while the list is closed.
        QVERIFY(card.groupAddButtons().isEmpty());
        card.disclosureButton()->click();
        QVERIFY(card.isShowingOtherMatches());
        QCOMPARE(card.groupAddButtons().size(), 7);

        // Another screen changes the shared filter: the card follows.
        rig.settings->set(filterKey, QStringLiteral("onlyFrequent"));
        QCOMPARE(groupWords(card.otherGroups()), (QStringList{"箸", "端", "土師"}));
        QCOMPARE(card.otherMatchesCountLabel()->text(), QStringLiteral("3"));
        QCOMPARE(card.groupAddButtons().size(), 3);
        rig.settings->set(filterKey, QStringLiteral("hideFrequent"));
        QCOMPARE(groupWords(card.otherGroups()), (QStringList{"嘴", "階", "梯", "愛し"}));
        rig.settings->set(filterKey, QStringLiteral("all"));
        QCOMPARE(groupWords(card.otherGroups()), (QStringList{"箸", "端", "嘴", "階", "梯", "愛し", "土師"}));
        // A text that names no filter is not the same as no text: it gives "frequentFirst" without
        // asking the older flag, which counts in the next step, once the key is absent.
        rig.settings->set(filterKey, QStringLiteral("nonsense"));
        QCOMPARE(card.frequencyFilter(), SearchFrequencyFilter::frequentFirst);
        // Absent: the legacy flag decides.
        rig.settings->set(filterKey, QVariant());
        rig.settings->set(QStringLiteral("showOnlyFrequentSearchResults"), true);
        QCOMPARE(card.frequencyFilter(), SearchFrequencyFilter::onlyFrequent);
        QCOMPARE(card.otherMatchesCountLabel()->text(), QStringLiteral("3"));

        // The card's own menu writes the shared setting.
        QAction* all = nullptr;
        // The action is found by its data, the value that gets stored, and not by its label, which
        // is text for the user. Triggering it takes the path of a real choice without opening the
        // menu.
        for (QAction* action : card.frequencyMenu()->menu()->actions()) {
            if (action->data().toString() == QStringLiteral("all"))
                all = action;
        }
        QVERIFY(all);
        all->trigger();
        QCOMPARE(rig.settings->text(filterKey), std::optional(QStringLiteral("all")));
        // The older flag is still true at this point, so a count of 7 also shows that a stored
        // filter wins over it.
        QCOMPARE(card.otherMatchesCountLabel()->text(), QStringLiteral("7"));
    }

    // The group cards stand in the order of the filter's groups after any
    // run of filter changes, also where a filter reorders the groups that
    // another one left in their places.
    void theGroupCardsStandInTheFiltersOrder_data()
    {
        QTest::addColumn<QStringList>("filters");
        // 土師 moves from seventh place to third and back to seventh, so cards that stay on screen
        // through all three filters still have to change places.
        QTest::newRow("reordered and back") << QStringList{"all", "frequentFirst", "all"};
        QTest::newRow("fewer, then reordered") << QStringList{"hideFrequent", "frequentFirst", "onlyFrequent", "all"};
        // "onlyFrequent" and "hideFrequent" have no group in common: three cards give way to four
        // others, then all seven stand together in mixed order, then the three must go again.
        QTest::newRow("others, then all") << QStringList{"onlyFrequent", "hideFrequent", "all", "hideFrequent"};
    }
    // Compares the cards' real positions with the list of buttons, since a list in the right order
    // says nothing about where the layout put the cards.
    void theGroupCardsStandInTheFiltersOrder()
    {
        QFETCH(QStringList, filters);
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        LookupResultCard card(*rig.model, *rig.settings, *hit, {}, &rig.window);
        // The list is opened before the first filter is set, so each change works on group cards
        // that already exist instead of building them fresh on opening.
        card.setShowingOtherMatches(true);
        card.resize(800, 600);
        rig.window.show();
        card.show();
        for (const QString& filter : filters) {
            rig.settings->set(filterKey, filter);
            // Layout requests are posted events. Without delivering them here, the positions
            // measured below could still be those of the previous filter.
            QCoreApplication::sendPostedEvents();
            const QList<QAbstractButton*> buttons = card.groupAddButtons();
            QCOMPARE(buttons.size(), card.otherGroups().size());
            // Starting at -1 lets a first button at height 0 pass. Each later top must be strictly
            // greater, so two cards left at the same place fail as surely as two in the wrong
            // order.
            int above = -1;
            for (QAbstractButton* add : buttons) {
                QVERIFY(add->isVisibleTo(&card));
                // Each group card has its own coordinates, in which the buttons may all have the
                // same y, so the positions are mapped to the whole card before they are compared.
                const int top = add->mapTo(&card, QPoint(0, 0)).y();
                QVERIFY2(top > above, qPrintable(filter));
                above = top;
            }
        }
    }

    // In a reader's narrow panel the card fits its width: the header's, the
    // groups' and the actions' buttons take a second row rather than making
    // the panel scroll sideways; wide again, they go back to one row.
    void fitsANarrowPanel_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("width");
        QTest::newRow("with groups, books' panel") << QStringLiteral("橋") << 400;
        QTest::newRow("with groups, narrower") << QStringLiteral("橋") << 330;
        QTest::newRow("without groups") << QStringLiteral("猫") << 400;
    }
    // Puts the card in a scroll area as a panel would and looks for three signs of a bad fit: a
    // horizontal scroll bar, a button reaching past the card's edge, and a button squeezed below
    // its natural width.
    void fitsANarrowPanel()
    {
        QFETCH(QString, word);
        QFETCH(int, width);
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(word);
        QVERIFY(hit);
        QScrollArea view(&rig.window);
        // A resizable scroll area gives the card the width of the viewport, unless the card's
        // minimum is larger. A row that can't wrap therefore shows up as a card wider than the
        // viewport, with a scroll bar.
        view.setWidgetResizable(true);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* card = new LookupResultCard(*rig.model, *rig.settings, *hit, LookupResultCard::Options{false, true, true});
        card->setShowingOtherMatches(true);
        // The scroll area takes ownership of the card here, which is why the card is made with
        // `new` and without a parent.
        view.setWidget(card);
        view.resize(width, 700);
        rig.window.show();
        view.show();
        QTRY_VERIFY(view.widget()->width() > 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!view.horizontalScrollBar()->isVisible());
        QVERIFY(card->width() <= view.viewport()->width());
        QList<QWidget*> buttons{card->addButton(), card->defaultDeckButton()};
        for (QAbstractButton* add : card->groupAddButtons())
            buttons.append(add);
        // Speaker buttons are recognised by their localized accessible name. For a word without
        // other groups they have to supply the third button that the size check below asks for.
        for (QAbstractButton* speaker : card->findChildren<QAbstractButton*>()) {
            if (speaker->accessibleName() == KorvanelLocalization::text(QStringLiteral("Прослушать произношение")))
                buttons.append(speaker);
        }
        QVERIFY(buttons.size() >= 3);
        for (QWidget* button : buttons) {
            QVERIFY(button->isVisibleTo(card));
            const QRect placed(button->mapTo(card, QPoint(0, 0)), button->size());
            // The button's rectangle is mapped to the card, because a button nested in a row could
            // lie inside its own parent and still be cut off at the card's edge.
            QVERIFY(card->rect().contains(placed));
            QCOMPARE(button->width(), button->sizeHint().width());
        }

        // Wide again: one row each.
        view.resize(1000, 700);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        // Both positions are relative to the parent, so the comparison holds as long as the two
        // buttons share one. In the narrow arrangement the add button may stand on a second row,
        // where its x says nothing about order.
        QVERIFY(card->addButton()->x() > card->defaultDeckButton()->geometry().right());
        // A group's buttons beside its word, not below it.
        for (QAbstractButton* add : card->groupAddButtons()) {
            const QWidget* buttons = add->parentWidget();
            // Goes from the add button to its row of buttons, then to that row's first sibling,
            // which is expected to hold the word. This depends on the order in which the group
            // card creates its children: a new widget ahead of the words would be measured
            // instead.
            const QWidget* words = buttons->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
            QVERIFY(words && words != buttons);
            // The buttons' top lies above the words' bottom, so the two overlap in height and
            // stand side by side; buttons wrapped below the word would start at or after that
            // bottom.
            QVERIFY(buttons->y() < words->geometry().bottom());
        }
    }

    // The speaker button, the pitch graph and the frequency bars take the
    // accent of the palette the card is shown in, also when the card was made
    // before it had a place in the window (as screens make their rows), and
    // follow a change of the palette.
    void thePartsTakeThePalettesAccent_data()
    {
        QTest::addColumn<QString>("accentMode");
        QTest::addColumn<QString>("then");
        QTest::newRow("sakura, then matcha") << QStringLiteral("sakura") << QStringLiteral("matcha");
        QTest::newRow("winter, then sunset") << QStringLiteral("winter") << QStringLiteral("sunset");
    }
    // Shows the card under an appearance modifier and compares its painted parts with the accent
    // in the modifier's environment, once for the palette it was first shown with and once after a
    // switch.
    void thePartsTakeThePalettesAccent()
    {
        QFETCH(QString, accentMode);
        QFETCH(QString, then);
        WordViewsRig rig;
        rig.settings->set(QStringLiteral("themeMode"), QStringLiteral("light"));
        rig.settings->set(QStringLiteral("accentMode"), accentMode);
        KorvanelSystemAppearance system;
        // Declared after the rig and the system appearance, so it is destroyed before them and
        // takes the card, which refers to the rig's model and settings, with it.
        QWidget screen;
        auto* modifier = new KorvanelAppearanceModifier(&screen, *rig.settings, system);
        auto* column = new QVBoxLayout(&screen);
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        // Made without a parent on purpose: at this point the card can't find the palette of the
        // screen, and has to take it over once the column gives it a place there.
        auto* card = new LookupResultCard(*rig.model, *rig.settings, *hit, {});
        column->addWidget(card);
        screen.resize(800, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        const auto* graph = card->headerWidget()->findChild<PitchAccentGraph*>();
        auto* badge = card->headerWidget()->findChild<FrequencyChart*>();
        const auto* speaker = card->headerWidget()->findChild<LookupHeaderButton*>();
        QVERIFY(graph && badge && speaker);
        // The first round sets the mode that is already stored, so it checks the colours taken
        // when the card was first shown. The second round is the real change.
        for (const QString& mode : {accentMode, then}) {
            rig.settings->set(QStringLiteral("accentMode"), mode);
            const QColor accent = modifier->environment().korvanelAccent;
            // Without this check a card that never read the palette would pass whenever the chosen
            // accent happened to equal the default.
            QVERIFY2(accent != KorvanelEnvironment().korvanelAccent, qPrintable(mode)); // not the default orange
            QCOMPARE(graph->color(), accent);
            QCOMPARE(badge->color(), accent);
            QCOMPARE(speaker->color(), accent);
            // The first bar is filled for a ranked word: drawn in the accent.
            const QImage bars = badge->grab().toImage();
            // Reads a pixel near the lower left corner, inside the first bar. The height comes
            // from the grabbed image rather than the widget, so the point stays near the bottom
            // edge when the screen has a scale factor.
            QCOMPARE(bars.pixelColor(3, bars.height() - 2).rgb(), accent.rgb());
        }
    }

    // "В колоду по умолчанию" keeps its natural width with or without a
    // status beside it, and the frequency menu stays on one line with room
    // for its whole focus ring, from a narrow card to a wide one.
    void controlsKeepTheirNaturalSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the panel's least") << 620;
        QTest::newRow("middle") << 900;
        QTest::newRow("wide") << 1400;
    }
    // The status label shares its row with the two buttons, so it must not take width from them
    // when it appears. The loop measures the row first with the label hidden and then with it
    // shown.
    void controlsKeepTheirNaturalSize()
    {
        QFETCH(int, width);
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        LookupResultCard card(*rig.model, *rig.settings, *hit, {}, &rig.window);
        card.resize(width, 900);
        card.show();
        QPushButton* deck = card.defaultDeckButton();
        // "Результат готов." is not shown: the row has no status text.
        for (const QString& status : {QStringLiteral("Результат готов."), QStringLiteral("Готово.")}) {
            card.setStatusText(status);
            QCOMPARE(card.statusLabel()->isVisibleTo(&card), status == QStringLiteral("Готово."));
            // The layout may follow the status text only after some events, so this waits; once
            // the deck button has its width, the checks after it read a finished row.
            QTRY_COMPARE(deck->width(), deck->sizeHint().width());
            QCOMPARE(card.addButton()->width(), card.addButton()->sizeHint().width());
            // At the trailing edge, the add button last.
            QVERIFY(deck->geometry().right() < card.addButton()->geometry().left());
        }

        SearchFrequencyMenu* menu = card.frequencyMenu();
        QCOMPARE(menu->currentLabel(), QStringLiteral("Частотные сначала"));
        QTRY_VERIFY(menu->width() >= menu->sizeHint().width());
        const auto* label = menu->findChild<KorvanelLabel*>();
        QVERIFY(label);
        // Text broken into two lines would be at least twice the line spacing high. With a spacing
        // of 16, for example, a label of 20 passes and one of 32 fails.
        QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 for a line of %2").arg(label->height()).arg(label->fontMetrics().lineSpacing())));
        // The focus ring is drawn outside the menu's own rectangle, and a parent clips what its
        // children area doesn't cover. The menu's rectangle widened by the ring's outset must
        // therefore still fit inside the parent.
        const QRect ring = menu->geometry().adjusted(-KorvanelFocusRing::outset, -KorvanelFocusRing::outset,
                                                     KorvanelFocusRing::outset, KorvanelFocusRing::outset);
        QVERIFY(menu->parentWidget()->rect().contains(ring));
    }

    // A filter change lays the card out once, in a scroll area as the
    // readers and the dictionary screen hold it, whatever it shows or hides.
    void aFilterChangeLaysTheCardOutOnce_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("fewer groups") << QStringLiteral("onlyFrequent");
        QTest::newRow("other groups") << QStringLiteral("hideFrequent");
        QTest::newRow("all groups") << QStringLiteral("all");
        // This text is not a filter. The test recognises it, removes the ranks and then uses
        // "onlyFrequent", so that the change leaves no group to show.
        QTest::newRow("none") << QStringLiteral("none-of-the-frequent");
    }
    // Counts layout passes around a single filter change. Showing and hiding many group cards
    // could ask for a layout each, and in a scroll area every extra pass would be a visible jump
    // and lost time.
    void aFilterChangeLaysTheCardOutOnce()
    {
        QFETCH(QString, filter);
        WordViewsRig rig;
        QList<LookupGroup> groups;
        // Odd numbers get ranks 101, 103 up to 111, even ones none. 語0 is the primary group, which
        // leaves eleven others: six for "onlyFrequent", five for "hideFrequent" and all eleven for
        // "all".
        for (int i = 0; i < 12; ++i)
            groups.append(group(QStringLiteral("語%1").arg(i), QStringLiteral("ご%1").arg(i),
                                i % 2 ? std::optional<qint64>(100 + i) : std::nullopt));
        // Set before the card is made, so the starting state is known and the later change is the
        // only one to be counted.
        rig.settings->set(filterKey, QStringLiteral("frequentFirst"));
        if (filter == QStringLiteral("none-of-the-frequent")) {
            // Starts at 1 because the primary group has no rank anyway. With the others' ranks
            // gone, "onlyFrequent" matches nothing and the eleven cards give way to the empty
            // message.
            for (qsizetype i = 1; i < groups.size(); ++i)
                groups[i].jitenRank.reset();
            filter = QStringLiteral("onlyFrequent");
        }
        QScrollArea view(&rig.window);
        view.setWidgetResizable(true);
        auto* card = new LookupResultCard(*rig.model, *rig.settings, hitOf(groups, 12), {});
        card->setShowingOtherMatches(true);
        view.setWidget(card);
        view.resize(700, 500);
        rig.window.show();
        view.show();
        // Lets the first layout finish before the counter is read; passes left over from showing
        // the window would otherwise be counted as the filter's.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QSize before = card->size();
        const int passes = card->layoutPassCount();

        rig.settings->set(filterKey, filter);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        // Exactly one: a difference of 0 would mean the new groups were never laid out, and 2 or
        // more that the card was laid out in an unfinished state first.
        QCOMPARE(card->layoutPassCount() - passes, 1);
        // The change was laid out, not skipped; "all" shows the groups of
        // "frequentFirst" in another order, so only its size may stay.
        QVERIFY(card->size() != before || filter == QStringLiteral("all"));
        // Every group card shown has its place and size from that one pass.
        for (QAbstractButton* add : card->groupAddButtons()) {
            QVERIFY(add->isVisibleTo(card));
            QVERIFY(add->geometry().isValid());
        }
    }

    // Covers a filter that leaves nothing: the disclosure and its count stay, at 0, and the opened
    // list explains itself instead of being blank. 乙 has a rank here, but one just past the limit,
    // so having a rank isn't enough to be frequent.
    void onlyFrequentWithoutFrequentGroupsSaysSo()
    {
        WordViewsRig rig;
        rig.settings->set(filterKey, QStringLiteral("onlyFrequent"));
        const LookupHit hit = hitOf({group(QStringLiteral("甲"), QStringLiteral("こう")),
                                     group(QStringLiteral("乙"), QStringLiteral("おつ"), 100001),
                                     group(QStringLiteral("丙"), QStringLiteral("へい"))});
        LookupResultCard card(*rig.model, *rig.settings, hit, {}, &rig.window);
        QCOMPARE(card.otherHeadwordGroups().size(), 2);
        QCOMPARE(card.otherMatchesCountLabel()->text(), QStringLiteral("0"));
        card.setShowingOtherMatches(true);
        const QList<KorvanelLabel*> labels = card.findChildren<KorvanelLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const KorvanelLabel* label) {
            return label->text() == QStringLiteral("Нет слов для выбранного фильтра.");
        }));

        // The limit is inclusive: rank 100000 is still frequent and 100001 is not. The question is
        // put for groups that aren't in this card, so the answer depends on the group passed in.
        LookupGroup ranked = group(QStringLiteral("乙"), QStringLiteral("おつ"), 100000);
        QVERIFY(card.isFrequent(ranked));
        QVERIFY(!card.isFrequent(group(QStringLiteral("乙"), QStringLiteral("おつ"), 100001)));
    }

    // `headGroups` says how many groups from the start belong to the headword. Of the four below,
    // 甲, 甲 with another sense, a copy of 甲 and 乙, absent or 9 takes all four and leaves two
    // others; 2 takes the first two and leaves one; 0 takes none.
    void headGroupsDecideTheOtherMatches_data()
    {
        QTest::addColumn<std::optional<qint64>>("headGroups");
        QTest::addColumn<int>("others");
        QTest::newRow("absent: all") << std::optional<qint64>() << 2;
        QTest::newRow("zero: none") << std::optional<qint64>(0) << 0;
        QTest::newRow("more than there are") << std::optional<qint64>(9) << 2;
        QTest::newRow("two") << std::optional<qint64>(2) << 1;
    }

    // The other matches are the head groups without those equal to the primary one. Equality
    // covers the senses too, so sharing form and reading is not enough to be dropped. With nothing
    // left, there is no disclosure button at all and callers must expect null.
    void headGroupsDecideTheOtherMatches()
    {
        QFETCH(std::optional<qint64>, headGroups);
        QFETCH(int, others);
        WordViewsRig rig;
        LookupGroup changed = group(QStringLiteral("甲"), QStringLiteral("こう"));
        changed.senses.append(sense(QStringLiteral("ещё")));
        // An equal copy of the primary group never counts; one that differs in a sense does.
        const LookupHit hit =
            hitOf({group(QStringLiteral("甲"), QStringLiteral("こう")), changed,
                   group(QStringLiteral("甲"), QStringLiteral("こう")), group(QStringLiteral("乙"), QStringLiteral("おつ"))},
                  headGroups);
        LookupResultCard card(*rig.model, *rig.settings, hit, {}, &rig.window);
        QCOMPARE(card.otherHeadwordGroups().size(), others);
        QCOMPARE(card.disclosureButton() != nullptr, others > 0);
    }

    // The hit is filled by hand because hitOf takes its form and reading from a group.
    // Translations and accent come from the groups, so the hit's own `ru` is not used as a
    // fallback, while its reading is still shown.
    void aWordWithoutGroupsShowsNoTranslation()
    {
        WordViewsRig rig;
        LookupHit hit;
        hit.jp = QStringLiteral("猫");
        hit.kana = QStringLiteral("ねこ");
        hit.ru = QStringLiteral("кошка");
        LookupResultCard card(*rig.model, *rig.settings, hit, {}, &rig.window);
        QVERIFY(!card.headerWidget()->findChild<PitchAccentGraph*>());
        const QList<KorvanelLabel*> labels = card.findChildren<KorvanelLabel*>();
        const auto has = [&labels](const QString& text) {
            return std::any_of(labels.cbegin(), labels.cend(), [&](const KorvanelLabel* label) { return label->text() == text; });
        };
        QVERIFY(has(QStringLiteral("Нет перевода")));
        QVERIFY(has(QStringLiteral("ねこ")));
        QVERIFY(!card.disclosureButton());
    }

    // Follows a word on its three ways out of the card: to the model's chooser, to a handler set
    // by the screen, and to the default deck, whose button depends on the model's deck list.
    void addsWordsAndGroups()
    {
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        LookupResultCard card(*rig.model, *rig.settings, *hit, {}, &rig.window);
        card.show();
        rig.settings->set(filterKey, QStringLiteral("all"));
        card.setShowingOtherMatches(true);

        // Without a handler the model's chooser gets the word.
        QVERIFY(card.addButton()->isEnabled());
        card.addButton()->click();
        QCOMPARE(rig.model->pendingVocabularyHit(), hit);

        // With the screen's handler, a group goes as a word of its own.
        QList<LookupHit> chosen;
        card.setOnSelectDeck([&chosen](const LookupHit& word) { chosen.append(word); });
        // The first group becomes a complete hit with its own form, translation and rank 2400. It
        // holds itself as its single group and leaves `headGroups` absent, which counts all its
        // groups.
        card.groupAddButtons().first()->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().jp, QStringLiteral("箸"));
        QVERIFY2(chosen.first().ru.startsWith(QStringLiteral("палочки для еды")), qPrintable(chosen.first().ru));
        QCOMPARE(chosen.first().jitenRank, std::optional<qint64>(2400));
        QCOMPARE(chosen.first().groups.size(), 1);
        QVERIFY(!chosen.first().headGroups);

        // A group with the hit's own form and reading carries the hit's rank.
        LookupGroup same = hit->groups.first();
        same.jitenRank = 7;
        QCOMPARE(card.lookupHit(same).jitenRank, hit->jitenRank);

        // No default deck until the deck list says so.
        QVERIFY(!card.defaultDeckButton()->isEnabled());
        QCOMPARE(card.defaultDeckButton()->text(), QStringLiteral("В колоду по умолчанию"));
        // The button has to follow the deck list while the card exists; the card is neither
        // rebuilt by the test nor given its hit again.
        auto decks = rig.model->loadDecks();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->decks().isEmpty(), kNetworkWait);
        QCOMPARE(card.defaultDeckButton()->isEnabled(), rig.model->defaultDeck().has_value());
        // The key ends in the default deck's id, or in a bare dash when there is none, so a change
        // of default deck gives a new key.
        QVERIFY(card.membershipKey().endsWith(u'-' + (rig.model->defaultDeck() ? rig.model->defaultDeck()->id : QString())));
    }

    // The decks are loaded first, since membership can be asked for only once there is a default
    // deck. Before the card is shown its button has the neutral text; the answer then changes it
    // and disables it.
    void marksTheWordTheDefaultDeckHolds()
    {
        WordViewsRig rig;
        auto decks = rig.model->loadDecks();
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->defaultDeck().has_value(), kNetworkWait);
        const std::optional<LookupHit> held = rig.lookUp(QStringLiteral("食べる"));
        const std::optional<LookupHit> other = rig.lookUp(QStringLiteral("猫"));
        QVERIFY(held && other);

        // Shown, the card asks whether the default deck holds its word.
        LookupResultCard card(*rig.model, *rig.settings, *held, {}, &rig.window);
        QCOMPARE(card.defaultDeckButton()->text(), QStringLiteral("В колоду по умолчанию"));
        card.show();
        QTRY_COMPARE_WITH_TIMEOUT(card.defaultDeckButton()->text(), QStringLiteral("Уже в колоде"), kNetworkWait);
        QVERIFY(!card.defaultDeckButton()->isEnabled());

        // Another word: the key changes, the load starts again and finds nothing.
        card.setHit(*other);
        // Either sign ends the wait: an entry for the new word in the model, or a second request
        // for the deck's cards. The button must then have dropped the state of the previous word.
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->vocabularyDeckIDsByHitID().contains(other->id())
                                     || rig.requestsFor("/api/v1/vocab/decks/n5-basics/cards") >= 2,
                                 kNetworkWait);
        QCOMPARE(card.defaultDeckButton()->text(), QStringLiteral("В колоду по умолчанию"));
        QVERIFY(card.defaultDeckButton()->isEnabled());
    }

    // Two cards in one window would both be candidates for Return. The key must reach the one that
    // has the focus, whether on the card itself or on a button inside it.
    void returnAddsOnlyInTheFocusedCard()
    {
        WordViewsRig rig;
        auto* column = new QVBoxLayout(&rig.window);
        const LookupHit cat = hitOf({group(QStringLiteral("猫"), QStringLiteral("ねこ"))});
        const LookupHit dog = hitOf({group(QStringLiteral("犬"), QStringLiteral("いぬ"))});
        auto* first = new LookupResultCard(*rig.model, *rig.settings, cat, {});
        auto* second = new LookupResultCard(*rig.model, *rig.settings, dog, {});
        column->addWidget(first);
        column->addWidget(second);
        QStringList added;
        for (LookupResultCard* card : {first, second})
            card->setOnSelectDeck([&added](const LookupHit& word) { added.append(word.jp); });
        rig.window.activateWindow();
        // Without an active window there is no focus widget, and the key clicks below would be
        // sent to a null pointer.
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        QTRY_VERIFY(first->isVisible() && second->isVisible());

        second->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(added, QStringList{"犬"});
        first->addButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(added, (QStringList{"犬", "猫"}));
        // A disabled add button takes no Return.
        first->addButton()->setEnabled(false);
        first->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(added.size(), 2);
    }

    // Checks first that building a card costs no request, then that a change of status doesn't
    // cost a rebuild, which would throw away widgets and with them focus and scroll position.
    void loadsFrequencyWhileShownAndIgnoresStatus()
    {
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        // Looking up the word already used this route, so the count starts from here and not from
        // zero.
        const int before = rig.requestsFor("/api/v1/lookup");
        LookupResultCard card(*rig.model, *rig.settings, *hit, {}, &rig.window);
        QCOMPARE(rig.requestsFor("/api/v1/lookup"), before); // nothing until shown
        card.show();
        // The forms of every group go to the frequency loader.
        QTRY_VERIFY_WITH_TIMEOUT(rig.requestsFor("/api/v1/lookup") > before, kNetworkWait);
        QCOMPARE(card.frequencyKey(), hit->jp + u'|' + hit->kana + u'|' + hit->ru);

        // A status change changes only the status line.
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->requestCount() > 0 && !rig.model->isWorking(), kNetworkWait);
        const int builds = card.buildCount();
        const int otherBuilds = card.otherMatchesBuildCount();
        // With no text of its own, the card shows the model's status; clearing the lookup then
        // changes that status and the label has to follow.
        card.setStatusText(std::nullopt);
        rig.model->clearLookup();
        QCOMPARE(rig.model->status(), QStringLiteral("Готово."));
        QCOMPARE(card.statusLabel()->text(), QStringLiteral("Готово."));
        QCOMPARE(card.buildCount(), builds);
        QCOMPARE(card.otherMatchesBuildCount(), otherBuilds);
        card.setStatusText(KorvanelLocalization::text(QStringLiteral("Результат готов.")));
        QVERIFY(!card.displayedStatusText());
        QVERIFY(!card.statusLabel()->isVisible());
        // A status can be any text, so the label must show tags as characters and not interpret
        // them.
        card.setStatusText(QStringLiteral("<b>своя строка</b>"));
        QCOMPARE(card.statusLabel()->textFormat(), Qt::PlainText);
    }

    void failedLoadsShowNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }

    // The word is looked up while the service still answers, and the routes are replaced
    // afterwards, so just the loads started by the shown card fail. They must leave the status,
    // the save error and the rank from the hit as they were.
    void failedLoadsShowNothing()
    {
        QFETCH(int, status);
        WordViewsRig rig;
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        rig.service->route("GET", "/api/v1/lookup", StandInResponse::json("{\"message\":\"сбой\"}", status));
        rig.service->route("GET", "/api/v1/dict", StandInResponse::json("{\"message\":\"сбой\"}", status));
        LookupResultCard card(*rig.model, *rig.settings, *hit, {}, &rig.window);
        // Set before the card is shown, so an error message written over it by a failed load would
        // be noticed.
        card.setStatusText(QStringLiteral("своя строка"));
        const int before = rig.service->requestCount();
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->requestCount() > before, kNetworkWait);
        // Requests are numbered from 0, so the last is at count minus 1. Waiting until it is no
        // longer pending, and then processing events, gives the card a chance to react to the
        // failure.
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->outcome(rig.service->requestCount() - 1) != StandInService::Outcome::pending,
                                 kNetworkWait);
        QCoreApplication::processEvents();
        QCOMPARE(card.statusLabel()->text(), QStringLiteral("своя строка"));
        QVERIFY(!card.saveErrorLabel()->isVisible());
        QCOMPARE(card.headerWidget()->findChild<FrequencyChart*>()->frequency().value,
                 std::optional(QStringLiteral("Jiten: №1200")));
    }

    // A header that switches back at the very width where it gave way could flip on each small
    // resize. Growing again must therefore go further than shrinking did. The long word and
    // reading make one row need much width.
    void headerSwitchesArrangementWithHysteresis()
    {
        WordViewsRig rig;
        LookupGroup primary = group(QStringLiteral("東京特許許可局長"), QStringLiteral("とうきょうとっきょきょかきょくちょう"));
        primary.accent = 5;
        LookupResultCard card(*rig.model, *rig.settings, hitOf({primary}), {});
        card.resize(1000, 600);
        card.show();
        QVERIFY(card.isHeaderOneRow());
        card.resize(440, 600);
        QTRY_VERIFY(!card.isHeaderOneRow());
        // Just wide enough for one row is not enough to go back.
        int wide = 440;
        while (!card.isHeaderOneRow() && wide < 1000) {
            // Grows by 4 until the single row returns, so the header was still in two rows at
            // `wide - 4`. That makes `wide - 12` a width at which growing gave two rows and
            // shrinking must keep one.
            wide += 4;
            card.resize(wide, 600);
            QCoreApplication::processEvents();
        }
        QVERIFY(card.isHeaderOneRow());
        card.resize(wide - 12, 600);
        QCoreApplication::processEvents();
        QVERIFY(card.isHeaderOneRow()); // within the hysteresis band
    }

    // A missing note and an empty one look the same to the user, a dash. In "a, b;c" the comma and
    // the semicolon become spaces, and the two spaces then left after "a" come out as one.
    void readingNotes_data()
    {
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("—");
        QTest::newRow("empty") << std::optional(QString()) << QStringLiteral("—");
        QTest::newRow("separators") << std::optional(QStringLiteral("a, b;c")) << QStringLiteral("a b c");
    }

    void readingNotes()
    {
        QFETCH(std::optional<QString>, note);
        QFETCH(QString, shown);
        QCOMPARE(LookupResultCard::localizedReadingNote(note), shown);
    }
};

// Supplies `main` with an application object, which widgets need before the first one is made, and
// runs the slots of the class. The moc file is included below because the class with Q_OBJECT is
// defined in a source file.
QTEST_MAIN(LookupCardTest)
#include "tst_lookup_card.moc"
