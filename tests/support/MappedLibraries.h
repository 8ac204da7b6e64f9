#pragma once
// Which shared objects this process has mapped, read from /proc/self/maps.

#include <QFile>
#include <QSet>
#include <QString>

namespace korvanel::test {

// The file names (no folder) of every mapped file.
inline QSet<QString> mappedFileNames()
{
    QSet<QString> names;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash)).trimmed();
        names.insert(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    }
    return names;
}

// Whether a mapped file's name starts with `prefix` ("libmpv.so").
inline bool isMapped(const QString& prefix)
{
    const QSet<QString> names = mappedFileNames();
    for (const QString& name : names) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace korvanel::test
