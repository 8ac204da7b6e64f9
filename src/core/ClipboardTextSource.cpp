#include "core/ClipboardTextSource.h"

#include <QClipboard>

namespace korvanel {

QCoro::Task<std::optional<CapturedText>> ClipboardTextSource::extract()
{
    if (!m_clipboard)
        co_return std::nullopt;
    // Plain text only: an image or other data without text gives nothing.
    const QString text = m_clipboard->text(QClipboard::Clipboard);
    if (text.trimmed().isEmpty())
        co_return std::nullopt;
    co_return CapturedText{text, CapturedText::Source::clipboard, QStringLiteral("Буфер обмена")};
}

} // namespace korvanel
