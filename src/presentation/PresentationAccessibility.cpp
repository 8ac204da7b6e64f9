/*
 * Gives assistive technology a readable form of three painted widgets by wrapping each in an
 * accessible interface of its own. Qt calls the installed factory with an object, and the factory
 * picks the wrapper by the object's type. The wrappers ask the live widget at each text query, so
 * they hold no copy that could go stale.
 */
#include "presentation/PresentationAccessibility.h"

#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/PitchAccentGraph.h"

#include <QAccessibleWidget>

namespace korvanel {

namespace {

class AccessibleFuriganaText : public QAccessibleWidget {
public:
    explicit AccessibleFuriganaText(FuriganaText* text) : QAccessibleWidget(text, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // A name set on the widget wins; the displayed text only fills in when there is none.
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? static_cast<FuriganaText*>(widget())->displayedText() : name;
        }
        return QAccessibleWidget::text(t);
    }
};

// One element, its children ignored: the name "Частотность" and the
// description as its value.
class AccessibleFrequencyChart : public QAccessibleWidget {
public:
    explicit AccessibleFrequencyChart(FrequencyChart* chart) : QAccessibleWidget(chart, QAccessible::Indicator) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        // The value in plain text; the tooltip holds the same as rich text.
        if (t == QAccessible::Value || t == QAccessible::Description)
            return static_cast<FrequencyChart*>(widget())->accessibilityDescription();
        return QAccessibleWidget::text(t);
    }
};

// Only the role is set here. The name comes from the widget itself, where
// PitchAccentGraph::refreshTexts() keeps it current.
class AccessiblePitchAccentGraph : public QAccessibleWidget {
public:
    explicit AccessiblePitchAccentGraph(PitchAccentGraph* graph) : QAccessibleWidget(graph, QAccessible::Graphic) {}
};

// The class name isn't needed, since qobject_cast also accepts subclasses. Null leaves the object
// to Qt's other ways of finding an interface.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* text = qobject_cast<FuriganaText*>(object))
        return new AccessibleFuriganaText(text);
    if (auto* chart = qobject_cast<FrequencyChart*>(object))
        return new AccessibleFrequencyChart(chart);
    if (auto* graph = qobject_cast<PitchAccentGraph*>(object))
        return new AccessiblePitchAccentGraph(graph);
    return nullptr;
}

} // namespace

void installPresentationAccessibility()
{
    // A static local is initialised once, on the first call, so the factory is installed a single
    // time however many widgets call this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace korvanel
