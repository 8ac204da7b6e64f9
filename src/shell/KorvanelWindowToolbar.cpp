#include "shell/KorvanelWindowToolbar.h"

#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>

namespace korvanel {

namespace {
constexpr int leadingIndent = 12;
constexpr int verticalPadding = 6;
} // namespace

KorvanelWindowToolbar::KorvanelWindowToolbar(QWidget* parent)
    : QToolBar(parent)
    , m_title(new KorvanelLabel(InterfaceText::key(QStringLiteral("Korvanel"))))
{
    setObjectName(QStringLiteral("korvanelWindowToolbar"));
    setMovable(false);
    setFloatable(false);
    // The main window's context menu would offer to hide it.
    toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAllowedAreas(Qt::TopToolBarArea);
    m_title->setFont(KorvanelStyles::toolbarTitleFont());
    // The indent is the item's own: the toolbar's layout keeps no margins.
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(leadingIndent, verticalPadding, 0, verticalPadding);
    row->addWidget(m_title);
    addWidget(item);
    refreshEnvironment();
}

bool KorvanelWindowToolbar::event(QEvent* event)
{
    if (event->type() == KorvanelEnvironment::changeEventType())
        refreshEnvironment();
    return QToolBar::event(event);
}

void KorvanelWindowToolbar::paintEvent(QPaintEvent*)
{
    // One flat colour, without the style's toolbar panel and its edge line.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

void KorvanelWindowToolbar::refreshEnvironment()
{
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    m_title->setTextColor(KorvanelStyles::toolbarTitleColor(environment));
    QPalette colors = palette();
    colors.setColor(QPalette::Window, surfaceColor(environment));
    if (colors != palette())
        setPalette(colors);
}

} // namespace korvanel
