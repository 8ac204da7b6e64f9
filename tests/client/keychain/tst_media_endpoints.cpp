// The media transfers against the stand-in service: the multipart bodies of
// an upload and an animation compared byte for byte (with the boundary read
// back from the Content-Type header), the header order, the size limits
// checked before the token is read, the answer check, and the download of a
// stored file with no header of the client's own after its address checks.
// Runs against a real Secret Service (see tests/support/with-keyring.sh).

#include "EndpointRig.h"

#include "client/MultipartFormBody.h"
#include "model/CardActionRecords.h"

#include <QRegularExpression>

using namespace korvanel;

namespace {

// A well-formed answer for the upload tests: "ok" is true and the url is a path under /api/media/,
// so it passes the answer check. The tests compare its url and name with the decoded outcome, so a
// change here must be repeated there.
const QByteArray stored = R"({"ok":true,"url":"/api/media/m-1.jpg","name":"m-1.jpg"})";

// The boundary named by a multipart Content-Type, checked for its form:
// "Boundary-" and an upper-case UUID, 45 characters.
QByteArray boundaryOf(const StandInRequest& request)
{
    const QByteArray contentType = headerOf(request, "Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    // Any other content type gives an empty result, which the callers turn into a failure with
    // QVERIFY(!isEmpty()).
    if (!contentType.startsWith(prefix))
        return {};
    const QByteArray boundary = contentType.mid(prefix.size());
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    // 45 is 9 characters for "Boundary-" plus 36 for the UUID (8+4+4+4+12 digits and 4 hyphens).
    // The whole remainder must match, so quotes around the boundary or a further parameter after
    // it also give an empty result.
    return boundary.size() == 45 && form.match(QString::fromLatin1(boundary)).hasMatch() ? boundary : QByteArray();
}

// The position of each header among those received, or -1.
qsizetype positionOf(const StandInRequest& request, const QByteArray& name)
{
    // The first match wins if a header is repeated. Names are compared without regard to case, as
    // HTTP defines them.
    for (qsizetype i = 0; i < request.headers.size(); ++i) {
        if (request.headers[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Makes count frames of size bytes each. The fill byte runs from 'a' to 'z' and starts again, so
// frame 0 is all 'a', frame 25 all 'z' and frame 26 all 'a' again; neighbouring frames differ,
// which would show a swap.
QList<QByteArray> frames(int count, qsizetype size)
{
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list.append(QByteArray(size, char('a' + i % 26)));
    return list;
}

} // namespace

// Each test starts m_rig with the answer it needs, makes one call through m_rig.client and then
// reads back what the service received. The calls are coroutines, so a test holds the watched
// outcome and lets the event loop run until it is finished before looking at the value, the error
// or the requests.
class MediaEndpointsTest : public QObject {
    Q_OBJECT

    EndpointRig m_rig;

    // Arguments of the calls in tables (a captureless coroutine lambda cannot carry them).
    static inline QByteArray s_data;
    // Static because the coroutine lambdas have no access to the test object. A test has to fill
    // these before it starts the call that reads them.
    static inline QList<QByteArray> s_frames;
    static inline QUrl s_url;

    // Checks the headers of a multipart upload as received and returns its boundary.
    QByteArray verifyUploadHeaders(const StandInRequest& sent, const QByteArray& path)
    {
        // QCOMPARE and QVERIFY leave the enclosing function with a bare return, which would not
        // compile in one that returns a QByteArray. The lambda returns void, so they can be used
        // here, and the failure is picked up below through currentTestFailed().
        [&] {
            QCOMPARE(sent.method, QByteArray("POST"));
            QCOMPARE(sent.target, path);
            QCOMPARE(headerOf(sent, "Authorization"), QByteArray("Bearer ") + EndpointRig::token);
            QCOMPARE(headerOf(sent, "Accept"), QByteArray("application/json"));
            const qsizetype authorization = positionOf(sent, "Authorization");
            const qsizetype contentType = positionOf(sent, "Content-Type");
            const qsizetype accept = positionOf(sent, "Accept");
            // Only the first position needs a test against -1: a missing Content-Type or Accept
            // has position -1 and already fails one of the two comparisons.
            QVERIFY(authorization >= 0 && authorization < contentType && contentType < accept);
        }();
        // A failed check above also comes back as an empty boundary, so the caller stops at its
        // own QVERIFY and does not go on to compare bodies.
        return QTest::currentTestFailed() ? QByteArray() : boundaryOf(sent);
    }

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // a row does not inherit a running service from the row before.
    void cleanup() { m_rig.stop(); }

    void uploadsOneFileAsMultipart_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeType");
        // The expected header block of the part, up to and including the blank line before the
        // data. In the first row the data's length, 21, is given explicitly because the data
        // begins with a NUL byte, at which a plain C string would end.
        QTest::addColumn<QByteArray>("partHead");
        // Data that looks like multipart framing is sent unchanged.
        QTest::newRow("file") << QByteArray("\x00\x01\r\n--Boundary-X--\r\n\xff", 21) << "context.jpg"
                              << "image/jpeg"
                              << QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"context.jpg\"\r\n"
                                            "Content-Type: image/jpeg\r\n\r\n");
        // A quote becomes an apostrophe, each line break a space, NUL is dropped.
        QTest::newRow("header values made safe")
            << QByteArray("abc") << QString::fromUtf8("клип \"1\"\r\n.m4a\u2028x") + QChar(0) + "y"
            << "audio/mp4\n; x=\"y\""
            << QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"")
                + QString::fromUtf8("клип '1'  .m4a xy").toUtf8() + "\"\r\nContent-Type: audio/mp4 ; x='y'\r\n\r\n";
        // An empty file is accepted and still makes a part: the blank line that ends the part head
        // is followed at once by the line break of the closing boundary.
        QTest::newRow("empty file") << QByteArray() << "empty.bin"
                                    << "application/octet-stream"
                                    << QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"empty.bin\"\r\n"
                                                  "Content-Type: application/octet-stream\r\n\r\n");
        // The largest size that is accepted. The row "upload one byte over 8 MiB" in
        // refusesMediaOverTheLimits_data is its counterpart; together they fix the limit as
        // inclusive.
        QTest::newRow("exactly 8 MiB") << QByteArray(KorvanelAPIClient::maximumUploadBytes, 'z') << "big.png"
                                       << "image/png"
                                       << QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"big.png\"\r\n"
                                                     "Content-Type: image/png\r\n\r\n");
    }

    void uploadsOneFileAsMultipart()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        QFETCH(QByteArray, partHead);
        m_rig.start(stored);
        // The call only makes progress while the event loop runs, which the QTRY macro on the next
        // line sees to.
        const auto outcome = watch(m_rig.client.uploadMedia(data, fileName, mimeType));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        QCOMPARE(outcome->value->url, QStringLiteral("/api/media/m-1.jpg"));
        QCOMPARE(outcome->value->name, QStringLiteral("m-1.jpg"));

        QCOMPARE(m_rig.service->requestCount(), 1);
        const StandInRequest sent = m_rig.service->request(0);
        // The boundary is new for every call, so the expected body can only be put together after
        // the request has arrived.
        const QByteArray boundary = verifyUploadHeaders(sent, "/api/media/store");
        QVERIFY(!boundary.isEmpty());
        // One part between an opening and a closing boundary. With a boundary of 45 characters the
        // framing adds 102 bytes: 49 for the opening line and 53 for the line break, the closing
        // boundary and its own line break. So the body has 102 bytes more than partHead and data
        // together.
        const QByteArray expected = "--" + boundary + "\r\n" + partHead + data + "\r\n--" + boundary + "--\r\n";
        // Comparing the sizes first reports a wrong length in numbers. The bytes are then compared
        // with a plain ==, so a failure does not try to print a body of up to 8 MiB.
        QCOMPARE(sent.body.size(), expected.size());
        QVERIFY(sent.body == expected);
    }

    void uploadsAnAnimationAsMultipart()
    {
        m_rig.start(stored);
        // The first frame has exactly the largest size allowed for a frame. The second ends in a
        // line break of its own, which must survive in front of the line break that belongs to the
        // next boundary. Two frames are enough to be accepted; a single one is refused, see
        // refusesMediaOverTheLimits_data.
        const QList<QByteArray> sentFrames{QByteArray(KorvanelAPIClient::maximumFrameBytes, '\xd8'), QByteArray("\xff\xd8\r\n")};
        const auto outcome = watch(m_rig.client.animateMedia(sentFrames));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        QCOMPARE(outcome->value->url, QStringLiteral("/api/media/m-1.jpg"));

        QCOMPARE(m_rig.service->requestCount(), 1);
        const StandInRequest sent = m_rig.service->request(0);
        // Every part carries the same field name, "frames"; only the number in the file name,
        // counted from 0, tells them apart. The expected body below therefore also fixes the order
        // of the frames.
        const QByteArray b = verifyUploadHeaders(sent, "/api/media/animate");
        QVERIFY(!b.isEmpty());
        // No preamble: the body starts with the first boundary.
        const QByteArray expected = "--" + b
            + "\r\nContent-Disposition: form-data; name=\"frames\"; filename=\"frame-0.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\n"
            + sentFrames[0]
            + "\r\n"
              "--"
            + b
            + "\r\nContent-Disposition: form-data; name=\"frames\"; filename=\"frame-1.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\n"
            + sentFrames[1]
            + "\r\n"
              "--"
            + b + "--\r\n";
        QCOMPARE(sent.body.size(), expected.size());
        QVERIFY(sent.body == expected);
    }

    // Part numbers run on without leading zeros; each call has its own boundary.
    void numbersEveryFrame()
    {
        const QByteArray a = MultipartFormBody::makeBoundary();
        const QByteArray b = MultipartFormBody::makeBoundary();
        QVERIFY(a != b);
        // The body is built directly, without a service or a token. One-byte frames cannot contain
        // the boundary, so the count below sees the framing alone.
        const QByteArray body = MultipartFormBody::animation(a, frames(24, 1));
        // The search text includes ".jpg" and the closing quote, so frame 1 is not found inside
        // "frame-10.jpg", and a padded "frame-01.jpg" would not count as frame 1.
        for (int n = 0; n < 24; ++n)
            QVERIFY(body.contains("filename=\"frame-" + QByteArray::number(n) + ".jpg\""));
        // 24 opening boundaries and the closing one, which begins with the same "--" and boundary.
        QCOMPARE(body.count("--" + a), 25);
        QVERIFY(body.endsWith("\r\n--" + a + "--\r\n"));
    }

    // The limits are checked before the token is read: with no token stored
    // the call still fails as too large, and nothing is sent.
    void refusesMediaOverTheLimits_data()
    {
        // One test body serves both calls, so each row fills data or frames and leaves the other
        // empty.
        QTest::addColumn<EndpointCall>("call");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QByteArray>>("frames");
        // The client is a parameter taken by value: a coroutine keeps its parameters in its own
        // frame, so they stay valid after it is suspended. The empty string only satisfies the
        // return type of EndpointCall; a refused call does not get that far.
        const EndpointCall upload = [](KorvanelAPIClient c) -> QCoro::Task<QString> {
            co_await c.uploadMedia(s_data, QStringLiteral("a.png"), QStringLiteral("image/png"));
            co_return QString();
        };
        const EndpointCall animate = [](KorvanelAPIClient c) -> QCoro::Task<QString> {
            co_await c.animateMedia(s_frames);
            co_return QString();
        };
        QTest::newRow("upload one byte over 8 MiB")
            << upload << QByteArray(KorvanelAPIClient::maximumUploadBytes + 1, 'z') << QList<QByteArray>();
        // Too few frames are reported with the same kind, fileTooLarge, as too many or too large
        // ones.
        QTest::newRow("one frame") << animate << QByteArray() << frames(1, 10);
        QTest::newRow("25 frames") << animate << QByteArray() << frames(25, 10);
        QList<QByteArray> withEmpty = frames(5, 10);
        // The count of five is acceptable and the other frames are small, so only the empty frame
        // can be the reason for the refusal.
        withEmpty[3].clear();
        QTest::newRow("an empty frame") << animate << QByteArray() << withEmpty;
        QList<QByteArray> withLarge = frames(5, 10);
        // One byte more than the first frame of uploadsAnAnimationAsMultipart, which is accepted.
        withLarge[2] = QByteArray(KorvanelAPIClient::maximumFrameBytes + 1, 'x');
        QTest::newRow("a frame one byte over") << animate << QByteArray() << withLarge;
    }

    void refusesMediaOverTheLimits()
    {
        QFETCH(EndpointCall, call);
        QFETCH(QByteArray, data);
        // This local hides the helper function frames() for the rest of the test.
        QFETCH(QList<QByteArray>, frames);
        m_rig.start();
        // With no token stored, a call that read it first would end in missingToken, so the
        // expected fileTooLarge proves the order of the checks.
        m_rig.store.remove();
        // Must be set before verifyRefused starts the coroutine, which reads them when it runs.
        // They are cleared afterwards because statics would otherwise keep more than 8 MiB alive
        // into the next row.
        s_data = data;
        s_frames = frames;
        m_rig.verifyRefused(call, {KorvanelError::Kind::fileTooLarge});
        s_data.clear();
        s_frames.clear();
    }

    void uploadsNeedTheToken()
    {
        m_rig.start(stored);
        m_rig.store.remove();
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                // Two small frames are within the limits, so the call gets past the size checks
                // and fails on the token. This is the other half of refusesMediaOverTheLimits.
                co_await c.animateMedia(frames(2, 10));
                co_return QString();
            },
            {KorvanelError::Kind::missingToken});
    }

    // The upload counts only when the service says "ok" and names a stored
    // file by its path on the service.
    void refusesAnUploadAnswerWithoutAStoredFile_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not ok") << QByteArray(R"({"ok":false,"url":"/api/media/m-1.jpg"})");
        QTest::newRow("absolute address") << QByteArray("{\"ok\":true,\"url\":\"https://127.0.0.1/api/media/m-1.jpg\"}");
        // "/api/mediax/" begins with "/api/media", so a prefix check without the final slash would
        // accept it.
        QTest::newRow("another path") << QByteArray(R"({"ok":true,"url":"/api/mediax/m-1.jpg"})");
        QTest::newRow("does not decode") << QByteArray(R"({"ok":true})");
    }

    void refusesAnUploadAnswerWithoutAStoredFile()
    {
        QFETCH(QByteArray, answer);
        m_rig.start(answer);
        const auto outcome = watch(m_rig.client.uploadMedia("abc", QStringLiteral("a.png"), QStringLiteral("image/png")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        const std::optional<KorvanelError> error = korvanelErrorOf(*outcome);
        // No value here means that the call succeeded or failed with some other exception. It has
        // to be ruled out before error is dereferenced.
        QVERIFY(error);
        QCOMPARE(error->kind(), KorvanelError::Kind::invalidResponse);
        // One request shows that the upload was sent and refused because of its answer, and that
        // it was not repeated.
        QCOMPARE(m_rig.service->requestCount(), 1);
    }

    // A stored file is fetched exactly at its address, with no header of the
    // client's own even while a token is stored.
    void downloadsAStoredFileWithoutTheToken_data()
    {
        QTest::addColumn<QByteArray>("target");
        // The query has to arrive as written: %2B must neither be decoded to "+" nor encoded again
        // to "%252B".
        QTest::newRow("with a query") << QByteArray("/api/media/m-1.jpg?v=2&x=%2B");
        QTest::newRow("ending in a slash") << QByteArray("/api/media/m-1.jpg/");
    }

    void downloadsAStoredFileWithoutTheToken()
    {
        QFETCH(QByteArray, target);
        m_rig.start();
        const QByteArray file("\xff\xd8\xff\xe0 jpeg", 9);
        // The bytes are captured by value because the service keeps the handler until cleanup(),
        // after this function's locals are gone.
        m_rig.service->setFallback([file](const StandInRequest&) { return StandInResponse(200, file); });
        LogCapture log;
        // Strict parsing keeps QUrl from repairing the address, so the target compared below is
        // the one given in the row.
        const QUrl url(m_rig.service->baseUrl().toString() + QString::fromLatin1(target), QUrl::StrictMode);
        const auto outcome = watch(m_rig.client.media(url));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, kNetworkWait);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->errorText()));
        QCOMPARE(*outcome->value, file);

        QCOMPARE(m_rig.service->requestCount(), 1);
        const StandInRequest sent = m_rig.service->request(0);
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.target, target);
        QCOMPARE(sent.headerCount("Authorization"), 0);
        QCOMPARE(sent.headerCount("Accept"), 0);
        QCOMPARE(sent.headerCount("Content-Type"), 0);
        // The log line has ":id" in place of the file name and shows no query. Exactly one such
        // line is expected for the one transfer.
        QVERIFY(log.texts().filter(QRegularExpression(QStringLiteral("^GET /api/media/:id result=200 "))).size() == 1);
    }

    void refusesAddressesOutsideTheMediaStore_data()
    {
        QTest::addColumn<QString>("address"); // "<base>" stands for the stand-in's origin
        // The first four rows are wrong before the path is reached or have no origin at all. The
        // rows with "<base>" keep the right origin, so only their path can be the reason for the
        // refusal.
        QTest::newRow("http") << "http://127.0.0.1/api/media/m-1.jpg";
        QTest::newRow("another host") << "https://localhost/api/media/m-1.jpg";
        QTest::newRow("no scheme") << "//127.0.0.1/api/media/m-1.jpg";
        QTest::newRow("relative") << "api/media/m-1.jpg";
        QTest::newRow("no name") << "<base>/api/media/";
        QTest::newRow("two names") << "<base>/api/media/a/b";
        // Decoded, this would be the two names of the row above.
        QTest::newRow("a slash encoded in the name") << "<base>/api/media/a%2Fb";
        QTest::newRow("another path") << "<base>/api/other/m-1.jpg";
        QTest::newRow("a longer prefix") << "<base>/api/mediax/m-1.jpg";
        QTest::newRow("name .") << "<base>/api/media/.";
        QTest::newRow("name ..") << "<base>/api/media/..";
        // %2E%2E decodes to "..", so the name has to be judged in its decoded form.
        QTest::newRow("name .. encoded") << "<base>/api/media/%2E%2E";
        // A slash after a proper name is accepted, see downloadsAStoredFileWithoutTheToken_data;
        // it must not hide a ".." in front of it.
        QTest::newRow("name .. with a slash") << "<base>/api/media/../";
    }

    void refusesAddressesOutsideTheMediaStore()
    {
        QFETCH(QString, address);
        m_rig.start();
        // The origin is known only once the service has been started, so the placeholder is
        // replaced here and not in the table.
        s_url = QUrl(QString(address).replace(QStringLiteral("<base>"), m_rig.service->baseUrl().toString()));
        m_rig.verifyRefused(
            [](KorvanelAPIClient c) -> QCoro::Task<QString> {
                co_await c.media(s_url);
                co_return QString();
            },
            {});
    }
};

// Runs the slots under a QCoreApplication, which provides the event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(MediaEndpointsTest)
#include "tst_media_endpoints.moc"
