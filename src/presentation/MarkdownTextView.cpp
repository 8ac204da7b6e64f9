/*
 * Shows Markdown in a text browser that takes its height from its content, so an outer scroll area
 * does the scrolling. setMarkdownText parses the text and drops the cached height. The layout
 * system then asks heightForWidth, which measures a copy of the document. Both the browser and its
 * document answer resource requests with nothing, so an image in the text causes no file or
 * network read. Clicks reach openLink, which passes on the links that opensLink accepts.
 */
#include "presentation/MarkdownTextView.h"

#include <QDesktopServices>
#include <QResizeEvent>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace korvanel {

namespace {

// QTextDocument reads local files named by an image itself when its view
// gives nothing; this document loads no resource at all.
class ResourceFreeDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

MarkdownTextView::MarkdownTextView(QWidget* parent) : QTextBrowser(parent)
{
    // Comes before the undo and margin settings below: both act on the current document, and a
    // later swap would lose them.
    setDocument(new ResourceFreeDocument(this));
    setReadOnly(true);
    setOpenExternalLinks(false);
    setOpenLinks(false); // no navigation inside the view either
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownTextView::openLink);
}

void MarkdownTextView::setMarkdownText(const QString& markdown)
{
    document()->setMarkdown(
        markdown,
        QTextDocument::MarkdownFeatures(int(QTextDocument::MarkdownDialectGitHub) | int(QTextDocument::MarkdownNoHTML)));
    // The cached height is keyed by width alone, so new text at an unchanged width would otherwise
    // keep the old height.
    m_measuredWidth = -1;
    updateGeometry();
}

bool MarkdownTextView::opensLink(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

QVariant MarkdownTextView::loadResource(int, const QUrl&)
{
    return {};
}

void MarkdownTextView::openLink(const QUrl& url)
{
    if (!opensLink(url))
        return;
    QDesktopServices::openUrl(url);
    Q_EMIT linkOpened(url);
}

int MarkdownTextView::heightForWidth(int width) const
{
    // Measured on a copy, so the shown layout never changes (and never asks
    // for another layout pass) while the layout system asks.
    if (width != m_measuredWidth) {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(width);
        m_measuredWidth = width;
        m_measuredHeight = int(std::ceil(copy->size().height()));
    }
    return m_measuredHeight;
}

QSize MarkdownTextView::sizeHint() const
{
    // Before the first layout the width can be 0, where a height would mean nothing, so 400 stands
    // in.
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize MarkdownTextView::minimumSizeHint() const
{
    return {0, 0};
}

void MarkdownTextView::resizeEvent(QResizeEvent* event)
{
    // A change of height alone asks for no new layout: the text's height depends on width, and
    // answering each height change could keep the layout busy.
    QTextBrowser::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

} // namespace korvanel
