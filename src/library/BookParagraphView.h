#pragma once
// A book paragraph as the reader's page column holds it: the text view in
// the window's colours (the palette's foreground, else the system's label
// colour, and the accent), measured for the column's width, 760 when no
// width is given. It follows appearance changes by itself.

#include "library/BookNativeTextView.h"

#include <QHash>

namespace korvanel {

class BookParagraphView : public BookNativeTextView {
    Q_OBJECT
public:
    explicit BookParagraphView(QWidget* parent = nullptr);

    // The reader's inputs; only a real change restyles.
    void setInputs(const QString& text, const std::optional<QString>& selectedWord, SelectAction onSelect,
                   std::optional<TranslateAction> onTranslate);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void applyColours();

    QString m_shownText;
    std::optional<QString> m_selectedWord;
    // Heights by width while the text stays the same: layouts ask a widget
    // for the same width several times in one pass.
    mutable QHash<int, int> m_heights;
};

} // namespace korvanel
