#pragma once
// Interface texts: every Russian text shown to the user is the key of the
// "Localizable" tables and is looked up here in the chosen interface language.

#include <QString>

namespace korvanel {

class KorvanelLocalization {
public:
    // `russian` in the current interface language; the key itself when the
    // table has no entry for it.
    static QString text(const QString& russian);
};

} // namespace korvanel
