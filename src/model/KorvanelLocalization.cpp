#include "model/KorvanelLocalization.h"

namespace korvanel {

// Placeholder until the translation tables are built: every text is shown in Russian.
QString KorvanelLocalization::text(const QString& russian)
{
    return russian;
}

} // namespace korvanel
