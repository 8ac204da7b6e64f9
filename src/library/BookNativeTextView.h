#pragma once
// One paragraph of a book page: read-only, selectable plain text at 21 px
// with 8 px between lines, the reader's selected word marked wherever the
// Japanese word tokenizer sees it as a whole word, a single plain click on a
// word handed to the reader, and "Перевести реплику" in the context menu of
// a selection. Its height for a width is measured without touching the
// layout again while the width stays the same. Main thread only.

#include "lookup/JapaneseWordTokenizer.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <optional>

class QMenu;

namespace korvanel {

class BookNativeTextView : public QTextEdit {
    Q_OBJECT
public:
    using SelectAction = std::function<void(const QString&)>;
    using TranslateAction = std::function<void(const QString&)>;

    // The width the paragraph is measured at before anyone asks.
    static constexpr int defaultWidth = 760;
    static constexpr int fontPixelSize = 21;
    static constexpr int lineSpacing = 8;
    static constexpr qreal highlightAlpha = 0.2;

    explicit BookNativeTextView(QWidget* parent = nullptr);
    ~BookNativeTextView() override;

    // Keeps the actions and restyles only when the text, a colour or the
    // selected word changed; a new text is tokenized again.
    void configure(const QString& text, const QColor& foreground, const QColor& accent,
                   const std::optional<QString>& selectedWord, SelectAction onSelect, std::optional<TranslateAction> onTranslate);

    const QString& paragraphText() const { return m_text; }
    const SelectAction& selectAction() const { return m_onSelect; }
    const std::optional<TranslateAction>& translateAction() const { return m_onTranslate; }

    // The size the paragraph needs at `width` (at least 1).
    QSize fittingSize(qreal width);
    // The tokenizer's word at a UTF-16 offset when it holds a letter, mark
    // or number of any script; otherwise nothing.
    std::optional<QString> word(qsizetype utf16Offset) const;
    // The standard menu of the text at `position` (viewport coordinates),
    // with the translate item after a separator while a selection inside
    // the text and a translate action exist. The caller owns the menu.
    QMenu* menu(const QPoint& position);
    // Hands the selected text to the translate action.
    void translateSelection();

    // The ranges now marked, for the tests and the screenshots.
    QList<TextRange> highlightedRanges() const;
    // How often the text width was set by fittingSize().
    int containerResizeCount() const { return m_containerResizes; }
    // How often the paragraph was styled.
    int styleCount() const { return m_styleCount; }
    // The UTF-16 offset of the character under `position` (viewport
    // coordinates), only when the point lies on its glyph.
    std::optional<qsizetype> characterAt(const QPointF& position) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void restyle();
    std::optional<TextRange> tokenAt(qsizetype offset) const;
    void countClick(const QMouseEvent* event);
    bool selectionInsideText() const;

    QString m_text;
    QList<TextRange> m_tokens;
    std::optional<QColor> m_previousForeground;
    std::optional<QColor> m_previousAccent;
    std::optional<std::optional<QString>> m_previousSelection;
    SelectAction m_onSelect;
    std::optional<TranslateAction> m_onTranslate;
    QList<TextRange> m_highlights;
    int m_containerResizes = 0;
    int m_styleCount = 0;
    // The clicks of the present press: QMouseEvent carries no count.
    int m_clickCount = 0;
    ulong m_lastPressTime = 0;
    QPointF m_lastPressPosition;
    QPointF m_pressPosition;
    bool m_pressWithShift = false;
    bool m_pressPending = false;
};

} // namespace korvanel
