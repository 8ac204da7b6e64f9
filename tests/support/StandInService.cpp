/*
 * Runs an HTTPS server on the loopback address that records each parsed request and answers it
 * from a table of handlers. Bytes go from readFrom() through the parser into `entries`, then
 * next() picks the handler, and afterDelay(), write() and checkDrained() carry the answer out
 * before next() is called again. A connection answers one request at a time, in order of arrival,
 * so a held or stalled answer blocks those queued behind it. Callbacks carry a connection's number
 * and look it up again, because signals and handlers may end the connection meanwhile. A request
 * is known by its index in `entries`, which only grows.
 */
#include "support/StandInService.h"

#include "support/TestCertificates.h"

#include <QMap>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <map>

namespace korvanel {

using Clock = std::chrono::steady_clock;

// ---- requests -------------------------------------------------------------

QByteArray StandInRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray StandInRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

// The first match wins, whatever its case. An absent header gives nullopt, which differs from a
// header with an empty value.
std::optional<QByteArray> StandInRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Shows repeated headers, which header() hides by stopping at the first.
qsizetype StandInRequest::headerCount(const QByteArray& name) const
{
    qsizetype count = 0;
    for (const auto& entry : headers)
        count += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

StandInResponse::StandInResponse(int status, QByteArray body, HeaderList headers)
    : status(status)
    , headers(std::move(headers))
    , body(std::move(body))
{
}

StandInResponse StandInResponse::json(QByteArray body, int status)
{
    return StandInResponse(status, std::move(body), {{"Content-Type", "application/json"}});
}

// serialize() sends these bytes as they stand and ignores status, headers, body and chunks. Delay,
// hold, stall and closing still apply.
StandInResponse StandInResponse::fromRaw(QByteArray bytes)
{
    StandInResponse response;
    response.raw = std::move(bytes);
    return response;
}

// Changes a copy, so one answer can serve as the base of several. The header is appended, so using
// a name twice sends two lines.
StandInResponse StandInResponse::withHeader(QByteArray name, QByteArray value) const
{
    StandInResponse response = *this;
    response.headers.append({std::move(name), std::move(value)});
    return response;
}

// Once chunks are set, serialize() sends them in place of `body`.
StandInResponse StandInResponse::withChunks(QList<QByteArray> chunks) const
{
    StandInResponse response = *this;
    response.chunks = std::move(chunks);
    return response;
}

StandInResponse StandInResponse::delayedBy(std::chrono::milliseconds delay) const
{
    StandInResponse response = *this;
    response.delay = delay;
    return response;
}

StandInResponse StandInResponse::heldUntilReleased() const
{
    StandInResponse response = *this;
    response.hold = true;
    return response;
}

// Counts body bytes only: 0 sends the whole head and then nothing more.
StandInResponse StandInResponse::stalledAfter(qsizetype bodyBytes) const
{
    StandInResponse response = *this;
    response.stallAfterBodyBytes = bodyBytes;
    return response;
}

StandInResponse StandInResponse::closingAfter() const
{
    StandInResponse response = *this;
    response.closeAfter = true;
    return response;
}

namespace {

bool hasHeader(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The whole value must be "close"; a list such as "keep-alive, close" does not match.
bool saysClose(const HeaderList& headers)
{
    for (const auto& [name, value] : headers) {
        if (name.compare("Connection", Qt::CaseInsensitive) == 0 && value.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// The bytes of an answer and the size of its head (status line and headers).
std::pair<QByteArray, qsizetype> serialize(const StandInResponse& response)
{
    // A raw answer has no known head, so its head size is 0 and a stall counts from its very first
    // byte.
    if (response.raw)
        return {*response.raw, 0};

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // An answer that brings its own framing header keeps it, even where the length differs from
    // the body sent.
    const bool framed = hasHeader(response.headers, "Content-Length") || hasHeader(response.headers, "Transfer-Encoding");
    // HTTP gives these statuses no body, so no length is announced for them.
    const bool bodiless = (response.status >= 100 && response.status < 200) || response.status == 204 || response.status == 304;
    if (response.chunks) {
        if (!hasHeader(response.headers, "Transfer-Encoding"))
            out += "Transfer-Encoding: chunked\r\n";
    } else if (!framed && !bodiless) {
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    out += "\r\n";
    const qsizetype headSize = out.size();

    if (response.chunks) {
        for (const QByteArray& chunk : *response.chunks) {
            // An empty chunk would be written with size 0, which marks the end of the body and
            // would cut off the chunks after it.
            if (chunk.isEmpty())
                continue;
            // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        out += "0\r\n\r\n";
    } else {
        out += response.body;
    }
    return {out, headSize};
}

enum class Parse { incomplete, complete, malformed };

// Reads a chunked body starting at `from`; sets `end` past the final CRLF.
Parse parseChunked(const QByteArray& buffer, qsizetype from, QByteArray& body, qsizetype& end)
{
    // Parsing restarts at the front of the body each time more bytes arrive. An incomplete result
    // may leave some chunks in `body`; readFrom() drops that request and begins with a new one.
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", at);
        if (lineEnd < 0)
            return Parse::incomplete;
        QByteArray sizeText = buffer.mid(at, lineEnd - at);
        // Whatever follows a semicolon is a chunk extension and not part of the size.
        if (const qsizetype ext = sizeText.indexOf(';'); ext >= 0)
            sizeText.truncate(ext);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::malformed;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailer fields, then an empty line.
            for (;;) {
                const qsizetype trailerEnd = buffer.indexOf("\r\n", at);
                if (trailerEnd < 0)
                    return Parse::incomplete;
                // Trailer fields are skipped, not added to the request's headers.
                const bool empty = trailerEnd == at;
                at = trailerEnd + 2;
                if (empty) {
                    end = at;
                    return Parse::complete;
                }
            }
        }
        // The 2 is the CRLF after the data; both must be there before it can be checked.
        if (buffer.size() < at + size + 2)
            return Parse::incomplete;
        body += buffer.mid(at, size);
        if (buffer.mid(at + size, 2) != "\r\n")
            return Parse::malformed;
        at += size + 2;
    }
}

// Reads one request from the front of `buffer`.
Parse parseRequest(const QByteArray& buffer, StandInRequest& request, qsizetype& consumed)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return Parse::incomplete;
    // Splitting at the line feed leaves a carriage return on all lines but the last, whose own was
    // cut off with the blank line, hence the checks before chopping.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QByteArray requestLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || !parts[2].startsWith("HTTP/1."))
        return Parse::malformed;
    request.method = parts[0];
    request.target = parts[1];
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // Rejects a line without a colon (-1) as well as one with an empty name (0).
        if (colon <= 0)
            return Parse::malformed;
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    const qsizetype bodyStart = headEnd + 4;
    request.body.clear();
    const auto transferEncoding = request.header("Transfer-Encoding");
    // Chunked framing takes precedence; a Content-Length beside it is not read.
    if (transferEncoding && transferEncoding->toLower().contains("chunked")) {
        qsizetype end = 0;
        const Parse result = parseChunked(buffer, bodyStart, request.body, end);
        if (result == Parse::complete)
            consumed = end;
        return result;
    }
    // A request with neither framing header has no body and is complete once its head is.
    qsizetype length = 0;
    if (const auto lengthText = request.header("Content-Length")) {
        bool ok = false;
        length = lengthText->toLongLong(&ok);
        if (!ok || length < 0)
            return Parse::malformed;
    }
    if (buffer.size() < bodyStart + length)
        return Parse::incomplete;
    request.body = buffer.mid(bodyStart, length);
    // With the head ending at 40 and a length of 5, the body starts at 44 and 49 bytes are
    // consumed. Bytes past that belong to the next request and stay in the buffer.
    consumed = bodyStart + length;
    return Parse::complete;
}

} // namespace

// ---- the server -----------------------------------------------------------

struct StandInService::Private {
    struct Entry {
        StandInRequest request;
        Outcome outcome = Outcome::pending;
        // True from the moment the answer is withheld until it is released or the connection
        // closes.
        bool held = false;
    };

    struct Connection {
        int id = 0;
        // Becomes null when the socket is deleted, which is why users of a connection test it too.
        QPointer<QSslSocket> socket;
        QByteArray buffer;
        // When the request now gathering in `buffer` began to arrive; empty while the buffer is.
        std::optional<Clock::time_point> firstByteAt;
        QList<qsizetype> queue;   // requests waiting for their turn
        qsizetype current = -1;   // the request being answered, or -1
        StandInResponse response; // its answer
        bool closeAfter = false;
        bool writing = false; // written, waiting for the socket to drain
        // Lets closed() tell a close begun here from one by the client.
        bool closingByServer = false;
    };

    StandInService* q = nullptr;
    QSslServer server;
    QMap<std::pair<QByteArray, QByteArray>, Handler> routes;
    Handler fallback;
    // Entries are appended and not removed, so an index handed out in a signal stays good.
    QList<Entry> entries;
    // A std::map keeps its elements in place, so a pointer to one connection survives the arrival
    // or end of others.
    std::map<int, Connection> connections;
    // Counts connections and also numbers them, so a number is not used again after its connection
    // closes.
    int accepted = 0;
    bool destroying = false;

    Connection* connection(int id)
    {
        const auto it = connections.find(id);
        return it == connections.end() ? nullptr : &it->second;
    }

    void accept()
    {
        while (server.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection());
            if (!socket)
                continue;
            const int id = ++accepted;
            Connection& added = connections[id];
            added.id = id;
            added.socket = socket;
            QObject::connect(socket, &QIODevice::readyRead, q, [this, id] { readFrom(id); });
            // Written data passes through a plain and an encrypted buffer, so progress in either
            // one may be what completes an answer.
            QObject::connect(socket, &QIODevice::bytesWritten, q, [this, id] { checkDrained(id); });
            QObject::connect(socket, &QSslSocket::encryptedBytesWritten, q, [this, id] { checkDrained(id); });
            QObject::connect(socket, &QAbstractSocket::disconnected, q, [this, id] { closed(id); });
            // Data that came before readyRead was connected would otherwise wait for a further
            // signal.
            if (socket->bytesAvailable() > 0)
                readFrom(id);
        }
    }

    void readFrom(int id)
    {
        Connection* c = connection(id);
        if (!c || !c->socket)
            return;
        const QByteArray data = c->socket->readAll();
        if (data.isEmpty())
            return;
        // A request that arrives in pieces keeps the time of its first piece.
        if (c->buffer.isEmpty())
            c->firstByteAt = Clock::now();
        c->buffer += data;

        // One read may hold several pipelined requests, or only part of one.
        for (;;) {
            StandInRequest request;
            qsizetype consumed = 0;
            const Parse result = parseRequest(c->buffer, request, consumed);
            if (result == Parse::incomplete)
                break;
            if (result == Parse::malformed) {
                c->buffer.clear();
                // Marks the close as the server's, so requests still waiting here remain pending
                // and are not reported as closed by the client.
                c->closingByServer = true;
                c->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                c->socket->disconnectFromHost();
                return;
            }
            request.arrivedAt = c->firstByteAt.value_or(Clock::now());
            request.connection = id;
            c->buffer.remove(0, consumed);
            // Leftover bytes are the start of the following request, which is timed from here.
            c->firstByteAt = c->buffer.isEmpty() ? std::nullopt : std::optional(Clock::now());
            entries.append(Entry{std::move(request)});
            const qsizetype index = entries.size() - 1;
            c->queue.append(index);
            Q_EMIT q->requestArrived(index);
            c = connection(id); // a slot may have run anything
            if (!c || !c->socket)
                return;
        }
        next(id);
    }

    // Starts the answer to the next waiting request of connection `id`.
    void next(int id)
    {
        Connection* c = connection(id);
        // While an answer is under way this does nothing; checkDrained() calls again when it is
        // done.
        if (!c || !c->socket || c->current >= 0 || c->queue.isEmpty())
            return;
        const qsizetype index = c->queue.takeFirst();
        // Set before the handler runs, so that a nested call for this connection returns early and
        // answers keep their order.
        c->current = index;
        // A copy, since a reference into `entries` could dangle if requests are added while the
        // handler runs.
        const StandInRequest request = entries[index].request;
        const auto it = routes.constFind({request.method, request.path()});
        const auto any = routes.constFind({QByteArray(), request.path()});
        // A route for the exact method comes first, then one with an empty method, then the
        // fallback. The query plays no part in the match.
        const Handler handler = it != routes.constEnd() ? *it : any != routes.constEnd() ? *any : fallback;
        StandInResponse response = handler(request);
        c = connection(id);
        if (!c || !c->socket)
            return;
        // The headers inside a raw answer are not examined, so it closes the connection only
        // through closingAfter() or the request's own "Connection: close".
        c->closeAfter = response.closeAfter || saysClose(request.headers) || (!response.raw && saysClose(response.headers));
        c->response = std::move(response);
        // With the socket as its context, the timer's call is dropped if the socket is deleted
        // first.
        if (c->response.delay.count() > 0)
            QTimer::singleShot(c->response.delay, c->socket, [this, id] { afterDelay(id); });
        else
            afterDelay(id);
    }

    void afterDelay(int id)
    {
        Connection* c = connection(id);
        if (!c || !c->socket || c->current < 0)
            return;
        if (c->response.hold) {
            // Set before the signal, so that a slot can call release() straight away.
            entries[c->current].held = true;
            Q_EMIT q->requestHeld(c->current);
            return;
        }
        write(id);
    }

    void write(int id)
    {
        Connection* c = connection(id);
        if (!c || !c->socket)
            return;
        const auto [bytes, headSize] = serialize(c->response);
        if (c->response.stallAfterBodyBytes) {
            // With a head of 80 bytes and a stall after 5, 85 bytes go out. A negative count is
            // taken as 0, and one beyond the body sends everything, yet the request still stays
            // pending.
            const qsizetype count = qMin(bytes.size(), headSize + qMax<qsizetype>(0, *c->response.stallAfterBodyBytes));
            c->socket->write(bytes.left(count));
            return; // silent from here on; the answer stays pending
        }
        c->writing = true;
        c->socket->write(bytes);
        // An answer of no bytes causes no written signal, so the check is made here as well.
        checkDrained(id);
    }

    void checkDrained(int id)
    {
        Connection* c = connection(id);
        if (!c || !c->socket || !c->writing)
            return;
        // An empty plain buffer is not enough: encrypted bytes may still be waiting, and the
        // answer counts as sent only when both are empty.
        if (c->socket->bytesToWrite() > 0 || c->socket->encryptedBytesToWrite() > 0)
            return;
        c->writing = false;
        // Means that the bytes have left the socket's buffers, not that the client has read them.
        entries[c->current].outcome = Outcome::answered;
        c->current = -1;
        if (c->closeAfter) {
            c->closingByServer = true;
            c->socket->disconnectFromHost();
            return;
        }
        next(id);
    }

    void closed(int id)
    {
        Connection* c = connection(id);
        if (!c)
            return;
        // Copied because erasing the connection below destroys its queue. The current request goes
        // first, to keep the order of arrival.
        QList<qsizetype> unanswered = c->queue;
        if (c->current >= 0)
            unanswered.prepend(c->current);
        const bool byClient = !c->closingByServer && !destroying;
        // Deletion is deferred because this runs inside a signal of that same socket.
        if (c->socket)
            c->socket->deleteLater();
        // Erased before the signals go out, so slots already find the connection gone.
        connections.erase(id);
        for (const qsizetype index : unanswered) {
            entries[index].held = false;
            if (byClient && entries[index].outcome == Outcome::pending) {
                entries[index].outcome = Outcome::clientClosed;
                Q_EMIT q->clientClosedEarly(index);
            }
        }
    }
};

StandInService::StandInService(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    // Gives next() something to call when no route matches: a 404 with an empty body.
    d->fallback = [](const StandInRequest&) { return StandInResponse(404); };
    d->server.setSslConfiguration(TestCertificates::instance().serverConfiguration());
    connect(&d->server, &QTcpServer::pendingConnectionAvailable, this, [this] { d->accept(); });
    // Port 0 lets the system choose a free port, so several services can run side by side; port()
    // tells which.
    if (!d->server.listen(QHostAddress::LocalHost, 0))
        qFatal("the stand-in service cannot listen on 127.0.0.1: %s", qPrintable(d->server.errorString()));
}

StandInService::~StandInService()
{
    d->destroying = true;
    d->server.close();
    for (auto& [id, c] : d->connections) {
        if (c.socket) {
            // Without this, abort() could run closed() and erase the connection from the map this
            // loop is walking.
            c.socket->disconnect(this);
            c.socket->abort();
            delete c.socket;
        }
    }
    d->connections.clear();
}

QUrl StandInService::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

quint16 StandInService::port() const
{
    return d->server.serverPort();
}

void StandInService::route(const QByteArray& method, const QByteArray& path, StandInResponse response)
{
    route(method, path, Handler([response = std::move(response)](const StandInRequest&) { return response; }));
}

// A second route for the same method and path replaces the first. An empty method serves those
// without a route of their own.
void StandInService::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    d->routes.insert({method, path}, std::move(handler));
}

void StandInService::setFallback(Handler handler)
{
    d->fallback = std::move(handler);
}

QList<StandInRequest> StandInService::requests() const
{
    QList<StandInRequest> all;
    all.reserve(d->entries.size());
    for (const auto& entry : d->entries)
        all.append(entry.request);
    return all;
}

qsizetype StandInService::requestCount() const
{
    return d->entries.size();
}

// An index out of range gives a default request; outcome() gives pending for one, the same as for
// a request still waiting.
StandInRequest StandInService::request(qsizetype index) const
{
    return d->entries.value(index).request;
}

StandInService::Outcome StandInService::outcome(qsizetype index) const
{
    return index >= 0 && index < d->entries.size() ? d->entries[index].outcome : Outcome::pending;
}

int StandInService::heldCount() const
{
    int count = 0;
    for (const auto& entry : d->entries)
        count += entry.held ? 1 : 0;
    return count;
}

// Sends the answer withheld for `index`. Returns false if that request is not held, so a second
// call for it has no effect.
bool StandInService::release(qsizetype index)
{
    if (index < 0 || index >= d->entries.size() || !d->entries[index].held)
        return false;
    d->entries[index].held = false;
    for (auto& [id, c] : d->connections) {
        if (c.current == index) {
            // Returns right after writing, since the write may end the connection and so change
            // the map being walked.
            d->write(id);
            return true;
        }
    }
    return false;
}

// Releases what is held when its index is reached. A request queued behind a released one may
// become held only after that answer has drained, and then needs another call.
void StandInService::releaseAll()
{
    for (qsizetype i = 0; i < d->entries.size(); ++i)
        release(i);
}

// Counts connections accepted so far, closed ones included, so it shows whether a client reused
// one; openConnectionCount() covers those still open.
int StandInService::connectionCount() const
{
    return d->accepted;
}

int StandInService::openConnectionCount() const
{
    return int(d->connections.size());
}

} // namespace korvanel
