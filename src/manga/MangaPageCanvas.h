#pragma once
// The page area of the manga reader: one page or a spread fitted into the
// visible room (single and spread modes), or every page of the archive in
// one scrolled column (continuous mode), on black at 94 % opacity. The
// column is virtual: page views exist only for the pages near the visible
// area, and the others keep the height their recorded ratio gives (0.7
// without one), so the column's heights stay put while pages load. The
// canvas keeps no reading state: the screen hands it the item, the zoom and
// the position, and hears of page turns, scrolling and chosen words.

#include "core/TextRecognition.h"
#include "library/LocalMediaItem.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace korvanel {

class MangaPageView;
class MangaReaderState;
class MangaZoomInput;

class MangaPageCanvas : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // The continuous column's top page changed by scrolling (alignment off).
        std::function<void(qint64 page)> setPage;
        // A page-turn zone was tapped; `from` is the tapped page in the column.
        std::function<void(bool forward, std::optional<qint64> from)> movePage;
        // A word or bubble of `page` was chosen.
        std::function<void(const QString& text, const QString& snippet, qint64 page)> selectText;
        // The zoom input's factor.
        std::function<void(double factor)> zoomBy;
    };

    // `state` must outlive the canvas.
    MangaPageCanvas(MangaReaderState& state, std::shared_ptr<TextRecognition> recognition, QString archivePath,
                    Callbacks callbacks, QWidget* parent = nullptr);
    ~MangaPageCanvas() override;

    // The item as the library has it now: its mode, direction, fit and cover rule.
    void setItem(const LocalMediaItem& item);
    void setZoom(double zoom);
    // Scrolls the column so that `page`'s top edge is at the top (continuous mode).
    void setContinuousPosition(std::optional<qint64> page);

    // The pages shown by the paged layout, left to right.
    QList<qint64> displayedPages() const { return m_displayed; }
    // The page views that exist now, by page.
    const QMap<qint64, MangaPageView*>& pageViews() const { return m_views; }
    QScrollArea* scrollArea() const { return m_scroll; }
    MangaZoomInput* zoomInput() const { return m_zoomInput; }
    bool isContinuous() const { return m_item.mangaMode == MangaReadingMode::continuous; }
    // The column's frame of `page` (continuous mode), in content coordinates.
    QRect continuousFrame(qint64 page) const;
    // The page whose frame holds the column's top edge.
    std::optional<qint64> topPage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void relayout();
    void layoutPaged();
    void layoutContinuous();
    void refreshContinuousViews();
    MangaPageView* makeView(qint64 page);
    void scrolled();
    qint64 reservedHeight(qint64 page, int width) const;

    MangaReaderState& m_state;
    std::shared_ptr<TextRecognition> m_recognition;
    QString m_archivePath;
    Callbacks m_callbacks;
    LocalMediaItem m_item;
    bool m_hasItem = false;
    double m_zoom = 1;
    QScrollArea* m_scroll;
    QWidget* m_content;
    MangaZoomInput* m_zoomInput;
    QList<qint64> m_displayed;
    QMap<qint64, MangaPageView*> m_views;
    std::optional<MangaReadingMode> m_builtMode;
    // The column's page tops, one more than the pages (the end).
    QList<qint64> m_tops;
    int m_columnWidth = 0;
    std::optional<qint64> m_reportedTop;
    // The page the column was asked to show at its top, kept until the
    // user scrolls, so that layouts before the real size still end there.
    std::optional<qint64> m_wantedTop;
    bool m_scrollingByCode = false;
};

} // namespace korvanel
