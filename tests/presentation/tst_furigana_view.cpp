/*
 * Drives FuriganaText widgets through their public calls and simulated input, and checks layout,
 * painting, selection, clipboard and accessible text. A fresh settings store in a temporary
 * directory is made before a test and shared by the localization and the widgets, so writing the
 * mode key is how a test switches a living widget. Item rectangles asked for at a given width
 * supply both the heights to compare and the points to click. The define has to come before the
 * QTest header: with it, mouse events travel through the handle of the top-level window, so a
 * widget must be shown before it is clicked.
 */
#define QTEST_QPA_MOUSE_HANDLING
// The furigana text as a widget: the mode follows the stored setting live,
// height for width, bottom-aligned items, one widget for any text, hostile
// service text drawn as text, selection and copy.

#include "base/SettingsStore.h"
#include "base/UnicodeText.h"
#include "model/KorvanelLocalization.h"
#include "presentation/FuriganaText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace korvanel;

namespace {

// The mode is stored as text under this key: "above", "inline" or "hidden". Other values read back
// as above, which modeFollowsSettingLive checks.
const QString modeKey = QStringLiteral("furiganaDisplayMode");

// Whether any pixel of `rect` in `image` differs from the background colour.
bool hasInk(const QImage& image, const QRect& rect, QRgb background)
{
    // Clipping keeps pixel() inside its valid coordinates. A rectangle wholly outside the image
    // becomes empty, the loops do not run and the answer is false.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Setting the alpha byte on both sides leaves just red, green and blue to compare, so
            // 0x00ffffff and 0xffffffff count as the same colour.
            if ((image.pixel(x, y) | 0xff000000u) != (background | 0xff000000u))
                return true;
        }
    }
    return false;
}

} // namespace

// QTest runs init and cleanup around each test function and each data row, so a mode stored by one
// row cannot leak into the next.
class FuriganaViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        // The language is written before the localization receives the store, so it finds the
        // choice already there.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanup()
    {
        // The localization was given a bare pointer, so it is cleared before the store is
        // destroyed. The store in turn goes before the directory that holds its file.
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
        directory.reset();
    }

    void modeFollowsSettingLive()
    {
        // Braces hold a base and its reading: {日本|にほん} is one item and 語 is the second.
        FuriganaText text(*store, QStringLiteral("{日本|にほん}語"));
        QCOMPARE(text.displayMode(), FuriganaDisplayMode::above); // nothing stored
        const QList<QRectF> above = text.itemRects(500);
        QCOMPARE(above.size(), 2);
        QVERIFY(above[0].height() > above[1].height()); // the reading stands over the base
        QCOMPARE(above[0].bottom(), above[1].bottom());
        // QRectF::right() is left plus width, without the minus one of QRect, so the 1 here is
        // purely the gap between the items.
        QCOMPARE(above[1].left(), above[0].right() + 1); // spacing 1

        store->set(modeKey, QStringLiteral("inline"));
        QCOMPARE(text.displayMode(), FuriganaDisplayMode::inline_);
        const QList<QRectF> inlined = text.itemRects(500);
        QVERIFY(inlined[0].width() > above[0].width()); // the reading beside the base
        QVERIFY(inlined[0].height() >= inlined[1].height() + 8);
        QCOMPARE(inlined[0].bottom(), inlined[1].bottom());
        QCOMPARE(inlined[1].left(), inlined[0].right()); // spacing 0

        store->set(modeKey, QStringLiteral("hidden"));
        QCOMPARE(text.displayMode(), FuriganaDisplayMode::hidden);
        // Without readings there are no item rectangles to report, yet the height must still come
        // out positive, since the text is laid out as a plain line.
        QVERIFY(text.itemRects(500).isEmpty());
        QCOMPARE(text.displayedText(), QStringLiteral("日本語"));
        QVERIFY(text.heightForWidth(500) > 0);
        QVERIFY(text.heightForWidth(500) < above[0].height()); // one line without readings

        store->set(modeKey, QStringLiteral("sideways"));
        QCOMPARE(text.displayMode(), FuriganaDisplayMode::above);
        // An unknown mode name falls back to above, and equality with the first rectangles shows
        // that passing through the other modes left nothing behind in the layout.
        QCOMPARE(text.itemRects(500), above);
        store->set(modeKey, qint64(1)); // not a text at all
        QCOMPARE(text.displayMode(), FuriganaDisplayMode::above);
    }

    void heightFollowsWidth()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout hands the widget to the window as its child, and the window on the stack
        // deletes it at the end of the test.
        auto* text = new FuriganaText(*store, QStringLiteral("{漢字|かんじ}とひらがな。").repeated(20));
        layout->addWidget(text);
        // The stretch takes the spare height of the 600 point window. Without it the text could be
        // given more than its height for width and the comparison below would fail.
        layout->addStretch();
        QVERIFY(text->hasHeightForWidth());
        window.resize(200, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The layout may settle only after the window is exposed, so this retries. With zero
        // margins the widget is as wide as the window, 200.
        QTRY_COMPARE(text->height(), text->heightForWidth(200));
        const int narrow = text->heightForWidth(200);
        QVERIFY(narrow > text->heightForWidth(400));
        // At this width everything fits on one line, whose height is that of its tallest item, a
        // group with its reading, rounded up to a whole point.
        QCOMPARE(text->heightForWidth(100000), int(std::ceil(text->itemRects(100000).first().height())));

        FuriganaText empty(*store, QStringLiteral("<br>")); // the clean-up leaves a line feed
        QCOMPARE(empty.heightForWidth(100), int(std::ceil(QFontMetricsF(empty.font()).height())));
        FuriganaText nothing(*store, QStringLiteral("<b></b>"));
        QCOMPARE(nothing.heightForWidth(100), 0);
        QCOMPARE(nothing.sizeHint(), QSize(0, 0));
    }

    // A line feed is an item like any character: it starts no new line.
    void lineFeedIsAnItem()
    {
        FuriganaText text(*store, QStringLiteral("ab\ncd"));
        const QList<QRectF> rects = text.itemRects(1000);
        // The five items are a, b, the line feed, c and d, which makes index 2 the line feed with
        // its zero width.
        QCOMPARE(rects.size(), 5);
        for (const QRectF& rect : rects)
            QCOMPARE(rect.top(), rects.first().top());
        QCOMPARE(rects[2].width(), 0.0);
    }

    // Whatever the service sends is drawn as text by the one widget: markup
    // is cleaned or shown as typed, no grapheme is split, nothing hangs.
    void drawsHostileTextAsText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // Tags go but their content stays, hence the x of the script. The escaped <i> is decoded
        // to visible characters and is not then removed as a tag.
        QTest::newRow("html") << QStringLiteral("<b>猫</b>&lt;i&gt;<script>x</script>") << QStringLiteral("猫<i>x");
        QTest::newRow("image") << QStringLiteral("<img src=\"file:///etc/passwd\">犬") << QStringLiteral("犬");
        // Just the well-formed groups collapse to their base: {食|た べ} gives 食, {|} stays as typed,
        // and {{x|y} keeps its outer brace before the x.
        QTest::newRow("unbalanced ruby") << QStringLiteral("{食|た べ}る{|}{{x|y}") << QStringLiteral("食る{|}{x");
        // Eleven graphemes repeated 500 times make 5500 items to lay out and paint.
        QTest::newRow("5000 characters") << QStringLiteral("あいうえお漢字ABC😀").repeated(500)
                                         << QStringLiteral("あいうえお漢字ABC😀").repeated(500);
        // Five graphemes built from several code points each: joined sequences, a skin tone, a
        // pair of regional letters and an e with a combining accent.
        QTest::newRow("emoji sequences") << QStringLiteral("👨‍👩‍👧‍👦🏳️‍🌈👍🏽🇯🇵e\u0301")
                                         << QStringLiteral("👨‍👩‍👧‍👦🏳️‍🌈👍🏽🇯🇵e\u0301");
    }

    void drawsHostileTextAsText()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        for (const QString& mode : {QStringLiteral("above"), QStringLiteral("inline"), QStringLiteral("hidden")}) {
            store->set(modeKey, mode);
            FuriganaText text(*store, value);
            text.resize(300, text.heightForWidth(300));
            QCOMPARE(text.displayedText(), shown);
            // grab() paints the widget without showing it, so no window has to be exposed for this
            // test.
            const QImage image = text.grab().toImage();
            QVERIFY(!image.isNull());
            QVERIFY(text.findChildren<QWidget*>().isEmpty());
            if (mode != QStringLiteral("hidden")) {
                const QList<QRectF> rects = text.itemRects(300);
                // As many rectangles as segments means that layout neither drops an item nor
                // splits one.
                QCOMPARE(rects.size(), FuriganaText::segments(FuriganaText::sanitized(value)).size());
                for (const QRectF& rect : rects)
                    QVERIFY(rect.right() <= 300 || rect.left() == 0); // only an item alone on its line overflows
            }
        }
        // The displayed text has no ruby group left in it, so segmenting it again must give one
        // segment per grapheme.
        QCOMPARE(text::graphemeCount(shown), FuriganaText::segments(shown).size());
    }

    void paintsReadingsAboveOnlyWhenShown()
    {
        store->set(modeKey, QStringLiteral("above"));
        FuriganaText text(*store, QStringLiteral("{日|に}"));
        const QRectF item = text.itemRects(300).first();
        text.resize(300, text.heightForWidth(300));
        const QRgb background = text.palette().color(QPalette::Window).rgb();
        const QImage above = text.grab().toImage();
        // The reading band over the base holds ink.
        QVERIFY(hasInk(above, QRect(0, 0, int(item.width()), 6), background));

        store->set(modeKey, QStringLiteral("hidden"));
        // Truncating the item height makes the check stricter: the hidden mode must save at least
        // the reading band, not just a fraction of a point.
        QVERIFY(text.heightForWidth(300) < int(item.height()));
    }

    void selectsWholeItemsAndCopies()
    {
        store->set(modeKey, QStringLiteral("above"));
        FuriganaText text(*store, QStringLiteral("猫{日本|にほん}語です"));
        text.resize(400, text.heightForWidth(400));
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        const QList<QRectF> rects = text.itemRects(400);
        // Gives a point at a fraction of an item's width, halfway down. The items are 0 猫, 1 the
        // group 日本, 2 語, 3 で and 4 す.
        const auto mid = [&](int i, qreal fraction) {
            return QPoint(int(rects[i].left() + rects[i].width() * fraction), int(rects[i].center().y()));
        };

        // Not selectable: a drag selects nothing.
        QTest::mousePress(&text, Qt::LeftButton, {}, mid(0, 0.1));
        QTest::mouseMove(&text, mid(3, 0.9));
        QTest::mouseRelease(&text, Qt::LeftButton, {}, mid(3, 0.9));
        QCOMPARE(text.selectedText(), QString());

        text.setSelectable(true);
        // From the start of 猫 into the left half of the ruby group: the group is not cut.
        QTest::mousePress(&text, Qt::LeftButton, {}, mid(0, 0.1));
        QTest::mouseMove(&text, mid(1, 0.3));
        QTest::mouseRelease(&text, Qt::LeftButton, {}, mid(1, 0.3));
        QCOMPARE(text.selectedText(), QStringLiteral("猫"));
        // Past the middle of the group, backwards from で: the group comes whole, without its reading.
        QTest::mousePress(&text, Qt::LeftButton, {}, mid(3, 0.9));
        // An end of the drag snaps to the nearer edge of its item. At 0.7 that is the right edge
        // of the group, so the group stays out; at 0.4 below it is the left edge, so the group
        // comes in.
        QTest::mouseMove(&text, mid(1, 0.7));
        QTest::mouseRelease(&text, Qt::LeftButton, {}, mid(1, 0.7));
        QCOMPARE(text.selectedText(), QStringLiteral("語で"));
        QTest::mousePress(&text, Qt::LeftButton, {}, mid(3, 0.9));
        QTest::mouseMove(&text, mid(1, 0.4));
        QTest::mouseRelease(&text, Qt::LeftButton, {}, mid(1, 0.4));
        QCOMPARE(text.selectedText(), QStringLiteral("日本語で"));

        // Emptied first, so that text left from before cannot pass for a successful copy.
        QApplication::clipboard()->clear();
        text.setFocus();
        QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("日本語で"));
        QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text.selectedText(), QStringLiteral("猫日本語です"));

        // The hidden mode selects between characters of the one text line.
        store->set(modeKey, QStringLiteral("hidden"));
        // Taken from the new mode, because the line without readings is lower than the one the
        // item rectangles above described.
        const int y = text.heightForWidth(400) / 2;
        // QTest replaces a null point with the widget's centre. The nonzero y keeps this one at
        // the left edge.
        QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(0, y));
        QTest::mouseMove(&text, QPoint(390, y));
        QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(390, y));
        QCOMPARE(text.selectedText(), QStringLiteral("猫日本語です"));
    }

    // However the mouse moves over the plain text of the hidden mode, the
    // selection holds whole emoji sequences.
    void hiddenSelectionKeepsClustersWhole()
    {
        store->set(modeKey, QStringLiteral("hidden"));
        FuriganaText text(*store, QStringLiteral("a👨‍👩‍👧b🏳️‍🌈c👍🏽"));
        text.setSelectable(true);
        text.resize(400, text.heightForWidth(400));
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        const QString shown = text.displayedText();
        const int y = text.height() / 2;
        QSet<QString> seen;
        // Each step drags afresh from the left edge to x, so the selection under test starts at
        // the beginning of the text.
        for (int x = 1; x < 200; ++x) {
            QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(0, y));
            QTest::mouseMove(&text, QPoint(x, y));
            QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(x, y));
            const QString selected = text.selectedText();
            // A selection that cut a cluster would still count the fragment as a grapheme, and the
            // prefix of that many graphemes would hold the whole cluster, so the two would differ.
            QCOMPARE(selected, text::graphemePrefix(shown, text::graphemeCount(selected)));
            seen.insert(selected);
        }
        // Six clusters allow seven different selections, counting the empty one. Asking for four
        // keeps the test from passing on empty selections alone.
        QVERIFY(seen.size() >= 4); // the sweep went over several clusters
    }

    void readsOutItsText()
    {
        FuriganaText text(*store, QStringLiteral("{日本|にほん}<b>語</b>"));
        // Qt owns the returned interface, so the test does not delete it.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&text);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("日本語"));
    }

private:
    // Members are destroyed in reverse order, so the store declared below goes before its
    // directory even if cleanup has not run.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(FuriganaViewTest)
#include "tst_furigana_view.moc"
