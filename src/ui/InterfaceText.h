#pragma once
// A text a view shows: either a Russian interface text, looked up in the
// interface language each time it is shown, or outside text (names, server
// messages, glyphs) shown exactly as it is.

#include "model/KorvanelLocalization.h"

#include <QString>

namespace korvanel {

struct InterfaceText {
    QString source;
    bool localized = true;

    // A Russian interface text, the key of the translation tables.
    static InterfaceText key(const QString& russian) { return InterfaceText{russian, true}; }
    // Outside text, never looked up.
    static InterfaceText verbatim(const QString& text) { return InterfaceText{text, false}; }

    // The text in the current interface language.
    QString shown() const { return localized ? KorvanelLocalization::text(source) : source; }
    bool isEmpty() const { return source.isEmpty(); }

    bool operator==(const InterfaceText&) const = default;
};

} // namespace korvanel
