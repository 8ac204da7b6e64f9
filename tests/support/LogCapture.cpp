/*
 * Keeps the live captures as a linked stack, innermost first, and points Qt's process-wide message
 * handler and category filter at LogCaptureHooks. A message is recorded by the innermost capture
 * of its category; without a match it goes to the handler that was there before the outermost
 * capture. One mutex guards the stack and the recorded messages, and it is released before a
 * message is forwarded or a hook is installed.
 */
#include "support/LogCapture.h"

#include <QLoggingCategory>

#include <cstdio>
#include <mutex>

namespace korvanel {

namespace {
// Messages may come from any thread.
std::mutex captureLock;
LogCapture* innermost = nullptr;
} // namespace

struct LogCaptureHooks {
    // Only the outermost capture saved a handler and filter from before all captures; an inner one
    // saved these hooks themselves, and forwarding to them would recurse without end. Call with
    // captureLock held.
    static LogCapture* outermost()
    {
        LogCapture* capture = innermost;
        while (capture && capture->m_outer)
            capture = capture->m_outer;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Picked under the lock but called after it, since a handler that logs in its turn would
        // otherwise lock the same non-recursive mutex twice.
        QtMessageHandler forward = nullptr;
        {
            std::lock_guard lock(captureLock);
            for (LogCapture* capture = innermost; capture; capture = capture->m_outer) {
                if (context.category && capture->m_categoryName == context.category) {
                    capture->m_messages.append({type, text});
                    return;
                }
            }
            if (LogCapture* outer = outermost())
                forward = outer->m_previousHandler;
        }
        if (forward) {
            forward(type, context, text);
        } else {
            const QString line = qFormatLogMessage(type, context, text);
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        }
    }

    static void filter(QLoggingCategory* category)
    {
        std::lock_guard lock(captureLock);
        LogCapture* outer = outermost();
        if (outer && outer->m_previousFilter)
            outer->m_previousFilter(category);
        // Runs after the earlier filter, so that a captured category ends up enabled whatever that
        // filter decided.
        for (LogCapture* capture = innermost; capture; capture = capture->m_outer) {
            if (capture->m_categoryName == category->categoryName()) {
                for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
                    category->setEnabled(type, true);
            }
        }
    }
};

LogCapture::LogCapture(QString category) : m_category(std::move(category)), m_categoryName(m_category.toUtf8())
{
    {
        std::lock_guard lock(captureLock);
        // Joins the stack before the handler is installed, so that the hook finds this capture
        // from its first message on.
        m_outer = innermost;
        innermost = this;
    }
    m_previousHandler = qInstallMessageHandler(&LogCaptureHooks::handle);
    // Qt calls the filter under its own registry lock: never hold ours while
    // installing. The first call only yields the filter that was there; the
    // second applies ours on top of it to every category.
    auto previous = QLoggingCategory::installFilter(&LogCaptureHooks::filter);
    {
        std::lock_guard lock(captureLock);
        m_previousFilter = previous;
    }
    QLoggingCategory::installFilter(&LogCaptureHooks::filter);
}

LogCapture::~LogCapture()
{
    {
        std::lock_guard lock(captureLock);
        Q_ASSERT(innermost == this);
        innermost = m_outer;
    }
    qInstallMessageHandler(m_previousHandler);
    // Re-evaluates every category with the filter that was there before.
    QLoggingCategory::installFilter(m_previousFilter);
}

QList<LogCapture::Message> LogCapture::messages() const
{
    std::lock_guard lock(captureLock);
    return m_messages;
}

QStringList LogCapture::texts() const
{
    std::lock_guard lock(captureLock);
    QStringList texts;
    for (const Message& message : m_messages)
        texts.append(message.text);
    return texts;
}

void LogCapture::clear()
{
    std::lock_guard lock(captureLock);
    m_messages.clear();
}

} // namespace korvanel
