/*
 * Shows one paragraph of plain text, marks the selected word in it and turns a plain click into a
 * word for a callback. configure() stores the inputs, lays out and tokenizes a new text and ends
 * in restyle(), which rebuilds the marks. A click runs from countClick() on the press to
 * mouseReleaseEvent(), then through characterAt() for an offset and word() for the token around
 * it. Marks and clicks both rely on tokenAt(), so they agree on where a word begins and ends.
 * restyle() reads the remembered accent and selection, so configure() has to store them first.
 */
#include "library/BookNativeTextView.h"

#include "model/KorvanelLocalization.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringView>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvanel {
namespace {

// Letters, marks and numbers of every script, one code point at a time (a
// kanji beyond the basic plane is a surrogate pair).
bool holdsAlphanumeric(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint))
            return true;
    }
    return false;
}

} // namespace

BookNativeTextView::BookNativeTextView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    // setReadOnly() chooses interaction flags of its own, so these come after it; in the other
    // order selecting by keyboard would be lost.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Viewport, widget and the palette's Base colour all have to be see-through, or the page
    // behind the paragraph would be covered by a filled rectangle.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);

    QTextDocument* text = document();
    text->setDocumentMargin(0);
    text->setUndoRedoEnabled(false);
    QFont font = QApplication::font();
    font.setPixelSize(fontPixelSize);
    text->setDefaultFont(font);
    text->setTextWidth(defaultWidth);

    // A paragraph never widens the page column.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without this flag a layout would not ask for a height that depends on the width, and a
    // paragraph that wraps anew would keep a height that does not fit it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

BookNativeTextView::~BookNativeTextView() = default;

void BookNativeTextView::configure(const QString& text, const QColor& foreground, const QColor& accent,
                                   const std::optional<QString>& selectedWord, SelectAction onSelect,
                                   std::optional<TranslateAction> onTranslate)
{
    // Stored before the early return below, so new actions take effect even when nothing visible
    // changed.
    m_onSelect = std::move(onSelect);
    m_onTranslate = std::move(onTranslate);
    // The second half catches a first call with empty text: m_text starts out empty, so the
    // comparison alone would see no change, and m_previousForeground stays unset until the first
    // full pass.
    const bool newText = text != m_text || (text.isEmpty() && !m_previousForeground);
    if (newText) {
        m_text = text;
        // Plain text into a block that has the line spacing already, so the
        // paragraph is laid out once; every line break keeps the spacing.
        QTextDocument* paragraph = document();
        paragraph->clear();
        QTextCursor cursor(paragraph);
        QTextBlockFormat spacing;
        // LineDistanceHeight adds the spacing to the line's own height instead of replacing that
        // height.
        spacing.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.beginEditBlock();
        cursor.setBlockFormat(spacing);
        cursor.insertText(text);
        cursor.endEditBlock();
        // The ranges are offsets into exactly this text, so they are replaced together with
        // m_text; stale ones would cut words at the wrong places.
        m_tokens = JapaneseWordTokenizer::shared().tokens(text);
    } else if (m_previousForeground == foreground && m_previousAccent == accent && m_previousSelection == selectedWord) {
        return;
    }
    if (m_previousForeground != foreground) {
        // The colour lives in the palette: a new one repaints without a new layout.
        QPalette colours = palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, QPalette::Text, foreground);
        setPalette(colours);
    }
    // restyle() dereferences the accent and the selection without a check, so they have to be set
    // before it runs.
    m_previousForeground = foreground;
    m_previousAccent = accent;
    m_previousSelection = selectedWord;
    restyle();
}

void BookNativeTextView::restyle()
{
    ++m_styleCount;
    m_highlights.clear();
    QList<QTextEdit::ExtraSelection> selections;
    // The outer optional tells whether configure() has run, the inner one whether a word is
    // selected.
    const std::optional<QString>& selected = *m_previousSelection;
    if (selected && !selected->isEmpty()) {
        QColor fill = *m_previousAccent;
        fill.setAlphaF(float(highlightAlpha));
        qsizetype from = 0;
        while (true) {
            const qsizetype at = m_text.indexOf(*selected, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            const TextRange occurrence{at, at + selected->size()};
            // Only where the tokenizer sees the occurrence as one whole word.
            if (tokenAt(at) == occurrence) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = QTextCursor(document());
                mark.cursor.setPosition(int(occurrence.start));
                mark.cursor.setPosition(int(occurrence.end), QTextCursor::KeepAnchor);
                mark.format.setBackground(fill);
                selections.append(mark);
                m_highlights.append(occurrence);
            }
            // The search goes on behind the occurrence whether or not it was marked. This moves
            // forward because the word is not empty; an empty one would match at the same place
            // forever, hence the check above the loop.
            from = occurrence.end;
        }
    }
    // Extra selections are painted over the document without changing it, so the text keeps its
    // layout. An empty list takes the old marks away.
    setExtraSelections(selections);
}

QList<TextRange> BookNativeTextView::highlightedRanges() const
{
    return m_highlights;
}

std::optional<TextRange> BookNativeTextView::tokenAt(qsizetype offset) const
{
    // The tokens are in order and do not overlap: the last one starting at
    // or before the offset is the only one that can hold it.
    const auto after = std::upper_bound(m_tokens.cbegin(), m_tokens.cend(), offset,
                                        [](qsizetype value, const TextRange& token) { return value < token.start; });
    // Either there are no tokens or the offset lies before the first one.
    if (after == m_tokens.cbegin())
        return std::nullopt;
    const TextRange& token = *std::prev(after);
    // Ends are exclusive: with tokens {0,2}, {2,5} and {7,9}, offset 4 finds {2,5}, while 5 and 6
    // lie in the gap and give nothing.
    if (offset >= token.end)
        return std::nullopt;
    return token;
}

std::optional<QString> BookNativeTextView::word(qsizetype utf16Offset) const
{
    if (utf16Offset < 0 || utf16Offset >= m_text.size())
        return std::nullopt;
    const std::optional<TextRange> token = tokenAt(utf16Offset);
    if (!token || token->end <= token->start)
        return std::nullopt;
    const QString text = m_text.mid(token->start, token->end - token->start);
    if (!holdsAlphanumeric(text))
        return std::nullopt;
    return text;
}

QSize BookNativeTextView::fittingSize(qreal width)
{
    // QTextDocument takes a width of -1 as "do not wrap", so zero and negative widths are raised
    // to 1.
    const qreal measured = std::max<qreal>(width, 1);
    QTextDocument* text = document();
    if (text->textWidth() != measured) {
        text->setTextWidth(measured);
        ++m_containerResizes;
    }
    // Both sides are rounded up so that no part of the text is cut off: a width of 300.4 gives
    // 301.
    return QSize(int(std::ceil(measured)), int(std::ceil(text->documentLayout()->documentSize().height())));
}

std::optional<qsizetype> BookNativeTextView::characterAt(const QPointF& position) const
{
    // The layout counts from the top of the document, the position from the top of the viewport;
    // the scroll offsets are the difference.
    const QPointF point = position + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // The nearest place is not enough: only a point on the text counts.
    if (layout->hitTest(point, Qt::ExactHit) < 0)
        return std::nullopt;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        if (point.y() < bounds.top() || point.y() >= bounds.bottom())
            continue;
        const QTextLayout* lines = block.layout();
        const QPointF inBlock = point - bounds.topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height())
                continue;
            // CursorOnCharacter names the character under the point; the default would pick the
            // nearest gap between two characters, which may belong to the neighbour.
            const int at = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
            if (at < line.textStart() || at >= line.textStart() + line.textLength())
                return std::nullopt;
            const qreal left = line.cursorToX(at);
            // The next cursor position steps over a whole character, so both halves of a surrogate
            // pair count as one glyph.
            const qreal right = line.cursorToX(lines->nextCursorPosition(at));
            // In right-to-left text the character's end has the smaller x, so the two edges are
            // put in order before comparing.
            if (inBlock.x() < std::min(left, right) || inBlock.x() >= std::max(left, right))
                return std::nullopt;
            // Line offsets count from the start of the block: character 3 of a block at position
            // 40 is offset 43.
            return qsizetype(block.position() + at);
        }
        // The point is inside this block but on none of its lines, so a later block cannot hold it
        // either.
        return std::nullopt;
    }
    return std::nullopt;
}

void BookNativeTextView::countClick(const QMouseEvent* event)
{
    const ulong time = event->timestamp();
    const QPointF place = event->position();
    const auto interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool near = (place - m_lastPressPosition).manhattanLength() <= QApplication::startDragDistance();
    // A press continues the run when it is both soon enough and close enough to the previous
    // press; otherwise it starts a new run at 1. Before the first press there is nothing to
    // compare with, which the test for a count above 0 covers.
    m_clickCount = m_clickCount > 0 && time - m_lastPressTime <= interval && near ? m_clickCount + 1 : 1;
    m_lastPressTime = time;
    m_lastPressPosition = place;
}

void BookNativeTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        countClick(event);
        m_pressPosition = event->position();
        m_pressWithShift = event->modifiers().testFlag(Qt::ShiftModifier);
        m_pressPending = true;
    }
    QTextEdit::mousePressEvent(event);
}

void BookNativeTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this after the second press; it is never a single click.
    if (event->button() == Qt::LeftButton)
        m_clickCount = std::max(m_clickCount, 2);
    QTextEdit::mouseDoubleClickEvent(event);
}

void BookNativeTextView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so that textCursor() below already has the final selection of
    // this click or drag.
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !std::exchange(m_pressPending, false))
        return;
    // Double clicks, Shift clicks and drags select text, and none of them should look up a word.
    if (m_clickCount != 1 || m_pressWithShift || textCursor().hasSelection())
        return;
    // The place of the press decides, not that of the release, which may lie a little further on.
    const std::optional<qsizetype> at = characterAt(m_pressPosition);
    if (!at)
        return;
    if (const std::optional<QString> found = word(*at); found && m_onSelect)
        m_onSelect(*found);
}

bool BookNativeTextView::selectionInsideText() const
{
    const QTextCursor cursor = textCursor();
    // The selected text is cut out of m_text by these offsets, so the end must not lie behind it.
    return cursor.hasSelection() && cursor.selectionEnd() <= m_text.size();
}

QMenu* BookNativeTextView::menu(const QPoint& position)
{
    const QPoint inDocument = position + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QMenu* shown = createStandardContextMenu(inDocument);
    if (!shown)
        shown = new QMenu;
    if (!m_onTranslate || !selectionInsideText())
        return shown;
    shown->addSeparator();
    QAction* translate = shown->addAction(KorvanelLocalization::text(QStringLiteral("Перевести реплику")));
    connect(translate, &QAction::triggered, this, &BookNativeTextView::translateSelection);
    return shown;
}

void BookNativeTextView::translateSelection()
{
    // Checked again, because the selection or the action may have changed while the menu was open.
    if (!m_onTranslate || !selectionInsideText())
        return;
    // Cut from m_text because QTextCursor::selectedText() would give paragraph separators in place
    // of line breaks.
    const QTextCursor cursor = textCursor();
    (*m_onTranslate)(m_text.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
}

void BookNativeTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* shown = menu(event->pos());
    // popup() returns at once, so nobody is left here to delete the menu; it deletes itself when
    // it closes.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(event->globalPos());
}

} // namespace korvanel
