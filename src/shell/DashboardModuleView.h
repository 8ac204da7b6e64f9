#pragma once
// The dashboard, the module the window opens on: a read-only summary of the
// account. A greeting with the learner's name and target level, four metric
// cards that open their module, the day's plan with a progress bar, four
// cards of figures and the heat map of daily activity. It reads the model's
// six published account values (DashboardFigures) and sets its texts again
// whenever one of them changes; it sends nothing and keeps no state beyond
// its widgets.

#include "model/SettingsEnumerations.h"
#include "ui/InterfaceText.h"
#include "ui/KorvanelStyles.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QGridLayout;
class QScrollArea;

namespace korvanel {

class ActivityChart;
class EmptyStateView;
class KorvanelLabel;
class KorvanelModel;
struct DashboardCardFigures;
struct DashboardFigure;

// A card of a title, a value and a caption beside it.
class MetricCard : public KorvanelCardFrame {
    Q_OBJECT
public:
    explicit MetricCard(QWidget* parent = nullptr);

    void setTexts(const InterfaceText& title, const QString& value, const InterfaceText& caption);
    // What the card shows as one text in the interface language, "Серия: 16 дней".
    QString spokenText() const;
    KorvanelLabel* titleLabel() const { return m_title; }
    KorvanelLabel* valueLabel() const { return m_value; }
    KorvanelLabel* captionLabel() const { return m_caption; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void alignCaption();

    KorvanelLabel* m_title;
    KorvanelLabel* m_value;
    KorvanelLabel* m_caption;
    InterfaceText m_titleText;
    QString m_valueText;
    InterfaceText m_captionText;
};

// A metric card that is a flat button: a click makes `destination` the
// selected module; its tooltip names that module. Assistive technology
// reads what the card shows as its name and the tooltip as its description.
class DashboardMetricCard : public QAbstractButton {
    Q_OBJECT
public:
    // `model` must outlive the card.
    DashboardMetricCard(KorvanelModel& model, KorvanelModule destination, QWidget* parent = nullptr);

    KorvanelModule destination() const { return m_destination; }
    void setDestination(KorvanelModule destination);
    MetricCard* card() const { return m_card; }
    void setTexts(const InterfaceText& title, const QString& value, const InterfaceText& caption);

    // "Открыть <module>", translated.
    static QString tooltipText(KorvanelModule destination);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshTexts();

    KorvanelModel& m_model;
    KorvanelModule m_destination;
    MetricCard* m_card;
};

// A labelled figure of the plan card.
class DashboardValue : public QWidget {
    Q_OBJECT
public:
    explicit DashboardValue(QWidget* parent = nullptr);

    void setFigure(const DashboardFigure& figure);
    KorvanelLabel* titleLabel() const { return m_title; }
    KorvanelLabel* valueLabel() const { return m_value; }

private:
    KorvanelLabel* m_title;
    KorvanelLabel* m_value;
};

// A titled card of label–value rows.
class DashboardDataCard : public KorvanelCardFrame {
    Q_OBJECT
public:
    explicit DashboardDataCard(QWidget* parent = nullptr);

    void setFigures(const DashboardCardFigures& figures);
    KorvanelLabel* titleLabel() const { return m_title; }
    int rowCount() const { return int(m_labels.size()); }
    KorvanelLabel* rowLabel(int row) const { return m_labels.value(row); }
    KorvanelLabel* rowValue(int row) const { return m_values.value(row); }

private:
    KorvanelLabel* m_title;
    QGridLayout* m_rows;
    QList<KorvanelLabel*> m_labels;
    QList<KorvanelLabel*> m_values;
};

// The day's progress: a thin track filled in the accent colour to value ÷ total.
class DashboardProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit DashboardProgressBar(QWidget* parent = nullptr);

    double value() const { return m_value; }
    double total() const { return m_total; }
    void setProgress(double value, double total);
    // value ÷ total within 0…1 (0 for a total of 0 or less).
    double fraction() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    double m_total = 1;
};

// The target level, as the service sent it, on a capsule in the accent colour.
class DashboardLevelCapsule : public QWidget {
    Q_OBJECT
public:
    explicit DashboardLevelCapsule(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

class DashboardModuleView : public QWidget {
    Q_OBJECT
public:
    // `model` must outlive the view.
    explicit DashboardModuleView(KorvanelModel& model, QWidget* parent = nullptr);

    KorvanelLabel* greetingLabel() const { return m_greeting; }
    KorvanelLabel* subtitleLabel() const { return m_subtitle; }
    DashboardLevelCapsule* levelCapsule() const { return m_level; }
    QList<DashboardMetricCard*> metricCards() const { return m_metrics; }
    KorvanelLabel* retentionNoteLabel() const { return m_retentionNote; }
    KorvanelLabel* planHeaderLabel() const { return m_planHeader; }
    DashboardProgressBar* progressBar() const { return m_progress; }
    QList<DashboardValue*> planValues() const { return m_planValues; }
    QList<DashboardDataCard*> figureCards() const { return m_figureCards; }
    // How many columns the figure cards sit in now.
    int figureColumnCount() const { return m_figureColumns; }
    ActivityChart* activityChart() const { return m_chart; }
    EmptyStateView* activityEmptyState() const { return m_emptyState; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void layOutFigureCards(int columns);
    void scheduleRelayout();

    KorvanelModel& m_model;
    QScrollArea* m_scroll;
    KorvanelLabel* m_greeting;
    KorvanelLabel* m_subtitle;
    DashboardLevelCapsule* m_level;
    QList<DashboardMetricCard*> m_metrics;
    KorvanelLabel* m_retentionNote;
    KorvanelLabel* m_planHeader;
    DashboardProgressBar* m_progress;
    QList<DashboardValue*> m_planValues;
    QGridLayout* m_figureGrid;
    QList<DashboardDataCard*> m_figureCards;
    int m_figureColumns = 0;
    ActivityChart* m_chart;
    EmptyStateView* m_emptyState;
    bool m_relayoutPending = false;
};

} // namespace korvanel
