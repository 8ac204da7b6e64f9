#pragma once
// The dictionary screen's list of the hits of the typed query: a heading row
// with the frequency menu at its right edge, the hits of one word merged and
// grouped into sections by the model (exact, frequent, other) under the
// stored frequency filter, each hit a card-like row with its headword,
// reading, translation, frequency badge and an arrow; a click anywhere on a
// row hands its hit to the caller. The sections are built anew at every
// redraw (hits, query, filter or frequency cache changed); rows are kept by
// the hit's id and only their badges change.

#include "core/PreparedResultSections.h"
#include "model/DictionaryHit.h"
#include "model/SearchResultSection.h"
#include "model/SettingsEnumerations.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace korvanel {

class FrequencyChart;
class KorvanelLabel;
class KorvanelModel;
class KorvanelSymbolView;
class SearchFrequencyMenu;
class SearchResultSectionsView;
class SettingsStore;

// One hit of the list; its whole rounded rectangle takes the click.
class DictionaryHitRow : public QAbstractButton {
    Q_OBJECT
public:
    DictionaryHitRow(const KorvanelModel& model, const DictionaryHit& hit, QWidget* parent = nullptr);

    const DictionaryHit& hit() const { return m_hit; }
    // The hit this row now stands for; its badge follows the model's cache.
    void setHit(const DictionaryHit& hit);
    void refreshBadge();

    KorvanelLabel* headwordLabel() const { return m_headword; }
    KorvanelLabel* readingLabel() const { return m_reading; }
    KorvanelLabel* translationLabel() const { return m_translation; }
    FrequencyChart* badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showTexts();
    void refreshColors();

    const KorvanelModel& m_model;
    DictionaryHit m_hit;
    KorvanelLabel* m_headword;
    KorvanelLabel* m_reading;
    KorvanelLabel* m_translation;
    FrequencyChart* m_badge;
    KorvanelSymbolView* m_chevron;
};

class DictionarySearchResultsView : public QWidget {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the view.
    DictionarySearchResultsView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);

    const QList<DictionaryHit>& hits() const { return m_hits; }
    void setHits(const QList<DictionaryHit>& hits);
    // Called with the clicked hit.
    void setOnSelect(std::function<void(const DictionaryHit&)> onSelect) { m_onSelect = std::move(onSelect); }

    // The stored filter, and the sections of the hits under it.
    SearchFrequencyFilter frequencyFilter() const;
    QList<SearchResultSection<DictionaryHit>> resultSections() const;

    // Parts shown, for the tests and the screenshots.
    SearchFrequencyMenu* frequencyMenu() const { return m_menu; }
    KorvanelLabel* headingLabel() const { return m_heading; }
    KorvanelLabel* emptyFilterLabel() const { return m_emptyFilter; }
    SearchResultSectionsView* sectionsView() const { return m_sections; }
    QList<DictionaryHitRow*> rows() const;
    // How many times the sections were laid out.
    int redrawCount() const { return m_redraws; }

private:
    void redraw();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    QList<DictionaryHit> m_hits;
    mutable PreparedResultSections m_prepared; // of m_hits and the query, remade when either changes
    std::function<void(const DictionaryHit&)> m_onSelect;
    int m_redraws = 0;

    KorvanelLabel* m_heading;
    SearchFrequencyMenu* m_menu;
    KorvanelLabel* m_emptyFilter;
    SearchResultSectionsView* m_sections;
};

} // namespace korvanel
