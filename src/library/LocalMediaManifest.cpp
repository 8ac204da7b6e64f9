/*
 * Turns the library's item list into compact JSON and back, and checks a list against the rules
 * that JSON types alone cannot express. Decoding reads each value through helpers that check
 * presence and type and throw a LocalMediaError on the first mismatch, so one bad item rejects the
 * whole document. Encoding writes the same keys that decoding reads, which means a new field has
 * to be added on both sides. Decoding and encoding do not call the validation, so version,
 * duplicate ids and file names stay unchecked until a caller runs it.
 */
#include "library/LocalMediaManifest.h"

#include "library/LocalMediaError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QVariant>

#include <cmath>

namespace korvanel {
namespace {

// Offset between the Unix epoch and the start of 2001 in UTC, from which the stored times count
// their seconds.
constexpr qint64 unixSecondsAt2001 = 978307200;

// Being noreturn, it lets callers use a value straight after the check that would have thrown, as
// decodeItem does when it dereferences the optional kind.
[[noreturn]] void invalid(const QString& reason)
{
    throw LocalMediaError(LocalMediaError::Case::invalidLibrary, reason);
}

// Absent and null both fail here, with different reasons. Keys that may be left out are read with
// object.value() in decodeItem instead.
QJsonValue required(const QJsonObject& object, const QString& key)
{
    QJsonValue value = object.value(key);
    if (value.isUndefined())
        invalid(QStringLiteral("(\"%1\" is missing)").arg(key));
    if (value.isNull())
        invalid(QStringLiteral("(\"%1\" is null)").arg(key));
    return value;
}

[[noreturn]] void wrongType(const QString& key)
{
    invalid(QStringLiteral("(\"%1\" has the wrong type)").arg(key));
}

// Accepts whole numbers only: 12 passes, while 12.5, 1e30 and the string "12" throw. The key
// serves just for the error text.
qint64 integerOf(const QJsonValue& value, const QString& key)
{
    if (!value.isDouble())
        wrongType(key);
    // Qt keeps a whole number that fits 64 bits as an integer; anything else
    // arrives as a double, which must be whole and within range.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // The upper bound is exclusive because 2^63 is one more than the largest qint64, while -2^63
    // still fits. Without the range test the cast below would be undefined for larger values.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        wrongType(key);
    return qint64(d);
}

qint64 requiredInteger(const QJsonObject& object, const QString& key)
{
    return integerOf(required(object, key), key);
}

// Whole numbers pass too, since QJsonValue reports every JSON number as a double.
double requiredNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isDouble())
        wrongType(key);
    return value.toDouble();
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        wrongType(key);
    return value.toString();
}

// Only true and false are accepted; 0 and 1 are numbers in JSON and throw.
bool requiredBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isBool())
        wrongType(key);
    return value.toBool();
}

LocalMediaItem decodeItem(const QJsonValue& value)
{
    if (!value.isObject())
        invalid(QStringLiteral("(an item is not an object)"));
    const QJsonObject object = value.toObject();
    LocalMediaItem item;

    const QString idText = requiredString(object, QStringLiteral("id"));
    item.id = QUuid::fromString(idText);
    // The length test comes first so that index 8 exists. Together they refuse other spellings of
    // an id, such as the 38-character form in braces.
    const bool hyphenated = idText.size() == 36 && idText[8] == QLatin1Char('-');
    // A null QUuid is also what fromString returns for malformed text, so the text itself decides
    // whether the null id was really written.
    if (!hyphenated || (item.id.isNull() && idText != QStringLiteral("00000000-0000-0000-0000-000000000000")))
        wrongType(QStringLiteral("id"));

    const std::optional<LocalMediaKind> kind = localMediaKind::fromRawValue(requiredString(object, QStringLiteral("kind")));
    if (!kind)
        wrongType(QStringLiteral("kind"));
    item.kind = *kind;
    item.title = requiredString(object, QStringLiteral("title"));
    item.fileName = requiredString(object, QStringLiteral("fileName"));
    item.addedAt = fromReferenceDateSeconds(requiredNumber(object, QStringLiteral("addedAt")));

    // A missing key and a null both leave the optional empty; any other value must be a number.
    const QJsonValue lastOpened = object.value(QStringLiteral("lastOpenedAt"));
    if (!lastOpened.isUndefined() && !lastOpened.isNull()) {
        if (!lastOpened.isDouble())
            wrongType(QStringLiteral("lastOpenedAt"));
        item.lastOpenedAt = fromReferenceDateSeconds(lastOpened.toDouble());
    }

    item.pageIndex = requiredInteger(object, QStringLiteral("pageIndex"));
    item.pageCount = requiredInteger(object, QStringLiteral("pageCount"));
    item.paragraphIndex = requiredInteger(object, QStringLiteral("paragraphIndex"));
    item.videoTime = requiredNumber(object, QStringLiteral("videoTime"));
    item.videoDuration = requiredNumber(object, QStringLiteral("videoDuration"));

    const QJsonValue subtitles = object.value(QStringLiteral("subtitleFileName"));
    if (!subtitles.isUndefined() && !subtitles.isNull()) {
        if (!subtitles.isString())
            wrongType(QStringLiteral("subtitleFileName"));
        item.subtitleFileName = subtitles.toString();
    }

    item.coverVersion = requiredInteger(object, QStringLiteral("coverVersion"));
    const std::optional<MangaReadingMode> mode =
        mangaReadingMode::fromRawValue(requiredString(object, QStringLiteral("mangaMode")));
    if (!mode)
        wrongType(QStringLiteral("mangaMode"));
    item.mangaMode = *mode;
    item.mangaRightToLeft = requiredBool(object, QStringLiteral("mangaRightToLeft"));
    item.mangaFitWidth = requiredBool(object, QStringLiteral("mangaFitWidth"));
    item.mangaCoverAlone = requiredBool(object, QStringLiteral("mangaCoverAlone"));

    const QJsonValue bookmarks = required(object, QStringLiteral("bookmarks"));
    if (!bookmarks.isArray())
        wrongType(QStringLiteral("bookmarks"));
    // Order and repeats are kept as stored, and a single non-integer entry rejects the document.
    for (const auto& bookmark : bookmarks.toArray())
        item.bookmarks.append(integerOf(bookmark, QStringLiteral("bookmarks")));
    return item;
}

QJsonObject encodeItem(const LocalMediaItem& item)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), item.idText());
    object.insert(QStringLiteral("kind"), localMediaKind::rawValue(item.kind));
    object.insert(QStringLiteral("title"), item.title);
    object.insert(QStringLiteral("fileName"), item.fileName);
    object.insert(QStringLiteral("addedAt"), referenceDateSeconds(item.addedAt));
    // An empty optional leaves its key out altogether, which decodeItem reads back as empty.
    if (item.lastOpenedAt)
        object.insert(QStringLiteral("lastOpenedAt"), referenceDateSeconds(*item.lastOpenedAt));
    object.insert(QStringLiteral("pageIndex"), item.pageIndex);
    object.insert(QStringLiteral("pageCount"), item.pageCount);
    object.insert(QStringLiteral("paragraphIndex"), item.paragraphIndex);
    object.insert(QStringLiteral("videoTime"), item.videoTime);
    object.insert(QStringLiteral("videoDuration"), item.videoDuration);
    if (item.subtitleFileName)
        object.insert(QStringLiteral("subtitleFileName"), *item.subtitleFileName);
    object.insert(QStringLiteral("coverVersion"), item.coverVersion);
    object.insert(QStringLiteral("mangaMode"), mangaReadingMode::rawValue(item.mangaMode));
    object.insert(QStringLiteral("mangaRightToLeft"), item.mangaRightToLeft);
    object.insert(QStringLiteral("mangaFitWidth"), item.mangaFitWidth);
    object.insert(QStringLiteral("mangaCoverAlone"), item.mangaCoverAlone);
    QJsonArray bookmarks;
    for (qint64 page : item.bookmarks)
        bookmarks.append(page);
    object.insert(QStringLiteral("bookmarks"), bookmarks);
    return object;
}

} // namespace

// Keys it does not know are ignored and are therefore lost when the manifest is encoded again. The
// version is read but not compared, so a document of another version fails here only if its fields
// do not fit.
LocalMediaManifest LocalMediaManifest::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        invalid(QStringLiteral("(%1 at %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        invalid(QStringLiteral("(not an object)"));
    const QJsonObject object = document.object();
    LocalMediaManifest manifest;
    manifest.version = requiredInteger(object, QStringLiteral("version"));
    const QJsonValue items = required(object, QStringLiteral("items"));
    if (!items.isArray())
        wrongType(QStringLiteral("items"));
    for (const auto& item : items.toArray())
        manifest.items.append(decodeItem(item));
    return manifest;
}

// QJsonObject keeps its keys sorted, so the order of the insert calls does not affect the output.
// The order of the items is preserved.
QByteArray LocalMediaManifest::encode() const
{
    QJsonArray array;
    for (const LocalMediaItem& item : items)
        array.append(encodeItem(item));
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("items"), array);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Throws on the first broken rule, without a reason text. A manifest with no items passes if its
// version matches.
void LocalMediaManifest::validate() const
{
    if (version != currentVersion)
        throw LocalMediaError(LocalMediaError::Case::invalidLibrary);
    QSet<QUuid> ids;
    for (const LocalMediaItem& item : items)
        ids.insert(item.id);
    // The set drops repeats, so three items of which two share an id give 2 against 3.
    if (ids.size() != items.size())
        throw LocalMediaError(LocalMediaError::Case::invalidLibrary);
    for (const LocalMediaItem& item : items) {
        if (!isSafeItemFileName(item.fileName) || (item.subtitleFileName && !isSafeItemFileName(*item.subtitleFileName)))
            throw LocalMediaError(LocalMediaError::Case::invalidLibrary);
    }
}

// The name has to be a single path component: "a/b", ".." and the empty string fail, while "..a"
// passes. Backslashes are refused on every platform, including those where they are ordinary
// characters.
bool isSafeItemFileName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Subtracts in whole milliseconds before dividing, so the large epoch offset costs no precision:
// 978307201500 ms gives 1500 and then 1.5. Times before 2001 come out negative.
double referenceDateSeconds(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch() - unixSecondsAt2001 * 1000) / 1000.0;
}

QDateTime fromReferenceDateSeconds(double seconds)
{
    // Rounding to the nearest millisecond undoes small binary fractions that truncation could turn
    // into a lost millisecond; 1.5 becomes 978307201500 again.
    const double msecs = std::round(seconds * 1000.0) + double(unixSecondsAt2001) * 1000.0;
    // Beyond QDateTime's range: keep the nearest representable end.
    const double bounded = std::clamp(msecs, -9.0e15, 9.0e15);
    return QDateTime::fromMSecsSinceEpoch(qint64(bounded), Qt::UTC);
}

} // namespace korvanel
