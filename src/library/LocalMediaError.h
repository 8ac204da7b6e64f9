#pragma once
// Failures of the media library, its archives and its book loader. Each
// carries a fixed Russian text (an interface-text key, looked up when it is
// shown) and, for failures of the file system or a library, that system's
// own description, shown unchanged after it.

#include <QByteArray>
#include <QString>

#include <exception>

namespace korvanel {

class MediaFailure : public std::exception {
public:
    explicit MediaFailure(QString key, QString detail = QString());

    // The Russian text, the key of the interface-text tables.
    const QString& key() const { return m_key; }
    // The system's description of what failed, or nothing.
    const QString& detail() const { return m_detail; }
    // The key untranslated, with the detail after it.
    QString description() const;
    // The key in the interface language, with the detail after it (main thread).
    QString localizedDescription() const;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_key;
    QString m_detail;
    QByteArray m_what;
};

class LocalMediaError : public MediaFailure {
public:
    enum class Case { unsupportedFormat, noPages, invalidImage, unsafeArchive, invalidLibrary };

    explicit LocalMediaError(Case kind, QString detail = QString());
    Case kind() const { return m_kind; }

    static QString text(Case kind);

private:
    Case m_kind;
};

class LocalBookError : public MediaFailure {
public:
    enum class Case { noReadableText, tooLarge };

    explicit LocalBookError(Case kind, QString detail = QString());
    Case kind() const { return m_kind; }

    static QString text(Case kind);

private:
    Case m_kind;
};

// A failure of the file system: what was being done, and the system's reason.
class MediaFileError : public MediaFailure {
public:
    using MediaFailure::MediaFailure;
};

} // namespace korvanel
