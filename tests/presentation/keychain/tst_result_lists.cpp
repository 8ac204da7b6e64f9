// The grammar card and the hit list of the dictionary screen over a real
// model on the stand-in service: rows, badges and readings; the empty and
// filtered states; sections that follow the stored filter (changed here or
// by another view) and the frequency cache as it fills; one click, anywhere
// on a row, for its hit; a grammar row's sheet.

#include "DictionaryScreenRig.h"

#include "presentation/DictionarySearchResultsView.h"
#include "presentation/FrequencyChart.h"
#include "presentation/GrammarDetailSheet.h"
#include "presentation/GrammarResultsView.h"
#include "presentation/SearchResultSectionsView.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsPickerMenu.h"

#include <QMenu>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

// QTest::addColumn and QFETCH find a column's type through Qt's meta-type system, so the optional
// has to be declared to it. The macro specialises a Qt template and must therefore stand at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The parameters run slug, title, level, meaning, but the aggregate takes the level before the
// title, so keep the two orders apart when adding a field. An argument left out becomes an empty
// optional, not an empty text.
GrammarPoint point(const QString& slug, const QString& title, std::optional<QString> level = {},
                   std::optional<QString> meaning = {})
{
    return GrammarPoint{slug, std::move(level), title, std::move(meaning)};
}

// Walks the kinds in the order the view reports them, so comparing the result with a list checks
// the order of the sections as well as their headings. It relies on a heading label existing for
// every reported kind.
QStringList headingTexts(const SearchResultSectionsView& view)
{
    QStringList texts;
    for (const SearchResultSectionKind kind : view.kinds())
        texts.append(view.headingLabel(kind)->text());
    return texts;
}

// The sections view hands out plain QWidget pointers. The static_cast is unchecked and holds only
// while every row in the section is a DictionaryHitRow.
QStringList rowWords(const SearchResultSectionsView& view, SearchResultSectionKind kind)
{
    QStringList words;
    for (QWidget* row : view.rows(kind))
        words.append(static_cast<DictionaryHitRow*>(row)->hit().jp);
    return words;
}

// Types `query` and lets the debounce run out; waits for the hits.
bool search(DictionaryScreenRig& rig, const QString& query)
{
    rig.model->setManualQuery(query);
    rig.model->scheduleManualSearch();
    // The debounce runs on the rig's clock, which is moved by hand, so this step costs no real
    // time. The wait below it is real.
    rig.clock.advance(350ms);
    // Ends as soon as the model holds any result. A query without hits therefore waits the full
    // kNetworkWait and returns false, and results left from an earlier search in the same rig
    // would end the wait too soon.
    return QTest::qWaitFor([&] { return !rig.model->dictionaryResults().isEmpty(); }, kNetworkWait);
}

} // namespace

// Every test builds its own rig, so settings, canned answers and results never carry over from one
// slot to the next. Qt Test runs each private slot as a test, except that a slot ending in _data
// feeds the test of the same name.
class ResultListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anEmptyGrammarListSaysSo()
    {
        DictionaryScreenRig rig;
        auto* view = new GrammarResultsView(*rig.model, *rig.settings, {}, &rig.window);
        // A child added to a window that is already shown stays hidden until it is shown itself,
        // and isVisible() also needs every ancestor to be visible. Without this call the checks
        // below would fail whatever the list holds.
        view->show();
        QCOMPARE(view->headingLabel()->text(), QStringLiteral("Грамматика по этому запросу"));
        QVERIFY(view->emptyLabel()->isVisible());
        QCOMPARE(view->emptyLabel()->text(), QStringLiteral("Подходящая грамматика не найдена."));
        QVERIFY(view->rows().isEmpty());

        view->setPoints({point(QStringLiteral("tai"), QStringLiteral("〜たい"))});
        QVERIFY(!view->emptyLabel()->isVisible());
        QCOMPARE(view->rows().size(), 1);
        // Going back to an empty list must bring the label back and drop the old row, so the empty
        // state is not just something set up at construction.
        view->setPoints({});
        QVERIFY(view->emptyLabel()->isVisible());
        QVERIFY(view->rows().isEmpty());
    }

    // An absent optional and an optional holding an empty text are separate cases with the same
    // expected look: no badge, or no meaning. A meaning that is there is shown after a dash, so
    // "хотеть" becomes "— хотеть".
    void aRowShowsWhatThePointHas_data()
    {
        QTest::addColumn<std::optional<QString>>("level");
        QTest::addColumn<std::optional<QString>>("meaning");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("meaningShown");
        QTest::newRow("everything") << std::optional<QString>(QStringLiteral("N4"))
                                    << std::optional<QString>(QStringLiteral("хотеть")) << true << QStringLiteral("— хотеть");
        QTest::newRow("no level") << std::optional<QString>() << std::optional<QString>(QStringLiteral("хотеть")) << false
                                  << QStringLiteral("— хотеть");
        // This optional has a value, but its text is empty. A row that tested only for presence
        // would show a blank badge here.
        QTest::newRow("an empty level") << std::optional<QString>(QString()) << std::optional<QString>(QStringLiteral("хотеть"))
                                        << false << QStringLiteral("— хотеть");
        QTest::newRow("no meaning") << std::optional<QString>(QStringLiteral("N5")) << std::optional<QString>() << true
                                    << QString();
        QTest::newRow("an empty meaning") << std::optional<QString>(QStringLiteral("N5")) << std::optional<QString>(QString())
                                          << true << QString();
    }
    void aRowShowsWhatThePointHas()
    {
        QFETCH(std::optional<QString>, level);
        QFETCH(std::optional<QString>, meaning);
        QFETCH(bool, badge);
        QFETCH(QString, meaningShown);
        DictionaryScreenRig rig;
        auto* view =
            new GrammarResultsView(*rig.model, *rig.settings,
                                   {point(QStringLiteral("tai"), QStringLiteral("<b>〜たい</b>"), level, meaning)}, &rig.window);
        view->show();
        GrammarResultRow* row = view->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->levelBadge() != nullptr, badge);
        // Reading *level is valid only inside this branch: the data rows that expect a badge all
        // carry a level, while others hold an empty optional.
        if (badge)
            QCOMPARE(row->levelBadge()->text(), *level);
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("<b>〜たい</b>"));
        QCOMPARE(row->titleLabel()->textFormat(), Qt::PlainText); // outside text is never markup
        // A row may leave the meaning label out or keep one with empty text; both count as showing
        // no meaning.
        QCOMPARE(row->meaningLabel() ? row->meaningLabel()->text() : QString(), meaningShown);
    }

    void aLongMeaningStopsAfterTwoLinesButTheTitleWraps()
    {
        DictionaryScreenRig rig;
        // 24 characters repeated 30 times make 720, far more than two lines can hold at a width of
        // 500, so the limit is sure to be reached.
        const QString longText = QStringLiteral("очень длинное значение, ").repeated(30);
        auto* view = new GrammarResultsView(
            *rig.model, *rig.settings,
            {point(QStringLiteral("long"), QStringLiteral("とても長い文法の題名 ").repeated(12), QStringLiteral("N1"), longText)},
            &rig.window);
        view->setGeometry(0, 0, 500, 400);
        view->show();
        // Lets pending layout work run, because the line count and the height checks below depend
        // on the row's final width.
        QCoreApplication::processEvents();
        GrammarResultRow* row = view->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->meaningLabel()->lineLimit(), 2);
        // Counts the lines at the width really left for text, inside the label's margins. Exactly
        // 2 shows that the text fills its limit and is cut there.
        QCOMPARE(row->meaningLabel()->shownLineCount(row->meaningLabel()->contentsRect().width()), 2);
        QCOMPARE(row->titleLabel()->lineLimit(), 0);
        QVERIFY(row->titleLabel()->wordWrap());
        QVERIFY(row->height() >= row->heightForWidth(row->width()) - 1); // never pressed below its height
    }

    void aClickOnARowOpensThatPointsSheet()
    {
        DictionaryScreenRig rig;
        const GrammarPoint tai =
            point(QStringLiteral("tai"), QStringLiteral("〜たい"), QStringLiteral("N5"), QStringLiteral("хотеть"));
        const GrammarPoint nagara = point(QStringLiteral("nagara"), QStringLiteral("ながら"));
        auto* layout = new QVBoxLayout(&rig.window);
        // Made without a parent: addWidget gives the view to the window, which then owns it.
        auto* view = new GrammarResultsView(*rig.model, *rig.settings, {tai, nagara});
        layout->addWidget(view);
        // The stretch takes up the spare height, so the rows are not pulled apart to fill the
        // window.
        layout->addStretch(1);
        // Widgets added to a layout are shown and placed through the event loop. The click
        // position is computed from the row's size, so this has to come first.
        QCoreApplication::processEvents();
        // Clicking the second row tells a correct choice from a view that would always open its
        // first point.
        GrammarResultRow* second = view->rows().value(1);
        QVERIFY(second);
        // Beside the text, at the row's right end.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() - 3, second->height() / 2));
        QVERIFY(view->selectedPoint());
        QCOMPARE(view->selectedPoint()->slug, QStringLiteral("nagara"));
        QVERIFY(view->sheet());
        QCOMPARE(view->sheet()->point().slug, QStringLiteral("nagara"));
        QVERIFY(view->sheet()->isPresented());
        // Asks the window rather than the view, which shows that the sheet is attached to the
        // whole window and not merely remembered by the list.
        QCOMPARE(KorvanelSheet::attachedSheet(&rig.window), view->sheet());

        // A new list leaves the open point as it is.
        view->setPoints({tai});
        // The new list no longer contains "nagara", so the selection cannot depend on the point
        // still having a row.
        QCOMPARE(view->selectedPoint()->slug, QStringLiteral("nagara"));

        // The sheet is deleted some time after dismiss(), and QPointer turns null when that
        // happens. The view must forget the point and the sheet at once, while the deletion itself
        // may need the event loop, hence QTRY_VERIFY.
        QPointer<GrammarDetailSheet> sheet = view->sheet();
        sheet->dismiss();
        QVERIFY(!view->selectedPoint());
        QVERIFY(!view->sheet());
        QTRY_VERIFY(!sheet);
    }

    void hitsFallIntoSectionsWithTheirBadges()
    {
        DictionaryScreenRig rig;
        // The hits are deliberately out of section order. 殿 counts as exact because its reading
        // equals the query, and it comes twice with different glosses, so five hits must give four
        // rows.
        rig.dictionary[QStringLiteral("どの")] = QJsonArray{
            dictHit(QStringLiteral("どのくらい"), QStringLiteral("どのくらい"), QStringLiteral("насколько"), 2400),
            dictHit(QStringLiteral("どの"), QStringLiteral("どの"), QStringLiteral("который"), 150),
            dictHit(QStringLiteral("殿"), QStringLiteral("どの"), QStringLiteral("господин (суффикс)")),
            dictHit(QStringLiteral("どのように"), QStringLiteral("どのように"), QStringLiteral("каким образом"), 200000),
            dictHit(QStringLiteral("殿"), QStringLiteral("どの"), QStringLiteral("князь")),
        };
        QVERIFY(search(rig, QStringLiteral("どの")));
        auto* view = new DictionarySearchResultsView(*rig.model, *rig.settings, &rig.window);
        view->setHits(rig.model->dictionaryResults());
        view->show();

        SearchResultSectionsView& sections = *view->sectionsView();
        // The inner parentheses are needed: QCOMPARE is a macro and would take the commas between
        // the braces as separators of its own arguments.
        QCOMPARE(headingTexts(sections), (QStringList{"Точные совпадения", "Частотные", "Остальные"}));
        QCOMPARE(rowWords(sections, SearchResultSectionKind::exact), (QStringList{"どの", "殿"})); // 殿 once
        QCOMPARE(rowWords(sections, SearchResultSectionKind::frequent), QStringList{"どのくらい"});
        // Rank 200000 lies outside the accepted range, so the word is sorted as if it had no rank,
        // while 2400 puts どのくらい among the frequent ones.
        QCOMPARE(rowWords(sections, SearchResultSectionKind::other), QStringList{"どのように"});

        // Rows are listed in section order, not in the order of the hits: 0 and 1 are exact, 2 is
        // frequent, 3 is the rest.
        const QList<DictionaryHitRow*> rows = view->rows();
        QCOMPARE(rows.size(), 4);
        // A kana-only word shows once, without a reading; 殿 shows its reading.
        QVERIFY(!rows.at(0)->readingLabel()->isVisible());
        QCOMPARE(rows.at(1)->readingLabel()->text(), QStringLiteral("どの"));
        QVERIFY(rows.at(1)->readingLabel()->isVisible());
        // Merged glosses of the word; a rank outside 1…100000 gives no badge.
        QVERIFY(rows.at(1)->translationLabel()->text().contains(QStringLiteral("господин")));
        QVERIFY(rows.at(1)->translationLabel()->text().contains(QStringLiteral("князь")));
        QCOMPARE(rows.at(1)->translationLabel()->lineLimit(), 2);
        QVERIFY(rows.at(0)->badge()->isVisible());
        // Lower ranks fill more bars: rank 150 gives 5, and rank 2400 two rows further down gives
        // 4.
        QCOMPARE(rows.at(0)->badge()->filledBars(), 5);
        QCOMPARE(rows.at(2)->badge()->filledBars(), 4);
        QVERIFY(!rows.at(3)->badge()->isVisible());
        QVERIFY(!view->emptyFilterLabel()->isVisible());
    }

    void theFilterDecidesWhichHitsStay()
    {
        DictionaryScreenRig rig;
        // Neither word has a rank, so "onlyFrequent" must hide both and "hideFrequent" must keep
        // both.
        rig.dictionary[QStringLiteral("ねこ")] = QJsonArray{
            dictHit(QStringLiteral("猫舌"), QStringLiteral("ねこじた"), QStringLiteral("не выносящий горячего")),
            dictHit(QStringLiteral("猫背"), QStringLiteral("ねこぜ"), QStringLiteral("сутулость")),
        };
        QVERIFY(search(rig, QStringLiteral("ねこ")));
        auto* view = new DictionarySearchResultsView(*rig.model, *rig.settings, &rig.window);
        view->setHits(rig.model->dictionaryResults());
        view->show();
        // Nothing has been stored yet, so this is the default filter.
        QCOMPARE(view->frequencyFilter(), SearchFrequencyFilter::frequentFirst);
        QCOMPARE(view->rows().size(), 2);

        // Another view's menu writes the setting: this list follows at once.
        rig.settings->set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("onlyFrequent"));
        // The heading and the menu stay when the filter hides every hit; otherwise the user could
        // not choose another filter from here.
        QVERIFY(view->headingLabel()->isVisible());
        QVERIFY(view->frequencyMenu()->isVisible());
        QCOMPARE(view->frequencyMenu()->selection(), QStringLiteral("onlyFrequent"));
        QVERIFY(view->emptyFilterLabel()->isVisible());
        QCOMPARE(view->emptyFilterLabel()->text(), QStringLiteral("Нет слов для выбранного фильтра."));
        QVERIFY(view->sectionsView()->kinds().isEmpty());
        QVERIFY(!view->sectionsView()->isVisible());

        // This list's own menu writes the same setting.
        QMenu* menu = view->frequencyMenu()->menu();
        // The action is found by its data, which holds the value to be stored, so the test does
        // not depend on the menu's wording.
        QAction* hide = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == QStringLiteral("hideFrequent"))
                hide = action;
        }
        QVERIFY(hide);
        hide->trigger();
        QCOMPARE(rig.settings->text(QStringLiteral("searchFrequencyFilter")), QStringLiteral("hideFrequent"));
        QCOMPARE(view->rows().size(), 2);
        QVERIFY(!view->emptyFilterLabel()->isVisible());

        // A text that names no filter counts as "frequentFirst"; without a
        // stored filter the older flag decides.
        rig.settings->set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("mostlyFrequent"));
        QCOMPARE(view->frequencyFilter(), SearchFrequencyFilter::frequentFirst);
        QCOMPARE(view->rows().size(), 2);
        // An invalid QVariant leaves the setting without a value, which is what lets the older
        // flag set next take effect.
        rig.settings->set(QStringLiteral("searchFrequencyFilter"), QVariant());
        rig.settings->set(QStringLiteral("showOnlyFrequentSearchResults"), true);
        QCOMPARE(view->frequencyFilter(), SearchFrequencyFilter::onlyFrequent);
        QVERIFY(view->emptyFilterLabel()->isVisible());

        // No hits: the heading row alone.
        view->setHits({});
        // The filter is still "onlyFrequent" here. Its message is meant for hits that were
        // filtered out, so it must not appear when there were no hits at all.
        QVERIFY(view->headingLabel()->isVisible());
        QVERIFY(!view->emptyFilterLabel()->isVisible());
        QVERIFY(!view->sectionsView()->isVisible());
    }

    void hitsMoveUpAsTheirFrequenciesArrive()
    {
        DictionaryScreenRig rig;
        rig.dictionary[QStringLiteral("ねこ")] = QJsonArray{
            dictHit(QStringLiteral("猫舌"), QStringLiteral("ねこじた"), QStringLiteral("не выносящий горячего")),
            dictHit(QStringLiteral("猫背"), QStringLiteral("ねこぜ"), QStringLiteral("сутулость")),
        };
        // Only 猫背 gets an entry with a rank, so it alone should change sections while 猫舌 stays
        // where it is.
        rig.entries[QStringLiteral("猫背")] =
            lookupEntry(QStringLiteral("猫背"), QStringLiteral("ねこぜ"), QStringLiteral("сутулость"), 9000);
        // Without the delay the rank could already be in the cache at the first check, and the
        // move would go unseen.
        rig.delays[QStringLiteral("ws")] = 300ms; // the ranks come after the list
        QVERIFY(search(rig, QStringLiteral("ねこ")));
        auto* view = new DictionarySearchResultsView(*rig.model, *rig.settings, &rig.window);
        view->setHits(rig.model->dictionaryResults());
        view->show();
        QCOMPARE(rowWords(*view->sectionsView(), SearchResultSectionKind::other), (QStringList{"猫舌", "猫背"}));
        // Held through a QPointer, so a row deleted during regrouping would show up as null
        // instead of leaving a dangling pointer.
        QPointer<DictionaryHitRow> hunch = view->rows().at(1);
        QVERIFY(!hunch->badge()->isVisible());

        // setHits is not called again: the view has to regroup by itself when the cache changes.
        // The macro runs the event loop and evaluates rowWords anew on each try.
        QTRY_COMPARE_WITH_TIMEOUT(rowWords(*view->sectionsView(), SearchResultSectionKind::frequent), QStringList{"猫背"},
                                  kNetworkWait);
        QCOMPARE(rowWords(*view->sectionsView(), SearchResultSectionKind::other), QStringList{"猫舌"});
        QCOMPARE(view->rows().value(0), hunch.data()); // the same row, moved up
        QVERIFY(hunch->badge()->isVisible());
        QCOMPARE(hunch->badge()->filledBars(), 3);
        // Two hits and two rows ever made, so regrouping moved the existing widgets and built
        // none.
        QCOMPARE(view->sectionsView()->rowsMade(), 2);
    }

    void aClickAnywhereOnARowSelectsItsHitOnce()
    {
        DictionaryScreenRig rig;
        rig.dictionary[QStringLiteral("犬")] = QJsonArray{
            dictHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"), 1630),
            dictHit(QStringLiteral("子犬"), QStringLiteral("こいぬ"), QStringLiteral("щенок")),
        };
        QVERIFY(search(rig, QStringLiteral("犬")));
        auto* layout = new QVBoxLayout(&rig.window);
        auto* view = new DictionarySearchResultsView(*rig.model, *rig.settings);
        layout->addWidget(view);
        layout->addStretch(1);
        QStringList chosen;
        // The callback runs while the clicked row is still handling its mouse event. If emptying
        // the list deleted that row immediately, the handler would return into a destroyed object.
        view->setOnSelect([&](const DictionaryHit& hit) {
            chosen.append(hit.jp);
            view->setHits({}); // the screen empties the list at once; the row must survive its click
        });
        view->setHits(rig.model->dictionaryResults());
        QCoreApplication::processEvents();
        // 犬 matches the query exactly and comes first, so 子犬 is at index 1. value() gives null
        // when there is no such row, and the test then fails instead of crashing.
        DictionaryHitRow* puppy = view->rows().value(1);
        QVERIFY(puppy);
        QCOMPARE(puppy->hit().jp, QStringLiteral("子犬"));
        // Between the translation and the badge: empty space of the row.
        QTest::mouseClick(puppy, Qt::LeftButton, {}, QPoint(puppy->width() * 2 / 3, puppy->height() - 4));
        // One entry, not two: a press and its release together count as a single selection.
        QCOMPARE(chosen, QStringList{"子犬"});
        QVERIFY(view->rows().isEmpty());
    }
};

// The test class with Q_OBJECT lives in this .cpp, so moc's output has to be included here, after
// the class definition.
QTEST_MAIN(ResultListsTest)
#include "tst_result_lists.moc"
