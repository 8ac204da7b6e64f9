#include "library/BookParagraphView.h"

#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelStyles.h"

#include <QEvent>

#include <utility>

namespace korvanel {

BookParagraphView::BookParagraphView(QWidget* parent) : BookNativeTextView(parent) {}

void BookParagraphView::setInputs(const QString& text, const std::optional<QString>& selectedWord, SelectAction onSelect,
                                  std::optional<TranslateAction> onTranslate)
{
    if (text != m_shownText)
        m_heights.clear();
    m_shownText = text;
    m_selectedWord = selectedWord;
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    const bool sameText = text == paragraphText();
    configure(text, resolve(KorvanelTextStyle::primary, environment), environment.korvanelAccent, selectedWord,
              std::move(onSelect), std::move(onTranslate));
    if (!sameText)
        updateGeometry();
}

void BookParagraphView::applyColours()
{
    // The actions stay; configure() keeps what it is given, so hand them back.
    const KorvanelEnvironment environment = KorvanelEnvironment::of(this);
    configure(m_shownText, resolve(KorvanelTextStyle::primary, environment), environment.korvanelAccent, m_selectedWord,
              selectAction(), translateAction());
}

int BookParagraphView::heightForWidth(int width) const
{
    const auto known = m_heights.constFind(width);
    if (known != m_heights.cend())
        return *known;
    const int height = const_cast<BookParagraphView*>(this)->fittingSize(width).height();
    m_heights.insert(width, height);
    return height;
}

QSize BookParagraphView::sizeHint() const
{
    // Measured at the width the paragraph has once it was placed, so that
    // asking for the hint never leaves the text laid out at another width.
    const int width = testAttribute(Qt::WA_Resized) && this->width() >= 1 ? this->width() : defaultWidth;
    return {defaultWidth, heightForWidth(width)};
}

QSize BookParagraphView::minimumSizeHint() const
{
    return {0, 0};
}

bool BookParagraphView::event(QEvent* event)
{
    if (event->type() == KorvanelEnvironment::changeEventType())
        applyColours();
    return BookNativeTextView::event(event);
}

} // namespace korvanel
