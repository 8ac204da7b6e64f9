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

class KorvanelSystemAppearance : public QObject {
    Q_OBJECT
public:
    // Reads the portal on the session bus.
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
    void apply(const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    ColorScheme m_colorScheme = ColorScheme::light;
    std::optional<QColor> m_chosenAccent;
};

} // namespace korvanel
