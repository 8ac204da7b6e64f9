// The blocks of a result list: headings by kind in the order given (an
// empty section keeps its heading), rows in their order, rows kept by their
// item's id across lists (moved between blocks, handed the new item), and
// rows of items that left the list gone.

#include "presentation/SearchResultSectionsView.h"
#include "ui/KorvanelLabel.h"

#include <QPointer>
#include <QTest>

using namespace korvanel;

namespace {

struct Item {
    QString key;
    QString text;
    QString id() const { return key; }
};

using Sections = QList<SearchResultSection<Item>>;

Item item(const QString& key, const QString& text = {})
{
    return Item{key, text.isEmpty() ? key : text};
}

QStringList headings(const SearchResultSectionsView& view)
{
    QStringList texts;
    for (const SearchResultSectionKind kind : view.kinds())
        texts.append(view.headingLabel(kind)->text());
    return texts;
}

QStringList rowTexts(const SearchResultSectionsView& view, SearchResultSectionKind kind)
{
    QStringList texts;
    for (QWidget* row : view.rows(kind))
        texts.append(static_cast<KorvanelLabel*>(row)->text());
    return texts;
}

} // namespace

class ResultSectionsTest : public QObject {
    Q_OBJECT

    const SearchResultSectionsView::RowMaker<Item> label = [](const Item& shown) -> QWidget* {
        return new KorvanelLabel(InterfaceText::verbatim(shown.text));
    };
    const SearchResultSectionsView::RowUpdater<Item> relabel = [](QWidget* row, const Item& shown) {
        static_cast<KorvanelLabel*>(row)->setInterfaceText(InterfaceText::verbatim(shown.text));
    };

private Q_SLOTS:
    void headingsFollowTheSectionsInTheirOrder()
    {
        QWidget window;
        auto* view = new SearchResultSectionsView(
            Sections{{SearchResultSectionKind::exact, {item("a"), item("b")}}, {SearchResultSectionKind::other, {item("c")}}},
            label, &window);
        window.show();
        QCOMPARE(headings(*view), (QStringList{"Точные совпадения", "Остальные"}));
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::exact), (QStringList{"a", "b"}));
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::other), QStringList{"c"});
        QVERIFY(view->rows(SearchResultSectionKind::frequent).isEmpty());
        QVERIFY(!view->headingLabel(SearchResultSectionKind::frequent));
        for (QWidget* row : view->allRows())
            QVERIFY(row->isVisible());

        // The view keeps the order it is given, whatever it is, and shows the
        // heading of an empty section.
        view->setSections(Sections{{SearchResultSectionKind::other, {item("c")}},
                                   {SearchResultSectionKind::frequent, {}},
                                   {SearchResultSectionKind::exact, {item("b"), item("a")}}},
                          label);
        QCOMPARE(headings(*view), (QStringList{"Остальные", "Частотные", "Точные совпадения"}));
        QVERIFY(view->headingLabel(SearchResultSectionKind::frequent)->isVisible());
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::exact), (QStringList{"b", "a"}));
        // The blocks stand in the layout in that order, top to bottom.
        QCoreApplication::processEvents();
        QVERIFY(view->headingLabel(SearchResultSectionKind::other)->mapTo(view, QPoint()).y()
                < view->headingLabel(SearchResultSectionKind::frequent)->mapTo(view, QPoint()).y());
        QVERIFY(view->headingLabel(SearchResultSectionKind::frequent)->mapTo(view, QPoint()).y()
                < view->headingLabel(SearchResultSectionKind::exact)->mapTo(view, QPoint()).y());

        view->setSections(Sections{}, label);
        QVERIFY(view->kinds().isEmpty());
        QVERIFY(view->allRows().isEmpty());
    }

    void rowsAreKeptByTheirItemsIdentity()
    {
        QWidget window;
        auto* view = new SearchResultSectionsView(&window);
        window.show();
        view->setSections(Sections{{SearchResultSectionKind::frequent, {item("猫"), item("犬")}},
                                   {SearchResultSectionKind::other, {item("猫舌")}}},
                          label, relabel);
        QCOMPARE(view->rowsMade(), 3);
        QPointer<QWidget> cat = view->row("猫");
        QPointer<QWidget> tongue = view->row("猫舌");
        QPointer<QWidget> dog = view->row("犬");

        // 猫舌 became frequent and 犬 left the list; a new word came.
        view->setSections(Sections{{SearchResultSectionKind::frequent, {item("猫舌", "猫舌!"), item("猫")}},
                                   {SearchResultSectionKind::other, {item("本")}}},
                          label, relabel);
        QCOMPARE(view->rowsMade(), 4);
        QCOMPARE(view->row("猫"), cat.data());
        QCOMPARE(view->row("猫舌"), tongue.data());
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::frequent), (QStringList{"猫舌!", "猫"}));
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::other), QStringList{"本"});
        QVERIFY(tongue->isVisible());    // moved to another block and shown there
        QVERIFY(dog && dog->isHidden()); // gone from the list at once, deleted on the next turn
        QVERIFY(!view->row("犬"));
        QTRY_VERIFY(!dog);
    }

    void aRepeatedIdGetsARowPerItem()
    {
        QWidget window;
        auto* view = new SearchResultSectionsView(&window);
        view->setSections(Sections{{SearchResultSectionKind::other, {item("x", "one"), item("x", "two")}}}, label);
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::other), (QStringList{"one", "two"}));
        view->setSections(Sections{{SearchResultSectionKind::other, {item("x", "one"), item("x", "two")}}}, label, relabel);
        QCOMPARE(view->rowsMade(), 2);
        QCOMPARE(rowTexts(*view, SearchResultSectionKind::other), (QStringList{"one", "two"}));
    }
};

QTEST_MAIN(ResultSectionsTest)
#include "tst_result_sections.moc"
