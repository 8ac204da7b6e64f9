#include "client/APIReadCache.h"

#include "base/SharedFlight.h"

#include <QCryptographicHash>
#include <QHash>

#include <list>
#include <map>

namespace korvanel {

// The cache's state. Loads reach it through a weak pointer, so a load that
// ends after the cache is gone touches nothing.
struct APIReadCache::State {
    explicit State(Clock& clock) : clock(clock) {}

    struct Cached {
        QByteArray data;
        Clock::MonotonicTime expires;
        // Positions in the two indexes below.
        std::list<QString>::iterator insertion;
        std::multimap<Clock::MonotonicTime, QString>::iterator expiry;
    };

    struct Flight {
        quint64 id = 0;
        // Empty only while the load is being started.
        SharedFlight<QByteArray> flight;
    };

    Clock& clock;
    // Stored keys ("<generation>:<request key>") to kept bodies and loads.
    QHash<QString, Cached> values;
    QHash<QString, Flight> flights;
    quint64 generation = 0;
    quint64 lastFlightID = 0;
    qint64 keptBytes = 0;
    // Kept keys from the earliest stored; since stores read the monotonic
    // clock, this is also the order of their insertion times.
    std::list<QString> insertionOrder;
    // Kept keys by expiry, so that the sweep visits only expired bodies.
    std::multimap<Clock::MonotonicTime, QString> expiryOrder;

    void remove(QHash<QString, Cached>::iterator entry)
    {
        keptBytes -= entry->data.size();
        insertionOrder.erase(entry->insertion);
        expiryOrder.erase(entry->expiry);
        values.erase(entry);
    }

    void invalidate()
    {
        ++generation;
        values.clear();
        insertionOrder.clear();
        expiryOrder.clear();
        keptBytes = 0;
    }

    static SharedFlight<QByteArray> start(const std::shared_ptr<State>& self, const QString& key, Clock::Duration lifetime,
                                          Load load);
    static QCoro::Task<QByteArray> runLoad(std::weak_ptr<State> weak, Load load, QString key, quint64 flightID,
                                           quint64 generation, Clock::Duration lifetime, CancelToken token);
    void store(const QByteArray& data, const QString& key, quint64 flightID, quint64 generation, Clock::Duration lifetime);
    void release(const QString& key, quint64 flightID);
};

SharedFlight<QByteArray> APIReadCache::State::start(const std::shared_ptr<State>& self, const QString& key,
                                                    Clock::Duration lifetime, Load load)
{
    const quint64 id = ++self->lastFlightID;
    // Listed before the load starts: a load that ends at once stores as
    // any other.
    self->flights.insert(key, Flight{id, {}});
    std::weak_ptr<State> weak = self;
    auto work = [weak, load = std::move(load), key, id, generation = self->generation, lifetime](CancelToken token) {
        return runLoad(weak, load, key, id, generation, lifetime, std::move(token));
    };
    auto flight = SharedFlight<QByteArray>::start(std::move(work));
    if (auto entry = self->flights.find(key); entry != self->flights.end() && entry->id == id)
        entry->flight = flight;
    // The lease rule: when the last waiter has gone, cancelled or served,
    // the flight leaves the table, and a load still under way is cancelled.
    flight.setIdleHandler([weak, key, id] {
        if (auto state = weak.lock())
            state->release(key, id);
    });
    return flight;
}

QCoro::Task<QByteArray> APIReadCache::State::runLoad(std::weak_ptr<State> weak, Load load, QString key, quint64 flightID,
                                                     quint64 generation, Clock::Duration lifetime, CancelToken token)
{
    auto task = load(std::move(token));
    QByteArray data = co_await std::move(task);
    // Stored before any waiter resumes.
    if (auto state = weak.lock())
        state->store(data, key, flightID, generation, lifetime);
    co_return data;
}

void APIReadCache::State::store(const QByteArray& data, const QString& key, quint64 flightID, quint64 generation,
                                Clock::Duration lifetime)
{
    if (generation != this->generation)
        return;
    const auto flight = flights.constFind(key);
    if (flight == flights.cend() || flight->id != flightID)
        return;
    if (lifetime <= Clock::Duration::zero() || data.size() > maximumBytes)
        return;

    const auto now = clock.monotonicNow();
    while (!expiryOrder.empty() && expiryOrder.begin()->first <= now)
        remove(values.find(expiryOrder.begin()->second));
    // Earliest stored first, as few as needed; a body kept under this very
    // key counts like any other.
    while (keptBytes + data.size() > maximumBytes && !insertionOrder.empty())
        remove(values.find(insertionOrder.front()));
    if (auto old = values.find(key); old != values.end())
        remove(old);

    const auto expires = now + lifetime;
    const auto insertion = insertionOrder.insert(insertionOrder.end(), key);
    const auto expiry = expiryOrder.emplace(expires, key);
    values.insert(key, Cached{data, expires, insertion, expiry});
    keptBytes += data.size();
}

void APIReadCache::State::release(const QString& key, quint64 flightID)
{
    const auto entry = flights.find(key);
    if (entry == flights.end() || entry->id != flightID)
        return;
    const SharedFlight<QByteArray> flight = entry->flight;
    flights.erase(entry);
    // No effect on a load that has ended.
    if (flight.isValid())
        flight.cancel();
}

// --- APIReadCache ---

APIReadCache::APIReadCache(Clock& clock) : m_state(std::make_shared<State>(clock)) {}

APIReadCache::~APIReadCache()
{
    const auto flights = std::move(m_state->flights);
    m_state.reset();
    for (const auto& entry : flights) {
        if (entry.flight.isValid())
            entry.flight.cancel();
    }
}

namespace {

// Writes the 32 bytes of a SHA-256 digest as 64 lowercase hex digits.
void writeHex(const QByteArray& digest, char (&hex)[64])
{
    static constexpr char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < 32 && i < digest.size(); ++i) {
        hex[2 * i] = digits[(uchar(digest[i]) >> 4) & 0xf];
        hex[2 * i + 1] = digits[uchar(digest[i]) & 0xf];
    }
}

} // namespace

QString APIReadCache::requestKey(const QByteArray& authorization, const QUrl& url, const QByteArray& body)
{
    const QByteArray address = url.toEncoded();
    QByteArray text;
    text.reserve(authorization.size() + address.size() + 66);
    text += authorization;
    text += '\n';
    text += address;
    text += '\n';
    char hex[64];
    writeHex(QCryptographicHash::hash(body, QCryptographicHash::Sha256), hex);
    text.append(hex, sizeof hex);
    writeHex(QCryptographicHash::hash(text, QCryptographicHash::Sha256), hex);
    return QString::fromLatin1(hex, sizeof hex);
}

Clock::Duration APIReadCache::lifetime(const QString& path)
{
    const bool long_ = path.contains(QLatin1String("/lookup")) || path.contains(QLatin1String("/dict"))
        || path.contains(QLatin1String("/audio")) || path.startsWith(QLatin1String("/api/media/"))
        || path == QLatin1String("/api/v1/translate");
    return long_ ? Clock::Duration(longLifetime) : Clock::Duration(shortLifetime);
}

QCoro::Task<QByteArray> APIReadCache::data(QString key, Clock::Duration lifetime, Load load, CancelToken caller)
{
    // A cancelled caller gets nothing, not even a fresh body.
    caller.throwIfCancelled();
    State& state = *m_state;
    QString storedKey;
    storedKey.reserve(21 + key.size());
    storedKey += QString::number(state.generation);
    storedKey += QLatin1Char(':');
    storedKey += key;
    if (auto kept = state.values.find(storedKey); kept != state.values.end()) {
        // A copy: QCoro 0.8 moves out of a non-const lvalue given to
        // co_return, which would empty the kept body.
        if (kept->expires > state.clock.monotonicNow())
            co_return QByteArray(kept->data);
        state.remove(kept);
    }
    SharedFlight<QByteArray> flight;
    if (auto joined = state.flights.constFind(storedKey); joined != state.flights.cend())
        flight = joined->flight;
    else
        flight = State::start(m_state, storedKey, lifetime, std::move(load));
    // A cancelled caller gives its lease up at once but stays until the load
    // ends; the last lease given up cancels the load.
    co_return co_await flight.wait(std::move(caller), CancelledWaiter::waitsForEnd);
}

void APIReadCache::invalidate()
{
    m_state->invalidate();
}

QCoro::Task<QByteArray> APIReadCache::serve(std::optional<QString> method, QUrl url, QByteArray authorization, QByteArray body,
                                            Load send, CancelToken caller)
{
    caller.throwIfCancelled();
    const QString path = url.path(QUrl::FullyDecoded);
    if (APIRequestSemantics::isReadOnly(method, path)) {
        QString key = requestKey(authorization, url, body);
        co_return co_await data(std::move(key), lifetime(path), std::move(send), std::move(caller));
    }
    // A write: no read answered after it may predate it, so the cache is
    // emptied before it is sent and again when it has ended, either way.
    const std::shared_ptr<State> state = m_state;
    state->invalidate();
    try {
        auto task = send(caller);
        QByteArray bytes = co_await std::move(task);
        state->invalidate();
        co_return bytes;
    } catch (...) {
        state->invalidate();
        throw;
    }
}

quint64 APIReadCache::generation() const
{
    return m_state->generation;
}

int APIReadCache::keptCount() const
{
    return int(m_state->values.size());
}

qint64 APIReadCache::keptBytes() const
{
    return m_state->keptBytes;
}

int APIReadCache::flightCount() const
{
    return int(m_state->flights.size());
}

bool APIRequestSemantics::isReadOnly(const std::optional<QString>& method, const QString& path)
{
    if (!method || *method == QLatin1String("GET"))
        return true;
    if (*method == QLatin1String("POST"))
        return path == QLatin1String("/api/v1/translate") || path == QLatin1String("/api/v1/grammar/check");
    return false;
}

} // namespace korvanel
