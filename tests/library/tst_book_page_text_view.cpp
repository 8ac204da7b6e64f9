// One book paragraph: the selected word marked only where MeCab sees it as a
// whole word, a single plain click on a glyph handed over as the word around
// it, nothing for other clicks, the translate item of a selection, and the
// height for a width measured without laying out twice.

#include "library/BookNativeTextView.h"
#include "library/BookParagraphView.h"

#include "LibraryFixtures.h"

#include <QAbstractTextDocumentLayout>
#include <QMenu>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

using namespace korvanel;
using namespace korvanel::test;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QColor ink(20, 20, 20);
const QColor accent(255, 149, 0);

// The point in the middle of the glyph of the character at `offset`.
QPoint glyphCentre(const BookNativeTextView& view, qsizetype offset)
{
    const QTextBlock block = view.document()->findBlock(int(offset));
    const QTextLayout* layout = block.layout();
    const int inBlock = int(offset) - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    const QPointF origin = view.document()->documentLayout()->blockBoundingRect(block).topLeft();
    const qreal left = line.cursorToX(inBlock);
    const qreal right = line.cursorToX(layout->nextCursorPosition(inBlock));
    return QPointF(origin.x() + (left + right) / 2, origin.y() + line.y() + line.height() / 2).toPoint();
}

// A shown paragraph view of `text`, recording what it hands over.
struct Paragraph {
    explicit Paragraph(const QString& text, int width = 400)
    {
        view.configure(
            text, ink, accent, std::nullopt, [this](const QString& word) { selected.append(word); },
            BookNativeTextView::TranslateAction([this](const QString& line) { translated.append(line); }));
        view.resize(width, view.fittingSize(width).height());
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    void click(qsizetype offset, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, glyphCentre(view, offset));
        // Two clicks of a test in a row are no double click.
        QTest::mouseMove(view.viewport(), QPoint(1, 1));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }

    BookNativeTextView view;
    QStringList selected;
    QStringList translated;
};

} // namespace

class BookPageTextViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(JapaneseWordTokenizer::shared().isAvailable()); }

    void marksOnlyWholeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("word");
        QTest::addColumn<QList<qsizetype>>("starts");
        // MeCab reads 日本 as one word: its 本 stays unmarked.
        QTest::newRow("inside a longer word")
            << QStringLiteral("日本の本を読む。") << std::optional<QString>(QStringLiteral("本")) << QList<qsizetype>{3};
        QTest::newRow("every occurrence") << QStringLiteral("猫が猫を見た。") << std::optional<QString>(QStringLiteral("猫"))
                                          << QList<qsizetype>{0, 2};
        QTest::newRow("spanning two words") << QStringLiteral("本を読む") << std::optional<QString>(QStringLiteral("本を"))
                                            << QList<qsizetype>{};
        QTest::newRow("empty word") << QStringLiteral("本を読む") << std::optional<QString>(QString()) << QList<qsizetype>{};
        QTest::newRow("no word") << QStringLiteral("本を読む") << std::optional<QString>() << QList<qsizetype>{};
        QTest::newRow("Latin, case-sensitive")
            << QStringLiteral("Tokyo and tokyo") << std::optional<QString>(QStringLiteral("Tokyo")) << QList<qsizetype>{0};
    }

    void marksOnlyWholeWords()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, word);
        QFETCH(QList<qsizetype>, starts);
        BookNativeTextView view;
        view.configure(
            text, ink, accent, word, [](const QString&) {}, std::nullopt);
        QList<qsizetype> marked;
        for (const TextRange& range : view.highlightedRanges()) {
            QCOMPARE(range.end - range.start, word->size());
            marked.append(range.start);
        }
        QCOMPARE(marked, starts);
        QCOMPARE(view.extraSelections().size(), starts.size());
        for (const QTextEdit::ExtraSelection& mark : view.extraSelections())
            QCOMPARE(mark.format.background().color().alphaF(), 0.2f);
    }

    void restylesOnlyOnChangeAndDropsOldMarks()
    {
        BookNativeTextView view;
        const QString text = QStringLiteral("猫が猫を見た。");
        view.configure(
            text, ink, accent, QStringLiteral("猫"), [](const QString&) {}, std::nullopt);
        QCOMPARE(view.highlightedRanges().size(), 2);
        const int styled = view.styleCount();
        view.configure(
            text, ink, accent, QStringLiteral("猫"), [](const QString&) {}, std::nullopt);
        QCOMPARE(view.styleCount(), styled);
        view.configure(
            text, ink, accent, std::nullopt, [](const QString&) {}, std::nullopt);
        QVERIFY(view.highlightedRanges().isEmpty());
        QVERIFY(view.extraSelections().isEmpty());
        QCOMPARE(view.styleCount(), styled + 1);
        QCOMPARE(view.document()->defaultFont().pixelSize(), 21);
        QCOMPARE(view.document()->documentMargin(), 0.0);
        QCOMPARE(view.document()->begin().blockFormat().lineHeight(), 8.0);
        QCOMPARE(view.toPlainText(), text);
    }

    void wordAtAnOffset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<std::optional<QString>>("word");
        const QString sentence = QStringLiteral("日本の本を読む。");
        QTest::newRow("first character") << sentence << qsizetype(0) << std::optional<QString>(QStringLiteral("日本"));
        QTest::newRow("second character") << sentence << qsizetype(1) << std::optional<QString>(QStringLiteral("日本"));
        QTest::newRow("full stop") << sentence << qsizetype(7) << std::optional<QString>();
        QTest::newRow("negative") << sentence << qsizetype(-1) << std::optional<QString>();
        QTest::newRow("past the end") << sentence << qsizetype(8) << std::optional<QString>();
        // A kanji beyond the basic plane is two UTF-16 units.
        QTest::newRow("surrogate pair") << QStringLiteral("「\U00020B9F」") << qsizetype(2)
                                        << std::optional<QString>(QStringLiteral("\U00020B9F"));
        QTest::newRow("Cyrillic") << QStringLiteral("Привет, мир") << qsizetype(9)
                                  << std::optional<QString>(QStringLiteral("мир"));
        QTest::newRow("white space") << QStringLiteral("猫 　犬") << qsizetype(2) << std::optional<QString>();
    }

    void wordAtAnOffset()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, offset);
        QFETCH(std::optional<QString>, word);
        BookNativeTextView view;
        view.configure(
            text, ink, accent, std::nullopt, [](const QString&) {}, std::nullopt);
        QCOMPARE(view.word(offset), word);
    }

    void singlePlainClickSelectsTheWordAroundIt()
    {
        Paragraph paragraph(QStringLiteral("日本の本を読む。"));
        paragraph.click(1);
        QCOMPARE(paragraph.selected, QStringList{QStringLiteral("日本")});
        paragraph.click(3);
        QCOMPARE(paragraph.selected, (QStringList{QStringLiteral("日本"), QStringLiteral("本")}));
        // An ideographic full stop alone is no word.
        paragraph.click(7);
        QCOMPARE(paragraph.selected.size(), 2);
    }

    void otherClicksSelectNothing()
    {
        Paragraph paragraph(QStringLiteral("日本の本を読む。"));
        // Shift-click.
        paragraph.click(3, Qt::ShiftModifier);
        QVERIFY(paragraph.selected.isEmpty());
        // Double click: Qt selects the word itself; no look-up.
        paragraph.view.setTextCursor(QTextCursor(paragraph.view.document()));
        QTest::mouseDClick(paragraph.view.viewport(), Qt::LeftButton, Qt::NoModifier, glyphCentre(paragraph.view, 3));
        QTest::mouseRelease(paragraph.view.viewport(), Qt::LeftButton, Qt::NoModifier, glyphCentre(paragraph.view, 3));
        QVERIFY(paragraph.selected.isEmpty());
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        // A drag that selects text.
        paragraph.view.setTextCursor(QTextCursor(paragraph.view.document()));
        QTest::mousePress(paragraph.view.viewport(), Qt::LeftButton, Qt::NoModifier, glyphCentre(paragraph.view, 0));
        QTest::mouseMove(paragraph.view.viewport(), glyphCentre(paragraph.view, 4));
        QTest::mouseRelease(paragraph.view.viewport(), Qt::LeftButton, Qt::NoModifier, glyphCentre(paragraph.view, 4));
        QVERIFY(paragraph.view.textCursor().hasSelection());
        QVERIFY(paragraph.selected.isEmpty());
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        // Right of the end of the last line, and below the text.
        paragraph.view.setTextCursor(QTextCursor(paragraph.view.document()));
        paragraph.view.resize(400, 200);
        const QPoint end = glyphCentre(paragraph.view, 7);
        QTest::mouseClick(paragraph.view.viewport(), Qt::LeftButton, Qt::NoModifier, end + QPoint(60, 0));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        QTest::mouseClick(paragraph.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 190));
        QVERIFY(paragraph.selected.isEmpty());
        QVERIFY(!paragraph.view.characterAt(end + QPoint(60, 0)));
        QCOMPARE(paragraph.view.characterAt(glyphCentre(paragraph.view, 6)), qsizetype(6));
    }

    void translatesExactlyTheSelection()
    {
        Paragraph paragraph(QStringLiteral("日本の本を読む。"));
        const auto lastTexts = [](QMenu* menu) {
            const QList<QAction*> actions = menu->actions();
            return std::pair{actions.size() >= 2 && actions[actions.size() - 2]->isSeparator(), actions.last()->text()};
        };
        std::unique_ptr<QMenu> plain(paragraph.view.menu(QPoint(5, 5)));
        QVERIFY(!plain->actions().isEmpty());
        QVERIFY(lastTexts(plain.get()).second != QStringLiteral("Перевести реплику"));

        QTextCursor selection(paragraph.view.document());
        selection.setPosition(3);
        selection.setPosition(7, QTextCursor::KeepAnchor);
        paragraph.view.setTextCursor(selection);
        std::unique_ptr<QMenu> menu(paragraph.view.menu(QPoint(5, 5)));
        QCOMPARE(lastTexts(menu.get()), std::pair(true, QStringLiteral("Перевести реплику")));
        menu->actions().last()->trigger();
        QCOMPARE(paragraph.translated, QStringList{QStringLiteral("本を読む")});

        // Without a translate action only the standard items.
        paragraph.view.configure(
            paragraph.view.paragraphText(), ink, accent, std::nullopt, [](const QString&) {}, std::nullopt);
        paragraph.view.setTextCursor(selection);
        std::unique_ptr<QMenu> without(paragraph.view.menu(QPoint(5, 5)));
        QCOMPARE(without->actions().size(), plain->actions().size());
    }

    void measuresOnceForAWidth()
    {
        BookNativeTextView view;
        view.configure(
            QString(300, QChar(0x732B)), ink, accent, std::nullopt, [](const QString&) {}, std::nullopt);
        QCOMPARE(view.fittingSize(0).width(), 1);
        QCOMPARE(view.fittingSize(-20).width(), 1);
        const QSize wide = view.fittingSize(700);
        const int resizes = view.containerResizeCount();
        QCOMPARE(view.fittingSize(700), wide);
        QCOMPARE(view.containerResizeCount(), resizes);
        QVERIFY(view.fittingSize(300).height() > wide.height());

        BookParagraphView paragraph;
        paragraph.setInputs(
            QStringLiteral("猫"), std::nullopt, [](const QString&) {}, std::nullopt);
        QCOMPARE(paragraph.sizeHint().width(), 760);
        QCOMPARE(paragraph.heightForWidth(760), paragraph.fittingSize(760).height());
    }
};

QTEST_MAIN(BookPageTextViewTest)
#include "tst_book_page_text_view.moc"
