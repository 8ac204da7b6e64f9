#pragma once
// Records the messages of one logging category for its lifetime: installs a
// Qt message handler, enables the category at every level, and on
// destruction puts back the previous handler and category filter. Messages
// of other categories pass on to the previous handler. Captures may nest
// (destroy them in reverse order).
//
//   LogCapture api; // "local.korvanel.app.API"
//   ... run the request ...
//   QCOMPARE(api.texts(), QStringList{...});

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvanel {

class LogCapture {
public:
    struct Message {
        QtMsgType type;
        QString text;
    };

    explicit LogCapture(QString category = QStringLiteral("local.korvanel.app.API"));
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString category() const { return m_category; }
    QList<Message> messages() const;
    // The texts of the recorded messages, in order.
    QStringList texts() const;
    void clear();

private:
    friend struct LogCaptureHooks;
    QString m_category;
    QByteArray m_categoryName;
    QList<Message> m_messages;
    LogCapture* m_outer = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    void (*m_previousFilter)(class QLoggingCategory*) = nullptr;
};

} // namespace korvanel
