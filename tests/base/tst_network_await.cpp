/*
 * Exercises awaitFinished(), which suspends a coroutine until a QNetworkReply ends, against a
 * local TCP server that stays silent until a test calls answer(). A test starts a GET, watches the
 * outcome of the wait and triggers one way of ending it: cancellation, a response, a closed
 * connection or destruction of the reply. An HTTP or transport error on the reply still makes a
 * successful wait, whereas cancellation and destruction do not. The server lives on the test's own
 * thread, so the event loop must turn before it can accept or answer anything.
 */
#include "support/Waits.h"
#include "base/NetworkAwait.h"

#include "TaskOutcome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

using namespace korvanel;

// A local server that accepts connections and answers only when told to.
class SilentServer {
public:
    SilentServer()
    {
        // No port is given, so the system picks a free one and url() has to read it back through
        // serverPort().
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                // A connection that arrives after answer() gets the stored bytes at once, without
                // waiting for its request.
                if (m_answer)
                    reply(socket);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.serverPort())); }
    // Request bytes have reached the server.
    bool hasRequest() const
    {
        // Nothing here reads from the sockets, so request bytes stay buffered and a later poll
        // still finds them.
        for (QTcpSocket* socket : m_sockets) {
            if (socket->bytesAvailable() > 0)
                return true;
        }
        return false;
    }
    // Sends `bytes` on every connection, also later ones (Qt retries a GET
    // whose connection closed); empty bytes close the connection instead.
    void answer(const QByteArray& bytes)
    {
        m_answer = bytes;
        for (QTcpSocket* socket : m_sockets)
            reply(socket);
    }

private:
    void reply(QTcpSocket* socket)
    {
        // Dereferences m_answer unchecked, so it must be set before the call, as it is in both
        // callers.
        if (m_answer->isEmpty())
            socket->disconnectFromHost();
        else
            socket->write(*m_answer);
    }

    QTcpServer m_server;
    // Unset until answer() is called. An empty array is an answer in its own right, so emptiness
    // cannot mean that none was given yet.
    std::optional<QByteArray> m_answer;
    // The sockets are children of m_server, which owns and deletes them.
    QList<QTcpSocket*> m_sockets;
};

class NetworkAwaitTest : public QObject {
    Q_OBJECT
private:
    // Parent of the replies it creates: one that a test does not delete lives on until this object
    // goes.
    QNetworkAccessManager m_network;

    QNetworkReply* get(const SilentServer& server) { return m_network.get(QNetworkRequest(server.url())); }

private Q_SLOTS:
    void cancelAbortsTheReplyAtOnce()
    {
        SilentServer server;
        // The deleter also runs when a failed check returns early from the test, and leaves the
        // deletion to the event loop.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(get(server), [](QNetworkReply* r) { r->deleteLater(); });
        CancelSource source;
        auto outcome = watch(awaitFinished(reply.get(), source.token()));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasRequest(), kNetworkWait);
        QVERIFY(!outcome->finished);

        // No event loop turn lies between this call and the checks, so cancel() itself has to
        // abort the reply and end the wait.
        source.cancel();
        QVERIFY(outcome->cancelled());
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // Nothing may resume the finished wait later.
        QTest::qWait(20);
    }

    void cancelledBeforeTheWaitAbortsAtOnce()
    {
        SilentServer server;
        QNetworkReply* reply = get(server);
        CancelSource source;
        // Cancelled before the wait exists, so awaitFinished() must look at the token's state on
        // entry and not just react to a later cancel().
        source.cancel();
        auto outcome = watch(awaitFinished(reply, source.token()));
        QVERIFY(outcome->cancelled());
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        reply->deleteLater();
    }

    // The wait leaves status and errors to its caller.
    void returnsWhenTheReplyFinishesWhateverItsOutcome_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok") << 200
                             << int(QNetworkReply::NoError);
        QTest::newRow("503") << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                             << 503 << int(QNetworkReply::ServiceUnavailableError);
        // No status line arrives in this row, so the status attribute is an invalid QVariant,
        // which toInt() turns into the expected 0.
        QTest::newRow("closed without an answer") << QByteArray() << 0 << int(QNetworkReply::RemoteHostClosedError);
    }

    void returnsWhenTheReplyFinishesWhateverItsOutcome()
    {
        QFETCH(QByteArray, response);
        QFETCH(int, status);
        QFETCH(int, error);
        SilentServer server;
        QNetworkReply* reply = get(server);
        CancelSource source;
        auto outcome = watch(awaitFinished(reply, source.token()));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasRequest(), kNetworkWait);
        server.answer(response);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(int(reply->error()), error);
        source.cancel(); // after the end: no effect on the reply
        QCOMPARE(int(reply->error()), error);
        reply->deleteLater();
    }

    void finishedReplyReturnsAtOnce()
    {
        SilentServer server;
        QNetworkReply* reply = get(server);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasRequest(), kNetworkWait);
        server.answer("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kNetworkWait);
        // The finished signal has already gone out, so a wait that merely connected to it would
        // hang.
        auto outcome = watch(awaitFinished(reply, CancelToken()));
        QVERIFY(outcome->succeeded());
        reply->deleteLater();
    }

    void replyDestroyedDuringTheWaitEndsIt()
    {
        SilentServer server;
        QPointer<QNetworkReply> reply = get(server);
        CancelSource source;
        auto outcome = watch(awaitFinished(reply, source.token()));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasRequest(), kNetworkWait);
        // Deletes directly instead of through deleteLater(), so the destruction itself must end
        // the wait before the next line runs.
        delete reply.data();
        QVERIFY(outcome->failedWith<TransportError>());
        // The reply no longer exists; a cancel callback still registered for it would reach a
        // dangling pointer here.
        source.cancel();
    }
};

QTEST_GUILESS_MAIN(NetworkAwaitTest)
#include "tst_network_await.moc"
