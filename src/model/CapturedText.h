#pragma once
// A piece of text taken in for a lookup (a selection, the clipboard, a screen
// region read by text recognition, or typing), with where it came from.

#include "model/MiningContext.h"
#include "model/RawValueEnum.h"

#include <QString>

#include <optional>

namespace korvanel {

struct CapturedText {
    // Where the text came from; the raw value is the Russian display label
    // (shown through KorvanelLocalization::text).
    enum class Source { accessibility, clipboard, screenOCR, manual };

    QString value; // as received, untouched
    Source source = Source::manual;
    std::optional<QString> sourceTitle;

    // `value` with every run of white space (line breaks, U+00A0 and U+3000
    // included) made one space, then trimmed.
    QString normalized() const;

    // For a clipboard text, the context sent with a word mined from it: kind
    // "reading", `sourceTitle` or else "Буфер обмена" (not translated: it is
    // stored with the card), snippet `normalized()`. Absent for every other
    // source.
    std::optional<MiningContext> clipboardContext() const;

    // Texts compare under canonical equivalence.
    friend bool operator==(const CapturedText& a, const CapturedText& b);
};

template<>
struct RawValues<CapturedText::Source> {
    static constexpr std::array cases{
        std::pair{CapturedText::Source::accessibility, QStringView(u"Выделение")},
        std::pair{CapturedText::Source::clipboard, QStringView(u"Буфер обмена")},
        std::pair{CapturedText::Source::screenOCR, QStringView(u"OCR экрана")},
        std::pair{CapturedText::Source::manual, QStringView(u"Ввод вручную")},
    };
};

} // namespace korvanel
