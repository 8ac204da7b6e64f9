#pragma once
// Read-only, selectable text of the service's Markdown (GitHub dialect, HTML
// not interpreted): emphasis, code and links are rendered, images and other
// resources are never loaded, and a clicked link opens in the desktop's
// browser only when it is an https address. As high as its text at the
// width it is given; it never scrolls by itself.

#include <QTextBrowser>
#include <QUrl>

namespace korvanel {

class MarkdownTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownTextView(QWidget* parent = nullptr);

    void setMarkdownText(const QString& markdown);

    // Whether a link may be opened: an https address with a host.
    static bool opensLink(const QUrl& url);

    QVariant loadResource(int type, const QUrl& name) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A link the view handed to the desktop.
    void linkOpened(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openLink(const QUrl& url);

    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

} // namespace korvanel
