#include "model/JSONCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QVariant>

#include <simdjson.h>

namespace korvanel::json {

DecodeError::DecodeError(QString reason) : m_reason(std::move(reason))
{
    refresh();
}

QString DecodeError::message() const
{
    return m_path.isEmpty() ? m_reason : m_path + QStringLiteral(": ") + m_reason;
}

void DecodeError::prependMember(const QString& name)
{
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        m_path = name + m_path;
    else
        m_path = name + QLatin1Char('.') + m_path;
    refresh();
}

void DecodeError::prependIndex(qsizetype index)
{
    const QString step = QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char('[')))
        m_path = step + m_path;
    else
        m_path = step + QLatin1Char('.') + m_path;
    refresh();
}

void DecodeError::refresh()
{
    m_what = message().toUtf8();
}

namespace detail {

const char* kindName(NodeKind kind)
{
    switch (kind) {
    case NodeKind::null: return "null";
    case NodeKind::boolean: return "a flag";
    case NodeKind::integer:
    case NodeKind::bigUnsigned:
    case NodeKind::real: return "a number";
    case NodeKind::string: return "a string";
    case NodeKind::array: return "an array";
    case NodeKind::object: return "an object";
    }
    return "an unsupported value";
}

void failType(const char* expected, NodeKind found)
{
    throw DecodeError(QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), QLatin1String(kindName(found))));
}

void failNullRequired()
{
    throw DecodeError(QStringLiteral("required value is null"));
}

void failMissing(std::string_view key)
{
    DecodeError error(QStringLiteral("required member is missing"));
    error.prependMember(keyText(key));
    throw error;
}

void failOutOfRange()
{
    throw DecodeError(QStringLiteral("expected a whole number within the signed 64-bit range"));
}

JSONValue TapeNode::toValue() const
{
    switch (kind()) {
    case NodeKind::null: return JSONValue::null();
    case NodeKind::boolean: return JSONValue::fromBool(boolean());
    case NodeKind::integer: return JSONValue::fromInteger(integer());
    case NodeKind::bigUnsigned: return JSONValue::fromNumber(double(bigUnsigned()));
    case NodeKind::real: return JSONValue::fromNumber(real());
    case NodeKind::string: return JSONValue::fromString(string());
    case NodeKind::array: {
        JSONValue::Array elements;
        elements.reserve(countHint());
        forEachElement([&](const TapeNode& element) { elements.append(element.toValue()); });
        return JSONValue::fromArray(std::move(elements));
    }
    case NodeKind::object: {
        JSONValue::Object members;
        forEachMember([&](std::string_view name, const TapeNode& value) { members.insert(keyText(name), value.toValue()); });
        return JSONValue::fromObject(std::move(members));
    }
    }
    return JSONValue::null();
}

namespace {

// Qt's parser keeps an integer literal as an integer (qlonglong) and any
// other number as a double.
JSONValue fromQt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return JSONValue::fromBool(value.toBool());
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return JSONValue::fromInteger(number.toLongLong());
        return JSONValue::fromNumber(value.toDouble());
    }
    case QJsonValue::String: return JSONValue::fromString(value.toString());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        JSONValue::Array elements;
        elements.reserve(array.size());
        for (const QJsonValue& element : array)
            elements.append(fromQt(element));
        return JSONValue::fromArray(std::move(elements));
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        JSONValue::Object members;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.insert(it.key(), fromQt(it.value()));
        return JSONValue::fromObject(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return JSONValue::null();
}

// Each thread keeps one parser and its buffers, so that answers of every size
// skip the parser's allocation and the page faults of fresh buffers; the
// buffers grow to the largest document the thread has read. A document read
// while that parser is in use (a decode inside a decode) gets its own.
thread_local bool reusableParserBusy = false;

} // namespace

struct Document::Impl {
    simdjson::dom::parser* parser = nullptr;
    std::unique_ptr<simdjson::dom::parser> own;
    bool borrowed = false;
    std::optional<JSONValue> fallback;

    ~Impl()
    {
        if (borrowed)
            reusableParserBusy = false;
    }
};

Document::Document(const QByteArray& json) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    if (!reusableParserBusy) {
        static thread_local simdjson::dom::parser reusable;
        reusableParserBusy = true;
        d.borrowed = true;
        d.parser = &reusable;
    } else {
        d.own = std::make_unique<simdjson::dom::parser>();
        d.parser = d.own.get();
    }

    simdjson::dom::element root;
    const simdjson::error_code error = d.parser->parse(json.constData(), size_t(json.size()), true).get(root);
    if (!error)
        return;
    if (error == simdjson::NUMBER_ERROR) {
        // simdjson refuses integers beyond 64 bits, which JSON allows; Qt reads
        // them as doubles. Qt refuses a bare scalar document, hence the array.
        QJsonParseError qtError;
        const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray('[' + json + ']'), &qtError);
        if (qtError.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1) {
            d.fallback = fromQt(wrapped.array().at(0));
            return;
        }
    }
    throw DecodeError(QStringLiteral("the data is not valid JSON (%1)").arg(QLatin1String(simdjson::error_message(error))));
}

Document::~Document() = default;

const JSONValue* Document::fallback() const
{
    return m_impl->fallback ? &*m_impl->fallback : nullptr;
}

TapeNode Document::root() const
{
    const simdjson::dom::document& doc = m_impl->parser->doc;
    // Word 0 is the root marker; the document's value starts at word 1.
    return TapeNode(reinterpret_cast<const quint64*>(doc.tape.get()), reinterpret_cast<const quint8*>(doc.string_buf.get()), 1);
}

void writeNull(QByteArray& out)
{
    out += "null";
}

void writeBool(QByteArray& out, bool value)
{
    out += value ? "true" : "false";
}

void writeInteger(QByteArray& out, qint64 value)
{
    out += QByteArray::number(value);
}

void writeNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no such number
        return;
    }
    // A whole number goes out without fraction part or exponent, so that an
    // integer field reads it back.
    if (std::trunc(value) == value && value >= int64Low && value < int64High) {
        out += QByteArray::number(qint64(value));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

void writeEscaped(QByteArray& out, const char* data, qsizetype size)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(data + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append(data + plainFrom, size - plainFrom);
    out += '"';
}

} // namespace

void writeString(QByteArray& out, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    writeEscaped(out, utf8.constData(), utf8.size());
}

void writeKey(QByteArray& out, std::string_view asciiKey)
{
    writeEscaped(out, asciiKey.data(), qsizetype(asciiKey.size()));
    out += ':';
}

void writeValue(QByteArray& out, const JSONValue& value)
{
    switch (value.kind()) {
    case JSONValue::Kind::string: writeString(out, *value.string()); return;
    case JSONValue::Kind::number:
        if (const std::optional<qint64> exact = value.exactInteger())
            writeInteger(out, *exact);
        else
            writeNumber(out, *value.number());
        return;
    case JSONValue::Kind::boolean: writeBool(out, *value.boolean()); return;
    case JSONValue::Kind::object: {
        out += '{';
        bool first = true;
        const JSONValue::Object& members = *value.object();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        return;
    }
    case JSONValue::Kind::array: {
        out += '[';
        bool first = true;
        for (const JSONValue& element : *value.array()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, element);
        }
        out += ']';
        return;
    }
    case JSONValue::Kind::null: writeNull(out); return;
    }
}

} // namespace detail
} // namespace korvanel::json
