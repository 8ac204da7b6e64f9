#pragma once
// Follows the desktop's light or dark choice and its accent colour through
// the desktop portal's settings ("org.freedesktop.appearance": "color-scheme"
// and "accent-color") on the session bus, including live changes. Without a
// portal, or for a value it does not give: light, and no chosen accent.

#include "ui/ColorScheme.h"
#include "ui/KorvanelAppearance.h"

#include <QColor>
#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

namespace korvanel {

// Passes the portal's changes on to the appearance object that takes it over
// (see KorvanelSystemAppearance::prefetch()).
class PortalSettingRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

public Q_SLOTS:
    void settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);
};

class KorvanelSystemAppearance : public QObject {
    Q_OBJECT
public:
    // Connects to the session bus, subscribes to the portal's changes and
    // reads it on the thread pool, so that the window's construction does not
    // wait for each of these round trips in turn. Called once, on the main
    // thread, after the application object; the next object made for the
    // session bus takes the connection, the subscription and the reading over.
    static void prefetch();

    // Reads the portal on the session bus (or takes over what `prefetch()` read).
    explicit KorvanelSystemAppearance(QObject* parent = nullptr);
    // Reads the portal on `bus` (a connection that is not connected gives the fallback).
    explicit KorvanelSystemAppearance(const QDBusConnection& bus, QObject* parent = nullptr);

    // The desktop's current scheme.
    ColorScheme colorScheme() const { return m_colorScheme; }
    // The accent colour the user chose in the desktop's settings, if any.
    std::optional<QColor> chosenAccent() const { return m_chosenAccent; }
    // The chosen accent when there is one, else the platform's highlight colour.
    SystemAccent accent() const;

    // How long the first reading waits for the portal before it falls back.
    static constexpr int firstReadTimeoutMs = 500;

Q_SIGNALS:
    // The scheme or the chosen accent changed.
    void changed();

private Q_SLOTS:
    void settingChanged(const QString& settingsNamespace, const QString& key, const QDBusVariant& value);

private:
    void subscribeAndRead();
    void apply(const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    ColorScheme m_colorScheme = ColorScheme::light;
    std::optional<QColor> m_chosenAccent;
};

} // namespace korvanel
