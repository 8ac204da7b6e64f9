// The book loader: pages of 2400 grapheme clusters, chapter markup to text,
// package paths, EPUB packages and their fallbacks, plain text in UTF-8 or
// Shift_JIS, and hostile books refused with their exact texts.

#include "base/UnicodeText.h"
#include "library/LocalBookLoader.h"
#include "library/LocalMediaError.h"
#include "support/ZipBuilder.h"

#include "LibraryFixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace korvanel;
using namespace korvanel::test;

namespace {

const QString tooLarge = QStringLiteral("Книга слишком велика для текстового ридера.");
const QString noText = QStringLiteral("В книге не найден читаемый текст.");
const QString xmlFailure = QStringLiteral("Не удалось разобрать XML-файл книги.");

QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MediaFailure& failure) {
        return failure.key();
    }
    return QStringLiteral("(no failure)");
}

QList<qsizetype> lengths(const QStringList& pages)
{
    QList<qsizetype> counts;
    for (const QString& page : pages)
        counts.append(text::graphemeCount(page));
    return counts;
}

} // namespace

class BookLoaderTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

    QString book(const QString& name, const EpubBuilder& epub)
    {
        const QString path = m_folder.filePath(name);
        return epub.write(path) ? path : QString();
    }

    QString textFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }

private Q_SLOTS:
    void pagesHoldAtMost2400Characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("pages");
        QTest::newRow("one long paragraph, then one that joins") << QString(5000, QLatin1Char('a')) + QStringLiteral("\n\n")
                + QString(100, QLatin1Char('b')) << QList<qsizetype>{2400, 2400, 302};
        QTest::newRow("1200 and 1198 share a page") << QString(1200, QLatin1Char('a')) + QStringLiteral("\n\n")
                + QString(1198, QLatin1Char('b')) << QList<qsizetype>{2400};
        QTest::newRow("1200 and 1199 do not")
            << QString(1200, QLatin1Char('a')) + QStringLiteral("\n\n") + QString(1199, QLatin1Char('b'))
            << QList<qsizetype>{1200, 1199};
        QTest::newRow("empty pieces and white space go")
            << QStringLiteral("\n\n  \n\n\u3000a\u3000\n\n\n\nb  ") << QList<qsizetype>{4};
        QTest::newRow("nothing") << QStringLiteral(" \n\n\t ") << QList<qsizetype>{};
        // Family emoji (five UTF-16 units each... of several code points) count one each.
        QTest::newRow("clusters, not units")
            << QString(QStringLiteral("👨‍👩‍👧")).repeated(2401) << QList<qsizetype>{2400, 1};
    }

    void pagesHoldAtMost2400Characters()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, pages);
        const QStringList paged = LocalBookLoader::paginate(text);
        QCOMPARE(lengths(paged), pages);
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QCOMPARE(LocalBookLoader::paginate(crlf), paged);
    }

    void aPageJoinsParagraphsWithABlankLine()
    {
        QCOMPARE(LocalBookLoader::paginate(QStringLiteral("A\n\nB\nC")), QStringList{QStringLiteral("A\n\nB\nC")});
        // The pieces of a cut paragraph are not trimmed again.
        const QStringList cut = LocalBookLoader::paginate(QString(2399, QLatin1Char('a')) + QStringLiteral(" b"));
        QCOMPARE(cut.size(), 2);
        QCOMPARE(cut[1], QStringLiteral("b"));
        QVERIFY(cut[0].endsWith(QLatin1Char(' ')));
    }

    void chapterMarkupBecomesText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraphs") << QStringLiteral("<p>A</p><p>B</p>") << QStringLiteral("A\n\nB");
        QTest::newRow("line break") << QStringLiteral("a<br/>b") << QStringLiteral("a\n\nb");
        QTest::newRow("headings and items") << QStringLiteral("<h2>T</h2><ul><li>x</li><li>y</li></ul>")
                                            << QStringLiteral("T\n\nx\n\ny");
        QTest::newRow("entities") << QStringLiteral("a&nbsp;&lt;b&gt;") << QStringLiteral("a <b>");
        QTest::newRow("quotes") << QStringLiteral("&quot;q&quot; &#39;s&#39;") << QStringLiteral("\"q\" 's'");
        QTest::newRow("each entity once") << QStringLiteral("&amp;lt;b&amp;gt; &amp;quot;") << QStringLiteral("&lt;b&gt; &quot;");
        QTest::newRow("other entities stay")
            << QStringLiteral("&hellip;&#12354;&copy;") << QStringLiteral("&hellip;&#12354;&copy;");
        QTest::newRow("script and style") << QStringLiteral("x<script type=\"a\">if (a < b) {}</script>y<style>p{}</style>z")
                                          << QStringLiteral("xyz");
        QTest::newRow("capital script keeps its content")
            << QStringLiteral("a<SCRIPT>code</SCRIPT>b") << QStringLiteral("acodeb");
        QTest::newRow("unclosed script") << QStringLiteral("a<script>code") << QStringLiteral("acode");
        QTest::newRow("shortest script") << QStringLiteral("<script>1</script>k<script>2</script>") << QStringLiteral("k");
        QTest::newRow("head title stays") << QStringLiteral("<head><title>T</title></head><body><p>x</p></body>")
                                          << QStringLiteral("Tx");
        QTest::newRow("line feeds collapse") << QStringLiteral("a</p>\n\n\n</div>b") << QStringLiteral("a\n\nb");
        QTest::newRow("empty brackets stay") << QStringLiteral("a<>b") << QStringLiteral("a<>b");
        QTest::newRow("tag inside a tag") << QStringLiteral("<a <br> b>c") << QStringLiteral("c");
        QTest::newRow("break tag inside a tag") << QStringLiteral("x<a b=\"</p>\">y") << QStringLiteral("xy");
        QTest::newRow("unclosed tag") << QStringLiteral("a<b") << QStringLiteral("a<b");
    }

    void chapterMarkupBecomesText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(LocalBookLoader::htmlToText(html), text);
    }

    void tenThousandUnclosedScriptsGiveTheRightText()
    {
        QString html = QStringLiteral("<p>start</p>");
        for (int i = 0; i < 10'000; ++i)
            html += QStringLiteral("<script>x%1 ").arg(i % 10);
        html += QStringLiteral("<p>end</p>");
        const QString text = LocalBookLoader::htmlToText(html);
        QVERIFY(text.startsWith(QStringLiteral("start\n\nx0 x1 x2")));
        QVERIFY(text.endsWith(QStringLiteral("x9 end")));
    }

    void hrefsResolveInsideTheArchive_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("path");
        const QString opf = QStringLiteral("OEBPS/content.opf");
        QTest::newRow("fragment and escape")
            << QStringLiteral("Text/ch%201.xhtml#p3") << opf << QStringLiteral("OEBPS/Text/ch 1.xhtml");
        QTest::newRow("parent") << QStringLiteral("../Images/cover.jpg") << opf << QStringLiteral("Images/cover.jpg");
        QTest::newRow("above the root") << QStringLiteral("../../../x.jpg") << opf << QStringLiteral("x.jpg");
        QTest::newRow("dots") << QStringLiteral("./a/./b/../c.html") << opf << QStringLiteral("OEBPS/a/c.html");
        QTest::newRow("bad escape kept") << QStringLiteral("a%zz.html") << opf << QStringLiteral("OEBPS/a%zz.html");
        QTest::newRow("not UTF-8 kept") << QStringLiteral("a%FF.html") << opf << QStringLiteral("OEBPS/a%FF.html");
        QTest::newRow("UTF-8 escape") << QStringLiteral("%E3%81%82.html") << opf << QStringLiteral("OEBPS/あ.html");
        QTest::newRow("no package") << QStringLiteral("ch.html") << QString() << QStringLiteral("ch.html");
        QTest::newRow("package at the root")
            << QStringLiteral("/ch.html/") << QStringLiteral("content.opf") << QStringLiteral("ch.html");
    }

    void hrefsResolveInsideTheArchive()
    {
        QFETCH(QString, href);
        QFETCH(QString, package);
        QFETCH(QString, path);
        QCOMPARE(LocalBookLoader::resolved(href, package), path);
    }

    void readsAnEPUBThroughItsPackage()
    {
        const QString path = book(
            QStringLiteral("Book.EPUB"),
            EpubBuilder()
                .container(QStringLiteral("OEBPS/content.opf"))
                .package(QStringLiteral("OEBPS/content.opf"), QString(),
                         QStringLiteral("<opf:title xmlns:opf=\"x\">  Кокоро \n</opf:title>"
                                        "<meta name=\"cover\" content=\"cover\"/>"))
                .chapter(QStringLiteral("c1"), QStringLiteral("OEBPS/Text/ch 1.xhtml"), QStringLiteral("<p>Один</p><p>Два</p>"))
                .chapter(QStringLiteral("c2"), QStringLiteral("OEBPS/Text/ch2.xhtml"), QString(3000, QLatin1Char('x')))
                .chapter(QStringLiteral("c3"), QStringLiteral("OEBPS/Text/notes.xhtml"), QStringLiteral("skipped"), false)
                .item(QStringLiteral("cover"), QStringLiteral("../Images/cover.png"))
                .item(QStringLiteral("other"), QStringLiteral("Images/other.png"), QStringLiteral("cover-image"))
                .entry(QStringLiteral("Images/cover.png"), "cover bytes")
                .entry(QStringLiteral("OEBPS/toc.ncx"),
                       "<ncx><navMap><navPoint><content src=\"toc.ncx\"/></navPoint></navMap></ncx>"));
        const LocalBookDocument document = LocalBookLoader::document(path);
        QCOMPARE(document.title, std::optional<QString>(QStringLiteral("Кокоро")));
        QCOMPARE(lengths(document.pages), (QList<qsizetype>{9, 2400, 600}));
        QCOMPARE(document.pages.first(), QStringLiteral("Один\n\nДва"));
        QCOMPARE(document.coverData, std::optional<QByteArray>("cover bytes"));
    }

    void fallsBackWhereThePackageSaysNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<bool>("hasCover");

        QTest::newRow("no container: the first .opf")
            << book(QStringLiteral("nocontainer.epub"),
                    EpubBuilder()
                        .package(QStringLiteral("pkg/book.opf"))
                        .chapter(QStringLiteral("a"), QStringLiteral("pkg/a.html"), QStringLiteral("A"))
                        .item(QStringLiteral("img"), QStringLiteral("c.jpg"), QStringLiteral("nav  cover-image"))
                        .entry(QStringLiteral("pkg/c.jpg"), "jpg"))
            << QStringList{QStringLiteral("A")} << true;
        QTest::newRow("every itemref non-linear: natural order")
            << book(QStringLiteral("nonlinear.epub"),
                    EpubBuilder()
                        .container(QStringLiteral("content.opf"))
                        .package(QStringLiteral("content.opf"))
                        .chapter(QStringLiteral("c10"), QStringLiteral("ch10.xhtml"), QStringLiteral("ten"), false)
                        .chapter(QStringLiteral("c2"), QStringLiteral("ch2.xhtml"), QStringLiteral("two"), false)
                        .chapter(QStringLiteral("c1"), QStringLiteral("CH1.htm"), QStringLiteral("one"), false)
                        .itemref(QStringLiteral("c10"), false)
                        .itemref(QStringLiteral("missing")))
            << QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("ten")} << false;
        QTest::newRow("container names a missing package")
            << book(QStringLiteral("missingpackage.epub"),
                    EpubBuilder()
                        .container(QStringLiteral("OEBPS/nowhere.opf"))
                        .entry(QStringLiteral("b.html"), EpubBuilder::xhtml(QStringLiteral("b")))
                        .entry(QStringLiteral("a.html"), EpubBuilder::xhtml(QStringLiteral("a"))))
            << QStringList{QStringLiteral("a"), QStringLiteral("b")} << false;
        QTest::newRow("no package at all, names above the root skipped")
            << book(QStringLiteral("nopackage.epub"),
                    EpubBuilder()
                        .entry(QStringLiteral("../evil.html"), EpubBuilder::xhtml(QStringLiteral("evil")))
                        .entry(QStringLiteral("/abs.html"), EpubBuilder::xhtml(QStringLiteral("abs")))
                        .entry(QStringLiteral("text/1.xhtml"), EpubBuilder::xhtml(QStringLiteral("one"))))
            << QStringList{QStringLiteral("one")} << false;
        QTest::newRow("a chapter in another encoding is left out")
            << book(QStringLiteral("latin1.epub"),
                    EpubBuilder()
                        .container(QStringLiteral("content.opf"))
                        .package(QStringLiteral("content.opf"), QStringLiteral(" "))
                        .chapter(QStringLiteral("a"), QStringLiteral("a.html"), QStringLiteral("good"))
                        .item(QStringLiteral("b"), QStringLiteral("b.html"))
                        .itemref(QStringLiteral("b"))
                        .entry(QStringLiteral("b.html"), "<p>caf\xe9</p>")
                        .item(QStringLiteral("cover"), QStringLiteral("missing.jpg"), QStringLiteral("cover-image")))
            << QStringList{QStringLiteral("good")} << false;
    }

    void fallsBackWhereThePackageSaysNothing()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, pages);
        QFETCH(bool, hasCover);
        const LocalBookDocument document = LocalBookLoader::document(path);
        QCOMPARE(document.pages, pages);
        QCOMPARE(bool(document.coverData), hasCover);
        QVERIFY(!document.title);
    }

    void refusesHostileBooks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");

        QTest::newRow("no chapters") << book(QStringLiteral("empty.epub"),
                                             EpubBuilder().container(QStringLiteral("c.opf")).package(QStringLiteral("c.opf")))
                                     << noText;
        QTest::newRow("package over 2 MiB") << book(
            QStringLiteral("bigpackage.epub"),
            EpubBuilder()
                .container(QStringLiteral("c.opf"))
                .rawPackage(QStringLiteral("c.opf"), "<package>" + QByteArray(2'097'152, ' ') + "</package>")
                .entry(QStringLiteral("a.html"), "a"))
                                            << tooLarge;
        QTest::newRow("container over 1 MiB")
            << book(QStringLiteral("bigcontainer.epub"),
                    EpubBuilder().rawContainer(QByteArray(1'048'577, ' ')).entry(QStringLiteral("a.html"), "a"))
            << tooLarge;
        QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE package [<!ENTITY a \"aaaaaaaaaa\">";
        for (char level = 'b'; level <= 'j'; ++level) {
            bomb += QByteArray("<!ENTITY ") + level + " \"";
            for (int i = 0; i < 10; ++i)
                bomb += QByteArray("&") + char(level - 1) + ';';
            bomb += "\">";
        }
        bomb += "]><package><metadata><title>&j;</title></metadata></package>";
        QTest::newRow("entity expansion bomb") << book(QStringLiteral("bomb.epub"),
                                                       EpubBuilder()
                                                           .container(QStringLiteral("c.opf"))
                                                           .rawPackage(QStringLiteral("c.opf"), bomb)
                                                           .entry(QStringLiteral("a.html"), "a"))
                                               << xmlFailure;
        QTest::newRow("malformed container") << book(QStringLiteral("badxml.epub"),
                                                     EpubBuilder()
                                                         .rawContainer("<container><rootfile full-path=\"c.opf\"></container>")
                                                         .entry(QStringLiteral("a.html"), "a"))
                                             << xmlFailure;
        // One chapter of 700 KB named a hundred times: 70 MB extracted in all.
        EpubBuilder repeated;
        repeated.container(QStringLiteral("c.opf")).package(QStringLiteral("c.opf"));
        repeated.item(QStringLiteral("ch"), QStringLiteral("ch.html"))
            .entry(
                QStringLiteral("ch.html"),
                EpubBuilder::xhtml(QStringLiteral("<style>") + QString(700'000, QLatin1Char(' ')) + QStringLiteral("</style>x")));
        for (int i = 0; i < 100; ++i)
            repeated.itemref(QStringLiteral("ch"));
        QTest::newRow("one chapter a hundred times") << book(QStringLiteral("repeated.epub"), repeated) << tooLarge;

        QTest::newRow("chapter declares over 64 MiB")
            << book(QStringLiteral("bigchapter.epub"), EpubBuilder().entry(QStringLiteral("a.html"), QByteArray(67'108'865, ' ')))
            << tooLarge;

        QTest::newRow("damaged chapter") << book(
            QStringLiteral("crc.epub"),
            EpubBuilder().entry(QStringLiteral("a.html"), "<p>MARKER-text</p>", ZipBuilder::Compression::stored))
                                         << QStringLiteral("Архив повреждён: контрольная сумма не совпадает.");
        ZipBuilder::flipByteAfter(m_folder.filePath(QStringLiteral("crc.epub")), "MARKER-");

        QTest::newRow("not a ZIP") << textFile(QStringLiteral("plain.epub"), "just text")
                                   << QStringLiteral("Файл не является ZIP-архивом или повреждён.");
        QTest::newRow("empty text") << textFile(QStringLiteral("empty.txt"), QByteArray()) << noText;
        QTest::newRow("text of blank lines") << textFile(QStringLiteral("blank.txt"), " \n\n \r\n") << noText;
        QTest::newRow("neither UTF-8 nor Shift_JIS")
            << textFile(QStringLiteral("binary.txt"), QByteArray("\x80\x80\xff\xfe", 4)) << noText;
        QTest::newRow("text one byte over 64 MiB")
            << textFile(QStringLiteral("huge.txt"), QByteArray(67'108'865, 'a')) << tooLarge;
    }

    void refusesHostileBooks()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        QVERIFY(!path.isEmpty());
        QCOMPARE(failureOf([&] { LocalBookLoader::document(path); }), failure);
    }

    void neverFetchesAnExternalEntity()
    {
        const QString path =
            book(QStringLiteral("external.epub"),
                 EpubBuilder()
                     .container(QStringLiteral("c.opf"))
                     .rawPackage(QStringLiteral("c.opf"),
                                 "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                                 "<package><metadata><title>&x;</title></metadata></package>")
                     .entry(QStringLiteral("a.html"), "a"));
        const LocalBookDocument document = LocalBookLoader::document(path);
        QVERIFY(!document.title);
        QCOMPARE(document.pages, QStringList{QStringLiteral("a")});
    }

    void readsPlainTextInUTF8OrShiftJIS()
    {
        const QString utf8 = textFile(QStringLiteral("notes.md"), "Первый абзац.\r\n\r\nВторой\r\nабзац.");
        QCOMPARE(LocalBookLoader::document(utf8).pages, QStringList{QStringLiteral("Первый абзац.\n\nВторой\nабзац.")});
        // 日本語 in Shift_JIS, with Windows line ends.
        const QString sjis = textFile(QStringLiteral("sjis.txt"), QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n\r\nabc"));
        const LocalBookDocument document = LocalBookLoader::document(sjis);
        QCOMPARE(document.pages, QStringList{QStringLiteral("日本語\n\nabc")});
        QVERIFY(!document.title);
        QVERIFY(!document.coverData);
    }
};

QTEST_GUILESS_MAIN(BookLoaderTest)
#include "tst_book_loader.moc"
