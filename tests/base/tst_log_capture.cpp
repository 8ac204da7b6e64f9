/*
 * Checks that a capture records its own category at every level, passes other messages on, and
 * puts the logging rules back when it goes out of scope. The suite installs `recordForwarded` as
 * the message handler beneath the captures, so whatever they let through ends up in `forwarded`,
 * which is emptied before each test.
 */
#include "support/LogCapture.h"

#include <QLoggingCategory>
#include <QTest>

using korvanel::LogCapture;

namespace {
// Warnings only unless a filter says otherwise, like a quiet category of the
// application.
Q_LOGGING_CATEGORY(lcQuiet, "local.korvanel.test.quiet", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOther, "local.korvanel.test.other", QtWarningMsg)

QStringList forwarded;
// The handler that was active before the suite, put back once the tests are done.
QtMessageHandler outerHandler = nullptr;
void recordForwarded(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    forwarded.append(QString::fromUtf8(context.category) + QLatin1Char(':') + text);
}
} // namespace

class LogCaptureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { outerHandler = qInstallMessageHandler(recordForwarded); }
    void cleanupTestCase() { qInstallMessageHandler(outerHandler); }
    void init() { forwarded.clear(); }

    void recordsItsCategoryAtEveryLevel()
    {
        QVERIFY(!lcQuiet().isDebugEnabled());
        {
            LogCapture capture(QStringLiteral("local.korvanel.test.quiet"));
            QVERIFY(lcQuiet().isDebugEnabled());
            qCDebug(lcQuiet).noquote() << "one";
            qCInfo(lcQuiet).noquote() << "two";
            qCWarning(lcQuiet).noquote() << "three";
            // This category keeps its warning threshold, so the debug line is dropped before it
            // reaches a handler, while the warning below it is passed on.
            qCDebug(lcOther).noquote() << "hidden";
            qCWarning(lcOther).noquote() << "passed on";
            QCOMPARE(capture.texts(), (QStringList{"one", "two", "three"}));
            const auto messages = capture.messages();
            QCOMPARE(messages.size(), 3);
            QCOMPARE(messages[0].type, QtDebugMsg);
            QCOMPARE(messages[1].type, QtInfoMsg);
            QCOMPARE(messages[2].type, QtWarningMsg);
            capture.clear();
            QVERIFY(capture.texts().isEmpty());
        }
        QCOMPARE(forwarded, QStringList{QStringLiteral("local.korvanel.test.other:passed on")});
        // The category is back at its warning threshold, and the next warning goes to the outer
        // handler again.
        QVERIFY(!lcQuiet().isDebugEnabled());
        qCWarning(lcQuiet).noquote() << "after";
        QCOMPARE(forwarded.last(), QStringLiteral("local.korvanel.test.quiet:after"));
    }

    void capturesNest()
    {
        LogCapture outer(QStringLiteral("local.korvanel.test.quiet"));
        {
            LogCapture inner(QStringLiteral("local.korvanel.test.other"));
            // The inner capture doesn't want this category, so the message has to travel on to the
            // outer one.
            qCDebug(lcQuiet).noquote() << "q";
            qCDebug(lcOther).noquote() << "o";
            QCOMPARE(inner.texts(), QStringList{QStringLiteral("o")});
        }
        // Ending the inner capture undoes only its own rule; the outer category must still log
        // debug messages.
        QVERIFY(!lcOther().isDebugEnabled());
        QVERIFY(lcQuiet().isDebugEnabled());
        QCOMPARE(outer.texts(), QStringList{QStringLiteral("q")});
        // Both messages were taken by a capture, so nothing reached the handler beneath.
        QVERIFY(forwarded.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LogCaptureTest)
#include "tst_log_capture.moc"
