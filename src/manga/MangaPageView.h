#pragma once
// One page of the open manga: loads its decoded image from the reader
// state, draws it at the size its room, fit and zoom give (the smoothly
// scaled picture is made on the thread pool and kept until that size
// changes; until it is there the page is drawn unsmoothed), and while word mining is on
// recognises its words (at most two pages at a time, through the reader
// state's queue), draws them as boxes, and reads a speech bubble dragged
// over with the mouse. A clicked word or a read bubble goes to `onSelect`;
// a click near the left or right edge to `onPageTurn`. While loading it
// shows a spinner, on failure a message with "Повторить".

#include "base/TaskHandle.h"
#include "core/TextRecognition.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace korvanel {

class KorvanelLabel;
class MangaReaderState;

class MangaPageView : public QWidget {
    Q_OBJECT
public:
    using SelectFunction = std::function<void(const QString& text, const QString& snippet)>;
    using TurnFunction = std::function<void(bool forward)>;

    // `state` must outlive the view. `recognition` may be empty (pages are
    // then never recognised).
    MangaPageView(MangaReaderState& state, std::shared_ptr<TextRecognition> recognition, QString archivePath, QString pagePath,
                  QWidget* parent = nullptr);
    ~MangaPageView() override;

    const QString& pagePath() const { return m_pagePath; }
    void setFitWidth(bool fitWidth);
    void setZoom(double zoom);
    // A height of 0 sizes the page by the width alone.
    void setAvailableSize(QSizeF size);
    void setOCRActive(bool active);
    void setOnSelect(SelectFunction onSelect) { m_onSelect = std::move(onSelect); }
    void setOnPageTurn(TurnFunction onPageTurn) { m_onPageTurn = std::move(onPageTurn); }

    // The size the view takes now: the page's, the placeholder's or the error view's.
    QSize sizeHint() const override;
    // The drawn page's size in points (the image loaded).
    QSizeF pageSize() const;
    QSizeF placeholderSize() const;

    const QImage& image() const { return m_image; }
    const QList<ScreenOCRToken>& tokens() const { return m_tokens; }
    const std::optional<QString>& error() const { return m_error; }
    bool isRecognizing() const { return m_isRecognizing; }
    const std::optional<QRectF>& selection() const { return m_selection; }
    bool isReadingBubble() const { return m_region.isRunning(); }
    // The word boxes in the view's points, with their word and line texts.
    struct WordBox {
        QRectF rect;
        QString text;
        QString line;
    };
    QList<WordBox> wordBoxes() const;
    // How many times the scaled picture was made.
    int scaleCount() const { return m_scaleCount; }
    QPushButton* retryButton() const { return m_retry; }

    // What a tap at `point` (view points) does; the view's mouse handling calls it.
    void turnPage(QPointF point);
    // Reads the bubble under `selection` (view points), as a finished drag does.
    void readBubble(const QRectF& selection);
    // Loads the page again, as "Повторить" does.
    void reload();

Q_SIGNALS:
    void imageChanged();
    void tokensChanged();
    void errorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> loadImage(CancelToken token);
    QCoro::Task<void> recognizePage(CancelToken token);
    QCoro::Task<void> recognizeBubble(QImage crop, CancelToken token);
    QCoro::Task<void> scalePage(QImage image, QSize target, CancelToken token);
    void restartRecognition();
    void setError(const std::optional<QString>& error);
    void refreshSize();
    void refreshErrorView();

    MangaReaderState& m_state;
    std::shared_ptr<TextRecognition> m_recognition;
    QString m_archivePath;
    QString m_pagePath;
    bool m_fitWidth = false;
    double m_zoom = 1;
    QSizeF m_available{1, 1};
    bool m_ocrActive = false;
    SelectFunction m_onSelect;
    TurnFunction m_onPageTurn;

    QImage m_image;
    QList<ScreenOCRToken> m_tokens;
    std::optional<QString> m_error;
    bool m_isRecognizing = false;
    std::optional<QRectF> m_selection;

    QPixmap m_scaled;
    QSize m_scaledFor;
    std::optional<QSize> m_scalingFor;
    int m_scaleCount = 0;
    QTimer m_spin;
    int m_spinPhase = 0;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;

    QWidget* m_errorView = nullptr;
    KorvanelLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;

    TaskHandle m_scale;
    TaskHandle m_region;
    TaskHandle m_recognize;
    TaskHandle m_load;
};

} // namespace korvanel
