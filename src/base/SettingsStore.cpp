/*
 * Keeps typed settings in a map in memory and writes the whole map to a JSON file after each
 * change. Loading happens once, in the constructor; a file that fails any check is set aside as a
 * whole. A new value is brought to its stored form, compared with the present one, stored, saved
 * and only then announced through changed(). The typed getters read the map alone and rely on it
 * holding nothing but normalised values. The map has no lock of its own.
 */
#include "base/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

// File layout (version 1): every value carries its type, so a double that
// happens to be whole stays a double and 64-bit integers stay exact:
//
//   {"version": 1, "values": {"k": {"type": "int", "value": 5}, ...}}
//
// Types: "bool" (JSON bool), "int" (JSON integer), "double" (text in the
// shortest form that reads back to the same bits, also "inf", "-inf", "nan"
// and "-0"), "text" (JSON string), "bytes" (base64 text), "textList" (array
// of strings), "list" (array of tagged values), "map" (object of tagged
// values).

namespace korvanel {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "local.korvanel.app.settings", QtInfoMsg)

constexpr int fileVersion = 1;

// These tags are part of the file format: encode() writes them and decode() matches them exactly.
// Changing one makes existing files that use it unreadable, and load() would move them aside.
const QString tagBool = QStringLiteral("bool");
const QString tagInt = QStringLiteral("int");
const QString tagDouble = QStringLiteral("double");
const QString tagText = QStringLiteral("text");
const QString tagBytes = QStringLiteral("bytes");
const QString tagTextList = QStringLiteral("textList");
const QString tagList = QStringLiteral("list");
const QString tagMap = QStringLiteral("map");

// Brings a value to the one form the store keeps for its type (every integer
// type becomes qint64, float becomes double), or nothing for a type the store
// cannot keep.
std::optional<QVariant> normalized(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList: return value;
    case QMetaType::Int: return QVariant(qint64(value.toInt()));
    // Every 32-bit unsigned value fits into qint64, so no range check is needed here, unlike for
    // the 64-bit types below.
    case QMetaType::UInt: return QVariant(qint64(value.toUInt()));
    case QMetaType::Short: return QVariant(qint64(value.value<short>()));
    case QMetaType::UShort: return QVariant(qint64(value.value<ushort>()));
    case QMetaType::Long: return QVariant(qint64(value.value<long>()));
    case QMetaType::ULong: {
        const auto v = value.value<ulong>();
        // 9223372036854775807 is the largest value kept; one more would turn negative in qint64
        // and is refused. Where ulong has 32 bits the cast limit becomes its own maximum, so
        // nothing is refused.
        if (v > ulong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qint64(v));
    }
    case QMetaType::ULongLong: {
        const auto v = value.toULongLong();
        if (v > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant(qint64(v));
    }
    // Widening is exact, but shows the float's real value: 0.1f is stored as 0.10000000149011612.
    case QMetaType::Float: return QVariant(double(value.toFloat()));
    case QMetaType::QVariantList: {
        QVariantList out;
        const QVariantList in = value.toList();
        out.reserve(in.size());
        for (const QVariant& item : in) {
            // One item that cannot be kept refuses the whole list, at any depth, so a container is
            // never stored in part.
            auto n = normalized(item);
            if (!n)
                return std::nullopt;
            out.append(*n);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto n = normalized(it.value());
            if (!n)
                return std::nullopt;
            out.insert(it.key(), *n);
        }
        return QVariant(out);
    }
    // Dates, hashes and an invalid QVariant inside a container are among those that end here.
    default: return std::nullopt;
    }
}

// Equality of two normalised values that also tells types apart (QVariant's
// own == finds 5 and 5.0 equal) and compares doubles by their bits.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    switch (a.metaType().id()) {
    // A NaN equals itself when the bits match, so setting it again causes no write, while 0.0 and
    // -0.0 count as different and a change between them is saved.
    case QMetaType::Double: return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameValue(la[i], lb[i]))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.size() != mb.size())
            return false;
        // QVariantMap iterates in key order, so equal maps can be walked in step. The size check
        // above keeps `ib` from running past its end.
        for (auto ia = ma.begin(), ib = mb.begin(); ia != ma.end(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value()))
                return false;
        }
        return true;
    }
    // Booleans, integers, texts, bytes and text lists have a plain equality that suits them, the
    // types being equal already.
    default: return a == b;
    }
}

QString doubleText(double value)
{
    // The shortest form of a double takes at most 24 characters, as in "-1.7976931348623157e+308",
    // so the buffer cannot overflow and the error code needs no check. The output does not depend
    // on the locale; 5.0 gives "5".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<double> doubleFromText(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty())
        return std::nullopt;
    double value = 0;
    const char* end = latin.constData() + latin.size();
    const auto result = std::from_chars(latin.constData(), end, value);
    // The whole text must be a number: "5x" stops before the end and "1e999" is out of range, so
    // both give nothing. from_chars() also takes no leading space or plus sign.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// Turns a normalised value into its tagged object, calling itself for the items of lists and maps.
// Passing any other type is undefined behaviour, so a type added to normalized() needs a case here
// and a branch in decode().
QJsonObject encode(const QVariant& value)
{
    QJsonObject tagged;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        tagged.insert(QStringLiteral("type"), tagBool);
        tagged.insert(QStringLiteral("value"), value.toBool());
        break;
    case QMetaType::LongLong:
        tagged.insert(QStringLiteral("type"), tagInt);
        // QJsonValue holds a qint64 as an integer: 9007199254740993 is written digit for digit,
        // where a double would round it to 9007199254740992.
        tagged.insert(QStringLiteral("value"), QJsonValue(value.toLongLong()));
        break;
    case QMetaType::Double:
        tagged.insert(QStringLiteral("type"), tagDouble);
        tagged.insert(QStringLiteral("value"), doubleText(value.toDouble()));
        break;
    case QMetaType::QString:
        tagged.insert(QStringLiteral("type"), tagText);
        tagged.insert(QStringLiteral("value"), value.toString());
        break;
    case QMetaType::QByteArray:
        tagged.insert(QStringLiteral("type"), tagBytes);
        // JSON strings hold text, not raw bytes, hence base64: the bytes 01 02 03 become "AQID".
        tagged.insert(QStringLiteral("value"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    case QMetaType::QStringList:
        tagged.insert(QStringLiteral("type"), tagTextList);
        tagged.insert(QStringLiteral("value"), QJsonArray::fromStringList(value.toStringList()));
        break;
    case QMetaType::QVariantList: {
        QJsonArray items;
        const QVariantList list = value.toList();
        // Each item gets a tag of its own, so the list (5, "a") becomes [{"type": "int", "value":
        // 5}, {"type": "text", "value": "a"}].
        for (const QVariant& item : list)
            items.append(encode(item));
        tagged.insert(QStringLiteral("type"), tagList);
        tagged.insert(QStringLiteral("value"), items);
        break;
    }
    case QMetaType::QVariantMap: {
        QJsonObject members;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            members.insert(it.key(), encode(it.value()));
        tagged.insert(QStringLiteral("type"), tagMap);
        tagged.insert(QStringLiteral("value"), members);
        break;
    }
    default: Q_UNREACHABLE(); // values are normalised before they are stored
    }
    return tagged;
}

// Reads one tagged value; nothing when it is malformed in any way.
std::optional<QVariant> decode(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject tagged = json.toObject();
    // Exactly the two members are accepted; a third one makes the value malformed.
    if (tagged.size() != 2 || !tagged.value(QStringLiteral("type")).isString() || !tagged.contains(QStringLiteral("value")))
        return std::nullopt;
    const QString type = tagged.value(QStringLiteral("type")).toString();
    const QJsonValue value = tagged.value(QStringLiteral("value"));

    if (type == tagBool) {
        if (!value.isBool())
            return std::nullopt;
        return QVariant(value.toBool());
    }
    if (type == tagInt) {
        // Qt keeps a number written without fraction or exponent as a 64-bit
        // integer; anything else (5.5, 1e3, beyond 64 bits) arrives as double.
        const QVariant number = value.toVariant();
        if (number.metaType().id() != QMetaType::LongLong)
            return std::nullopt;
        return number;
    }
    if (type == tagDouble) {
        if (!value.isString())
            return std::nullopt;
        auto number = doubleFromText(value.toString());
        if (!number)
            return std::nullopt;
        return QVariant(*number);
    }
    if (type == tagText) {
        if (!value.isString())
            return std::nullopt;
        return QVariant(value.toString());
    }
    if (type == tagBytes) {
        if (!value.isString())
            return std::nullopt;
        // By default Qt skips characters outside the base64 alphabet; this option makes them an
        // error, so altered text is refused and not decoded to other bytes.
        auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        return QVariant(*bytes);
    }
    if (type == tagTextList) {
        if (!value.isArray())
            return std::nullopt;
        QStringList texts;
        const QJsonArray items = value.toArray();
        // Items here are bare strings without tags, unlike those of a "list"; a single item of
        // another type refuses the whole value.
        for (const QJsonValue& item : items) {
            if (!item.isString())
                return std::nullopt;
            texts.append(item.toString());
        }
        return QVariant(texts);
    }
    if (type == tagList) {
        if (!value.isArray())
            return std::nullopt;
        QVariantList list;
        const QJsonArray items = value.toArray();
        for (const QJsonValue& item : items) {
            // Failure travels upwards: one malformed item voids its container, and through
            // parseFile() the whole file.
            auto decoded = decode(item);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (type == tagMap) {
        if (!value.isObject())
            return std::nullopt;
        QVariantMap map;
        const QJsonObject members = value.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            auto decoded = decode(it.value());
            if (!decoded)
                return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    // An unknown tag is treated like any other malformed value.
    return std::nullopt;
}

// Returns all the values or nothing, so a partly readable file never yields a partial map. Other
// members of the root object are ignored, and are gone after the next save().
std::optional<QVariantMap> parseFile(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QVariant version = root.value(QStringLiteral("version")).toVariant();
    // The version has to be the integer 1: the text "1", 1.5 and 2 are all refused.
    if (version.metaType().id() != QMetaType::LongLong || version.toLongLong() != fileVersion)
        return std::nullopt;
    if (!root.value(QStringLiteral("values")).isObject())
        return std::nullopt;
    QVariantMap values;
    const QJsonObject members = root.value(QStringLiteral("values")).toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto decoded = decode(it.value());
        if (!decoded)
            return std::nullopt;
        values.insert(it.key(), *decoded);
    }
    return values;
}

} // namespace

// Every entry of `values` is in normalised form, since entries come only from decode() or from
// normalized() in set(). sameValue(), encode() and the typed getters depend on this.
struct SettingsStore::Private {
    QString filePath;
    QVariantMap values;

    void load();
    void moveAside();
    void save() const;
};

void SettingsStore::Private::load()
{
    QFile file(filePath);
    // A missing file is the normal first start: the store stays empty and nothing is logged.
    if (!file.exists())
        return;
    std::optional<QVariantMap> loaded;
    // A file that exists but cannot be opened leaves `loaded` empty and takes the same path as a
    // malformed one. So does an empty file, which is not valid JSON.
    if (file.open(QIODevice::ReadOnly))
        loaded = parseFile(file.readAll());
    // Closed before moveAside(), because some systems refuse to rename an open file.
    file.close();
    if (loaded) {
        values = std::move(*loaded);
        return;
    }
    moveAside();
}

// Keeps a damaged file for inspection under a new name and lets the store
// start empty. Where the rename fails, the next write replaces the file.
void SettingsStore::Private::moveAside()
{
    // UTC with milliseconds keeps the names in time order, and the format has no colon, which some
    // file systems do not allow in names.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const QString base = filePath + QStringLiteral(".damaged-") + stamp;
    QString target = base;
    // If the plain name is taken, the suffixes -1 to -99 are tried. QFile::rename() does not
    // overwrite, so when all of them exist it fails and the second warning is logged.
    for (int attempt = 1; QFileInfo::exists(target) && attempt < 100; ++attempt)
        target = base + QLatin1Char('-') + QString::number(attempt);
    if (QFile::rename(filePath, target))
        qCWarning(lcSettings) << "settings file was damaged; moved aside to" << target;
    else
        qCWarning(lcSettings) << "settings file was damaged and could not be moved aside:" << filePath;
}

// Writes the complete map each time. A failure is only logged: the values stay in memory, and the
// next change tries to write them all again.
void SettingsStore::Private::save() const
{
    QJsonObject members;
    for (auto it = values.begin(); it != values.end(); ++it)
        members.insert(it.key(), encode(it.value()));
    QJsonObject root;
    root.insert(QStringLiteral("version"), fileVersion);
    root.insert(QStringLiteral("values"), members);

    // QSaveFile does not create folders, and on a first start the configuration folder may not
    // exist yet.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // The data goes to a temporary file that replaces the old one in commit(), so an interrupted
    // write leaves the previous settings intact.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcSettings) << "cannot write settings file" << filePath << file.errorString();
        return;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // commit() also fails when an earlier write() did, so the result of write() is not checked
    // separately.
    if (!file.commit())
        qCWarning(lcSettings) << "cannot write settings file" << filePath << file.errorString();
}

SettingsStore::SettingsStore(QString filePath, QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    // The path has to be set before load(), which reads it. Loading emits no changed() signal.
    d->filePath = std::move(filePath);
    d->load();
}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::shared()
{
    // Built on the first call. The location depends on the application's name, so that must be set
    // before anything calls shared(); the path is not worked out again later.
    static SettingsStore store(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                               + QStringLiteral("/settings.json"));
    return store;
}

bool SettingsStore::contains(const QString& key) const
{
    return d->values.contains(key);
}

QVariant SettingsStore::value(const QString& key) const
{
    // An absent key gives an invalid QVariant. A present one comes back in its stored type: an int
    // that was set returns as qint64.
    return d->values.value(key);
}

void SettingsStore::set(const QString& key, const QVariant& value)
{
    // Setting an invalid QVariant deletes the key, so such a value never reaches normalized() from
    // here.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    // A refused value leaves the earlier one in place, with no write and no signal.
    auto stored = normalized(value);
    if (!stored) {
        qCWarning(lcSettings) << "refused a value of type" << value.metaType().name() << "for" << key;
        return;
    }
    const auto it = d->values.constFind(key);
    // An equal value ends here without a write or a signal, so a slot that sets the same value
    // again from changed() does not loop.
    if (it != d->values.constEnd() && sameValue(*it, *stored))
        return;
    // The signal comes last, so a slot that reads the store finds the new value. It is sent even
    // when save() could not write the file.
    d->values.insert(key, *stored);
    d->save();
    Q_EMIT changed(key);
}

void SettingsStore::remove(const QString& key)
{
    // remove() returns how many entries it took out; for an absent key that is 0, and the file and
    // the listeners are left alone.
    if (d->values.remove(key) == 0)
        return;
    d->save();
    Q_EMIT changed(key);
}

QStringList SettingsStore::keys() const
{
    // In ascending order, as QMap keeps them.
    return d->values.keys();
}

namespace {

// Returns the value only when its stored type is exactly `type`, because value<T>() by itself
// would convert: the text "5" must not pass for an integer. `type` has to be the metatype of T.
template<typename T>
std::optional<T> typed(const QVariantMap& values, const QString& key, QMetaType::Type type)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd() || it->metaType().id() != type)
        return std::nullopt;
    return it->value<T>();
}

} // namespace

std::optional<qint64> SettingsStore::integer(const QString& key) const
{
    return typed<qint64>(d->values, key, QMetaType::LongLong);
}

std::optional<double> SettingsStore::number(const QString& key) const
{
    // A whole number set as an int is accepted too, so 5 reads as 5.0. Beyond 2^53 the conversion
    // may round: 9007199254740993 gives 9007199254740992.
    if (auto whole = integer(key))
        return double(*whole);
    return typed<double>(d->values, key, QMetaType::Double);
}

std::optional<bool> SettingsStore::flag(const QString& key) const
{
    // A stored integer 1 is not taken for true; the getter returns nothing.
    return typed<bool>(d->values, key, QMetaType::Bool);
}

std::optional<QString> SettingsStore::text(const QString& key) const
{
    return typed<QString>(d->values, key, QMetaType::QString);
}

std::optional<QVariantMap> SettingsStore::map(const QString& key) const
{
    return typed<QVariantMap>(d->values, key, QMetaType::QVariantMap);
}

std::optional<QByteArray> SettingsStore::bytes(const QString& key) const
{
    return typed<QByteArray>(d->values, key, QMetaType::QByteArray);
}

std::optional<QStringList> SettingsStore::textList(const QString& key) const
{
    // Finds only values set as QStringList. A QVariantList holding nothing but strings keeps its
    // own type, also through the file, and is read with list().
    return typed<QStringList>(d->values, key, QMetaType::QStringList);
}

std::optional<QVariantList> SettingsStore::list(const QString& key) const
{
    return typed<QVariantList>(d->values, key, QMetaType::QVariantList);
}

QString SettingsStore::filePath() const
{
    return d->filePath;
}

} // namespace korvanel
