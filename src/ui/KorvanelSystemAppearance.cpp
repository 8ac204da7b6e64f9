#include "ui/KorvanelSystemAppearance.h"

#include "ui/KorvanelApplicationStyle.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QPalette>
#include <QThreadPool>

#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvanel {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString accentColorKey = QStringLiteral("accent-color");

// "Read" wraps the value in one more variant than "ReadOne" and the signal do.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// "color-scheme": 1 prefers dark; 0 (no preference) and 2 (light) read as light.
ColorScheme schemeFrom(const QVariant& value)
{
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1 ? ColorScheme::dark : ColorScheme::light;
}

// "accent-color": (ddd) sRGB in 0…1; any component out of range means none chosen.
std::optional<QColor> accentFrom(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentSignature() != QLatin1String("(ddd)"))
        return std::nullopt;
    double rgb[3] = {0, 0, 0};
    argument.beginStructure();
    argument >> rgb[0] >> rgb[1] >> rgb[2];
    argument.endStructure();
    for (double component : rgb) {
        if (!(component >= 0.0 && component <= 1.0))
            return std::nullopt;
    }
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

bool portalAbsent(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface");
}

// Subscribes `receiver`'s settingChanged(QString, QString, QDBusVariant) to
// the portal's changes. Subscribing comes before the reading, so a change
// between the two is not lost.
void subscribe(QDBusConnection& bus, QObject* receiver)
{
    // The slot's QDBusVariant must be known by name before connecting, or
    // the connection is refused without an error.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), receiver,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

// The first reading blocks briefly, so the first frame is drawn in the
// desktop's scheme; a portal that does not answer in time leaves the fallback.
std::vector<std::pair<QString, QVariant>> readFirst(QDBusConnection& bus)
{
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& key : {colorSchemeKey, accentColorKey}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
        call << appearanceNamespace << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, KorvanelSystemAppearance::firstReadTimeoutMs);
        if (portalAbsent(reply))
            break;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            values.emplace_back(key, unwrapped(reply.arguments().constFirst()));
    }
    return values;
}

// What prefetch() made on the pool. The portal's changes reach `relay`, an
// object of the main thread, from the subscription on, and wait in its event
// queue until an appearance object takes it over.
struct FirstReading {
    PortalSettingRelay* relay = nullptr;
    std::vector<std::pair<QString, QVariant>> values;
};

std::optional<std::future<FirstReading>>& pendingReading()
{
    static std::optional<std::future<FirstReading>> pending;
    return pending;
}

} // namespace

void PortalSettingRelay::settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value)
{
    Q_EMIT changed(settingsNamespace, key, value);
}

void KorvanelSystemAppearance::prefetch()
{
    if (pendingReading())
        return;
    // The application object outlives the pool's tasks (it waits for them
    // before deleting its children), so the task may hold the relay plainly.
    auto* relay = new PortalSettingRelay(QCoreApplication::instance());
    auto promise = std::make_shared<std::promise<FirstReading>>();
    pendingReading() = promise->get_future();
    QThreadPool::globalInstance()->start([promise, relay] {
        FirstReading reading{relay, {}};
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            subscribe(bus, relay);
            reading.values = readFirst(bus);
        }
        promise->set_value(std::move(reading));
    });
}

KorvanelSystemAppearance::KorvanelSystemAppearance(QObject* parent) : QObject(parent), m_bus(QDBusConnection::sessionBus())
{
    std::optional<std::future<FirstReading>>& pending = pendingReading();
    if (!pending || !pending->valid()) {
        subscribeAndRead();
        return;
    }
    FirstReading reading = pending->get();
    if (!m_bus.isConnected())
        return;
    reading.relay->setParent(this);
    connect(reading.relay, &PortalSettingRelay::changed, this, &KorvanelSystemAppearance::settingChanged);
    for (const auto& [key, value] : reading.values)
        apply(key, value);
}

KorvanelSystemAppearance::KorvanelSystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    subscribeAndRead();
}

void KorvanelSystemAppearance::subscribeAndRead()
{
    if (!m_bus.isConnected())
        return;
    subscribe(m_bus, this);
    for (const auto& [key, value] : readFirst(m_bus))
        apply(key, value);
}

SystemAccent KorvanelSystemAppearance::accent() const
{
    if (m_chosenAccent)
        return SystemAccent{true, *m_chosenAccent};
    return SystemAccent{false, KorvanelApplicationStyle::originalPalette().color(QPalette::Active, QPalette::Highlight)};
}

void KorvanelSystemAppearance::settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value)
{
    if (settingsNamespace != appearanceNamespace)
        return;
    const ColorScheme scheme = m_colorScheme;
    const auto chosen = m_chosenAccent;
    apply(key, unwrapped(value.variant()));
    if (scheme != m_colorScheme || chosen != m_chosenAccent)
        Q_EMIT changed();
}

void KorvanelSystemAppearance::apply(const QString& key, const QVariant& value)
{
    if (key == colorSchemeKey)
        m_colorScheme = schemeFrom(value);
    else if (key == accentColorKey)
        m_chosenAccent = accentFrom(value);
}

} // namespace korvanel
