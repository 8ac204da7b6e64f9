#include "ui/KorvanelApplicationStyle.h"

#include "ui/KorvanelEnvironment.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace korvanel {

namespace {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

void ensureFusion()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

struct Originals {
    QPalette platform;
    QPalette fusionLight;
};

const Originals& originals()
{
    static const std::unique_ptr<Originals> kept = [] {
        ensureFusion();
        auto o = std::make_unique<Originals>();
        o->platform = QGuiApplication::palette();
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        o->fusionLight = fusion ? fusion->standardPalette() : o->platform;
        return o;
    }();
    return *kept;
}

void setText(QPalette& p, const QColor& normal, const QColor& disabled)
{
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, normal);
        p.setColor(QPalette::Inactive, role, normal);
        p.setColor(QPalette::Disabled, role, disabled);
    }
}

// The system's dark colours where the platform gives only light ones.
QPalette builtInDark()
{
    const QColor window(0x24, 0x24, 0x24);
    const QColor button(0x30, 0x30, 0x30);
    QPalette p(button, window);
    setText(p, QColor(0xF2, 0xF2, 0xF2), QColor(0x7A, 0x7A, 0x7A));
    p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, QColor(0xF2, 0xF2, 0xF2));
    p.setColor(QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette themed(const KorvanelPalette& k)
{
    QPalette p(k.card, k.background);
    QColor disabled = k.secondary;
    disabled.setAlphaF(0.6f);
    setText(p, k.foreground, disabled);
    p.setColor(QPalette::Base, k.card);
    p.setColor(QPalette::AlternateBase, k.surface);
    p.setColor(QPalette::ToolTipBase, k.card);
    p.setColor(QPalette::ToolTipText, k.foreground);
    p.setColor(QPalette::PlaceholderText, k.secondary);
    p.setColor(QPalette::BrightText, k.primaryForeground);
    return p;
}

void setApplicationPalette(const QPalette& palette)
{
    if (QGuiApplication::palette() == palette)
        return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette);
    else
        QGuiApplication::setPalette(palette);
}

void setAll(QPalette& p, QPalette::ColorRole role, const QColor& color)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, role, color);
}

} // namespace

QPalette KorvanelApplicationStyle::originalPalette()
{
    return originals().platform;
}

QPalette KorvanelApplicationStyle::systemPalette(ColorScheme scheme)
{
    const QPalette& platform = originals().platform;
    if (isDark(platform) == (scheme == ColorScheme::dark))
        return platform;
    return scheme == ColorScheme::dark ? builtInDark() : originals().fusionLight;
}

QPalette KorvanelApplicationStyle::applicationPalette(const KorvanelEnvironment& environment)
{
    const auto& k = environment.korvanelPalette;
    QPalette p = k ? themed(*k) : environment.systemColors;
    const QColor accent = environment.korvanelAccent;
    const bool onPrimary = k && k->primary.rgba() == accent.rgba();
    setAll(p, QPalette::Highlight, accent);
    setAll(p, QPalette::HighlightedText, onPrimary ? k->primaryForeground : QColor(Qt::white));
    setAll(p, QPalette::Link, accent);
    setAll(p, QPalette::LinkVisited, accent);
    return p;
}

void KorvanelApplicationStyle::apply(const KorvanelEnvironment& environment)
{
    originals();
    ensureFusion();
    setApplicationPalette(applicationPalette(environment));
}

void KorvanelApplicationStyle::restoreOriginal()
{
    setApplicationPalette(originals().platform);
}

} // namespace korvanel
