// The mining command's selection step: sources are asked in order, the first
// capture with text wins unchanged, failures are kept only while nothing
// is found, and the clipboard is a source of its own.

#include "client/KorvanelError.h"
#include "core/ClipboardTextSource.h"
#include "core/TextCapturePipeline.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <memory>

using namespace korvanel;

namespace {

// Gives one scripted answer: a text, nothing (a null string), or a failure.
class ScriptedSource : public TextSource {
public:
    // With `fails` set, `text` becomes the detail of the thrown error instead of a capture. For
    // "nothing" it has to be null: an empty but non-null string would be handed out as a capture.
    explicit ScriptedSource(QString text, bool fails = false) : m_text(std::move(text)), m_fails(fails) {}
    QCoro::Task<std::optional<CapturedText>> extract() override
    {
        // Counted before the outcome is chosen, so a source that throws or gives nothing still
        // counts as asked.
        ++asked;
        if (m_fails)
            throw KorvanelError::permission(m_text);
        if (m_text.isNull())
            co_return std::nullopt;
        co_return CapturedText{m_text, CapturedText::Source::accessibility, std::nullopt};
    }
    int asked = 0;

private:
    QString m_text;
    bool m_fails;
};

// Makes a stored failure comparable with the plain names in the table. Any other exception type
// becomes "?", so it fails the comparison instead of escaping from the test.
QString failureName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KorvanelError& e) {
        return e.detail();
    } catch (...) {
        return QStringLiteral("?");
    }
}

} // namespace

// Each test function runs once per row of its `_data` partner. `run` builds scripted sources from
// the row and checks the text, the kept failure and how many sources were asked; `clipboard` puts
// the row's content on the real clipboard and reads it back through the source.
class TextCapturePipelineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each source: "=text" gives the text, "-" nothing, "!name" fails.
    void run_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("captured");  // null: none
        QTest::addColumn<QString>("lastError"); // null: none
        QTest::addColumn<int>("asked");
        QTest::newRow("no sources") << QStringList() << QString() << QString() << 0;
        // Asked is 1, so "later" is never reached, and the leading blanks and the line break
        // survive.
        QTest::newRow("the first with text wins, as read")
            << QStringList{QStringLiteral("=  漢字\n"), QStringLiteral("=later")} << QStringLiteral("  漢字\n") << QString() << 1;
        // U+3000, the ideographic space, counts as white space too. The blank text and the null
        // answer each send the pipeline on, so the third source is asked.
        QTest::newRow("blank captures are passed over")
            << QStringList{QStringLiteral("= \n\u3000"), QStringLiteral("-"), QStringLiteral("=語")} << QStringLiteral("語")
            << QString() << 3;
        QTest::newRow("a failure before a capture is dropped")
            << QStringList{QStringLiteral("!first"), QStringLiteral("=語")} << QStringLiteral("語") << QString() << 2;
        // The second failure replaces the first, and the source that then gives nothing does not
        // clear it.
        QTest::newRow("the last failure stays")
            << QStringList{QStringLiteral("!first"), QStringLiteral("!second"), QStringLiteral("-")} << QString()
            << QStringLiteral("second") << 3;
        // Neither a null answer nor a blank text is a failure, so both results stay null.
        QTest::newRow("nothing anywhere") << QStringList{QStringLiteral("-"), QStringLiteral("= ")} << QString() << QString()
                                          << 2;
    }
    void run()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, captured);
        QFETCH(QString, lastError);
        QFETCH(int, asked);
        // Owns the sources while `list` only borrows them. The pointers stay valid as the vector
        // grows, and the counters can still be read after the run.
        std::vector<std::unique_ptr<ScriptedSource>> owned;
        QList<TextSource*> list;
        for (const QString& s : sources) {
            if (s.startsWith(u'='))
                owned.push_back(std::make_unique<ScriptedSource>(s.mid(1)));
            else if (s.startsWith(u'!'))
                owned.push_back(std::make_unique<ScriptedSource>(s.mid(1), true));
            else
                owned.push_back(std::make_unique<ScriptedSource>(QString()));
            list.append(owned.back().get());
        }
        const TextCapturePipeline::Outcome outcome = QCoro::waitFor(TextCapturePipeline::run(list));
        QCOMPARE(outcome.captured ? outcome.captured->value : QString(), captured);
        QCOMPARE(outcome.lastError ? failureName(outcome.lastError) : QString(), lastError);
        // The sum shows where the pipeline stopped: two scripted sources with a total of 1 mean
        // the second was not asked.
        int total = 0;
        for (const auto& source : owned)
            total += source->asked;
        QCOMPARE(total, asked);
    }

    void clipboard_data()
    {
        QTest::addColumn<QString>("text");     // null: an image only
        QTest::addColumn<QString>("expected"); // null: nothing
        QTest::newRow("text between line breaks") << QStringLiteral("\n食べる\n") << QStringLiteral("\n食べる\n");
        QTest::newRow("only white space") << QStringLiteral(" \n\t\u3000") << QString();
        QTest::newRow("only an image") << QString() << QString();
    }
    void clipboard()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The clipboard is shared by all rows, so each row sets its own content before the source
        // reads it.
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A null text stands for the image case; setting the image replaces whatever text the row
        // before left there.
        if (text.isNull()) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            clipboard->setImage(image);
        } else {
            clipboard->setText(text);
        }
        ClipboardTextSource source(clipboard);
        const std::optional<CapturedText> captured = QCoro::waitFor(source.extract());
        if (expected.isNull()) {
            QVERIFY(!captured);
            return;
        }
        QVERIFY(captured);
        QCOMPARE(captured->value, expected);
        QCOMPARE(captured->source, CapturedText::Source::clipboard);
        QCOMPARE(captured->sourceTitle, std::optional<QString>(QStringLiteral("Буфер обмена")));
    }
};

QTEST_MAIN(TextCapturePipelineTest)
#include "tst_text_capture_pipeline.moc"
