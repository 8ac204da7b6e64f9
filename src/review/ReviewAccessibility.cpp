#include "review/ReviewAccessibility.h"

#include "model/KorvanelLocalization.h"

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

// The scene image's web view reads as one picture named by its image's
// failure-or-alternative text, with nothing inside: the engine's own element
// tree stays out of the window's.
class AccessibleScenePicture : public QAccessibleWidget {
public:
    explicit AccessibleScenePicture(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return KorvanelLocalization::text(QStringLiteral("Изображение"));
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("korvanel::SceneImageWebView"))
        return new AccessibleScenePicture(static_cast<QWidget*>(object));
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
    QAccessible::removeFactory(factory);
    QAccessible::installFactory(factory);
}

} // namespace korvanel
