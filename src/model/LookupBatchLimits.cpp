/*
 * Splits words greedily, in one pass, into batches bounded by word count and by UTF-8 size,
 * measuring each word without encoding it.
 */
#include "model/LookupBatchLimits.h"

namespace korvanel::LookupBatchLimits {

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // The low half is skipped, so a surrogate pair counts once, as 4 bytes.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            bytes += 1; // QString::toUtf8 writes a lone surrogate as "?"
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QList<QList<QString>> batches(const QList<QString>& words)
{
    QList<QList<QString>> result;
    QList<QString> current;
    qsizetype total = 0;
    for (const QString& word : words) {
        const qsizetype length = utf8Length(word);
        if (length == 0 || length > maxBytes)
            continue;
        qsizetype cost = current.isEmpty() ? length : length + 1; // the joining comma
        // With 5195 bytes taken, a 5-byte word costs 6 with its comma and would make 5201, so it
        // opens a new batch at cost 5. An empty `current` never gets here, as a lone word fits.
        if (current.size() >= maxWords || total + cost > maxBytes) {
            result.append(std::move(current));
            current = {};
            total = 0;
            cost = length;
        }
        current.append(word);
        total += cost;
    }
    if (!current.isEmpty())
        result.append(std::move(current));
    return result;
}

} // namespace korvanel::LookupBatchLimits
