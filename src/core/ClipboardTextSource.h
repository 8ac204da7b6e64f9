#pragma once
// The clipboard as a text source: its plain text when it is not blank, with
// the source `clipboard` and the title "Буфер обмена". Used by clipboard
// mining directly, not one of the model's text sources.

#include "core/TextSource.h"

#include <QClipboard>
#include <QPointer>

namespace korvanel {

class ClipboardTextSource : public TextSource {
public:
    explicit ClipboardTextSource(QClipboard* clipboard) : m_clipboard(clipboard) {}

    // Never fails; nothing without a clipboard.
    QCoro::Task<std::optional<CapturedText>> extract() override;

private:
    QPointer<QClipboard> m_clipboard;
};

} // namespace korvanel
