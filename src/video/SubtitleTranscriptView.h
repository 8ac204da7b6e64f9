#pragma once
// The transcript of every subtitle line: a list view over a model whose
// rows are keyed by cue id, painted as plain text (start time and line) by
// its own delegate, never a widget per row. The current line is
// highlighted; after the view first appeared, a change of the current line
// scrolls that row to the centre. A click selects a line; the context menu
// translates one.

#include "video/VideoSubtitleCue.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QPropertyAnimation;

namespace korvanel {

class KorvanelModel;

class SubtitleTranscriptModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { startTextRole = Qt::UserRole + 1, cueIdRole, isCurrentRole };

    using QAbstractListModel::QAbstractListModel;

    void setCues(const VideoSubtitleTrack& cues);
    const VideoSubtitleTrack& cues() const { return m_cues; }
    void setCurrentIndex(std::optional<qsizetype> index);
    std::optional<qsizetype> currentIndex() const { return m_current; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // "mm:ss" of the floor of the seconds; minutes keep counting past 59.
    static QString formatTime(double seconds);

private:
    VideoSubtitleTrack m_cues;
    std::optional<qsizetype> m_current;
};

class SubtitleTranscriptDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SubtitleTranscriptDelegate(QListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QRect textRect(int rowWidth, const QString& text, const QFontMetrics& metrics) const;
    QListView* m_view;
};

class SubtitleTranscriptView : public QListView {
    Q_OBJECT
public:
    SubtitleTranscriptView(KorvanelModel& model, QWidget* parent = nullptr);

    void setCues(const VideoSubtitleTrack& cues);
    void setCurrentCueIndex(std::optional<qsizetype> index);
    SubtitleTranscriptModel* transcript() const { return m_model; }
    // The menu's action for `row` (its translation sheet opens over the window).
    void translateRow(int row);

Q_SIGNALS:
    void cueSelected(const korvanel::VideoSubtitleCue& cue);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollToCentre(int row);

    KorvanelModel& m_korvanel;
    SubtitleTranscriptModel* m_model;
    QPropertyAnimation* m_scroll;
    bool m_hasAppeared = false;
};

} // namespace korvanel
