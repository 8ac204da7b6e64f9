#pragma once
// The grammar points of a query or a captured text as one card under
// "Грамматика по этому запросу": a row per point with its level badge, title
// and Russian meaning; a click anywhere on a row opens the point's detail
// sheet (GrammarDetailSheet, a KorvanelSheet over the window). With no point
// it says "Подходящая грамматика не найдена.", also while a lookup runs. The
// open point is the view's only state; a new list leaves it open.

#include "model/GrammarRecords.h"
#include "presentation/GrammarDetailSheet.h"
#include "ui/KorvanelStyles.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;
class SettingsStore;

// One point's row: badge (when the level is not empty), title, "— meaning"
// (when not empty, at most two lines). Its whole rectangle takes the click.
class GrammarResultRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit GrammarResultRow(const GrammarPoint& point, QWidget* parent = nullptr);

    const GrammarPoint& point() const { return m_point; }
    KorvanelLabel* levelBadge() const { return m_badge; }
    KorvanelLabel* titleLabel() const { return m_title; }
    KorvanelLabel* meaningLabel() const { return m_meaning; }

    // "— " and the meaning.
    static QString meaningText(const QString& meaning);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    GrammarPoint m_point;
    KorvanelLabel* m_badge = nullptr;
    KorvanelLabel* m_title;
    KorvanelLabel* m_meaning = nullptr;
};

class GrammarResultsView : public KorvanelCardFrame {
    Q_OBJECT
public:
    // `model` and `settings` (for the detail sheet) must outlive the view.
    GrammarResultsView(KorvanelModel& model, SettingsStore& settings, const QList<GrammarPoint>& points = {},
                       QWidget* parent = nullptr);
    ~GrammarResultsView() override;

    const QList<GrammarPoint>& points() const { return m_points; }
    void setPoints(const QList<GrammarPoint>& points);

    // The point whose sheet is open.
    const std::optional<GrammarPoint>& selectedPoint() const { return m_selectedPoint; }
    // Opens the sheet of `point` over the window (a row's click).
    void select(const GrammarPoint& point);
    GrammarDetailSheet* sheet() const { return m_sheet; }

    KorvanelLabel* headingLabel() const { return m_heading; }
    KorvanelLabel* emptyLabel() const { return m_empty; }
    QList<GrammarResultRow*> rows() const { return m_rows; }

private:
    KorvanelModel& m_model;
    SettingsStore& m_settings;
    QList<GrammarPoint> m_points;
    std::optional<GrammarPoint> m_selectedPoint;
    QPointer<GrammarDetailSheet> m_sheet;

    QVBoxLayout* m_column;
    KorvanelLabel* m_heading;
    KorvanelLabel* m_empty;
    QList<GrammarResultRow*> m_rows;
};

} // namespace korvanel
