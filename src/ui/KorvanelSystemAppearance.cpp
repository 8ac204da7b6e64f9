#include "ui/KorvanelSystemAppearance.h"

#include "ui/KorvanelApplicationStyle.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QPalette>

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

} // namespace

KorvanelSystemAppearance::KorvanelSystemAppearance(QObject* parent)
    : KorvanelSystemAppearance(QDBusConnection::sessionBus(), parent)
{
}

KorvanelSystemAppearance::KorvanelSystemAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Subscribe first, so a change between the reads and the subscription is not lost.
    // The slot's QDBusVariant must be known by name before connecting, or
    // the connection is refused without an error.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    // The first reading blocks briefly, so the first frame is drawn in the
    // desktop's scheme; a portal that does not answer in time leaves the fallback.
    for (const QString& key : {colorSchemeKey, accentColorKey}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
        call << appearanceNamespace << key;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, firstReadTimeoutMs);
        if (portalAbsent(reply))
            break;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(key, unwrapped(reply.arguments().constFirst()));
    }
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
