#include "review/ReviewAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace korvanel {

namespace {

// A widget of the review screen read with another role than its class has;
// its name and description are its own, in plain text.
class AccessibleReviewPart : public QAccessibleWidget {
public:
    AccessibleReviewPart(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override
    {
        return role() == QAccessible::Link ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (widget->objectName() == QLatin1String("reviewCard"))
        return new AccessibleReviewPart(widget, QAccessible::Grouping);
    if (widget->inherits("korvanel::SavedContextLink"))
        return new AccessibleReviewPart(widget, QAccessible::Link);
    return nullptr;
}

} // namespace

void installReviewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace korvanel
