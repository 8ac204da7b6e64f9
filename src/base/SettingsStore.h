#pragma once
// Typed persistent settings in place of the platform's user defaults.
// Values keep their JSON-like type across restarts (an integer stays an
// integer, a double a double, a text a text), and every change is signalled
// with its key. The file is written atomically; a damaged file is moved
// aside and the store starts empty.
//
// Stored value types: bool, qint64 (QMetaType::LongLong; int is widened),
// double, QString, QByteArray, QStringList, QVariantList, QVariantMap
// (whose members are again of these types).

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace korvanel {

class SettingsStore : public QObject {
    Q_OBJECT
public:
    // A store backed by `filePath`, loaded at once.
    explicit SettingsStore(QString filePath, QObject* parent = nullptr);
    ~SettingsStore() override;

    // The application's store: "settings.json" under AppConfigLocation.
    static SettingsStore& shared();

    bool contains(const QString& key) const;
    // An invalid QVariant when the key holds nothing.
    QVariant value(const QString& key) const;
    // Stores `value` and writes the file at once. An invalid QVariant removes
    // the key; a value of a type the store cannot keep is refused (nothing
    // changes, a warning goes to "local.korvanel.app.settings").
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QStringList keys() const;

    // Typed reads: absent when the key is missing or holds another type.
    // No coercion: the text "12" is not an integer, 1 is not a flag.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const; // a double; an integer also reads as a number
    std::optional<bool> flag(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QVariantMap> map(const QString& key) const;
    std::optional<QByteArray> bytes(const QString& key) const;
    std::optional<QStringList> textList(const QString& key) const;
    std::optional<QVariantList> list(const QString& key) const;

    QString filePath() const;

Q_SIGNALS:
    // Emitted after `key` was set to a different value or removed.
    void changed(const QString& key);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvanel
