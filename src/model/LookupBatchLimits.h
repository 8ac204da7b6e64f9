#pragma once
// The limits of one batched lookup request: 80 words whose comma-joined
// UTF-8 text takes at most 5200 bytes.

#include <QList>
#include <QString>

namespace korvanel::LookupBatchLimits {

inline constexpr qsizetype maxWords = 80;
inline constexpr qsizetype maxBytes = 5200;

// `words` in order, split into batches within both limits. Empty words and
// words too long for any batch are left out; nothing else is changed.
QList<QList<QString>> batches(const QList<QString>& words);

// The number of bytes of `text` in UTF-8, as QString::toUtf8 writes it.
qsizetype utf8Length(QStringView text);

} // namespace korvanel::LookupBatchLimits
