/*
 * Exercises the JSON record codec in both directions: text is decoded into small structs that list
 * their fields in a jsonFields tuple, and structs are encoded to bytes that are compared exactly.
 * Table-driven tests pair a slot ending in _data with the slot of the same name, which Qt Test
 * runs once per row. Much of the input goes by two routes, straight from bytes and through a
 * JSONValue, and both must agree. The private helpers at the end of the class turn a DecodeError
 * into an empty optional, so that a refusal can be compared like a value.
 */
#include "model/JSONCodec.h"

#include <QTest>

#include <array>
#include <latch>
#include <thread>
#include <vector>

using namespace korvanel;
using namespace Qt::Literals::StringLiterals;

namespace {

// Serves both as a typed member of Sample and as the target when a loose JSONValue is read as a
// record. An object without name is refused, while a missing rank only leaves its optional empty.
struct Inner {
    QString name;
    std::optional<qint64> rank;

    // Each entry ties a JSON key to the member it fills. The expected encodings in the tests
    // follow the order of these tuples, so moving an entry changes the bytes written.
    static constexpr auto jsonFields = std::tuple{
        json::required("name", &Inner::name),
        json::optional("rank", &Inner::rank),
    };
};

// Each optional member has a different value type, so a table row can break one of them while the
// required text stays valid.
struct Sample {
    QString text;
    std::optional<qint64> count;
    std::optional<double> ratio;
    std::optional<bool> flag;
    std::optional<QList<QString>> words;
    std::optional<QMap<QString, qint64>> scores;
    // Takes JSON of any shape. A null in the document leaves the optional empty, but an optional
    // that holds JSONValue::null() is written as null, so that one state does not survive a round
    // trip.
    std::optional<JSONValue> extra;
    std::optional<Inner> inner;
    // The elements are optional themselves, so a null inside the list is an accepted element here,
    // while the same null inside words makes the record fail.
    std::optional<QList<std::optional<qint64>>> gaps;

    static constexpr auto jsonFields = std::tuple{
        json::required("text", &Sample::text),   json::optional("count", &Sample::count),
        json::optional("ratio", &Sample::ratio), json::optional("flag", &Sample::flag),
        json::optional("words", &Sample::words), json::optional("scores", &Sample::scores),
        json::optional("extra", &Sample::extra), json::optional("inner", &Sample::inner),
        json::optional("gaps", &Sample::gaps),
    };
};

// Wraps a list of records, so that one bad element can be seen to fail the whole document and to
// show its index in the error path.
struct Page {
    QList<Sample> items;
    static constexpr auto jsonFields = std::tuple{json::required("items", &Page::items)};
};

// Puts the ways of writing an empty value side by side: a nullable field is written as null, an
// optional one is left out, and a computed one takes whatever its method returns.
struct Limits {
    std::optional<qint64> first;
    std::optional<qint64> second;
    qint64 always = 0;
    QString label() const { return QStringLiteral("L%1").arg(always); }
    // Follows first, so the same record type can be encoded with and without this computed key.
    std::optional<QString> note() const { return first ? std::optional<QString>(QStringLiteral("n")) : std::nullopt; }

    // The computed entries point at const methods instead of data members, so they have a value to
    // write but nothing to fill when the text is read back.
    static constexpr auto jsonFields = std::tuple{
        json::nullable("first", &Limits::first),   json::optional("second", &Limits::second),
        json::required("always", &Limits::always), json::computed("label", &Limits::label),
        json::computed("note", &Limits::note),
    };
};

} // namespace

class RecordCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows keep text valid unless text itself is under test, so a refusal comes from the one
    // member the row is about.
    void typesAreStrict_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("plain") << QByteArray(R"({"text":"a"})") << true;
        QTest::newRow("string of digits for integer") << QByteArray(R"({"text":"a","count":"5"})") << false;
        QTest::newRow("string of digits for number") << QByteArray(R"({"text":"a","ratio":"0.5"})") << false;
        QTest::newRow("0 for flag") << QByteArray(R"({"text":"a","flag":0})") << false;
        QTest::newRow("1 for flag") << QByteArray(R"({"text":"a","flag":1})") << false;
        QTest::newRow("flag for integer") << QByteArray(R"({"text":"a","count":true})") << false;
        QTest::newRow("number for text") << QByteArray(R"({"text":5})") << false;
        QTest::newRow("null for required text") << QByteArray(R"({"text":null})") << false;
        QTest::newRow("missing required text") << QByteArray(R"({"count":1})") << false;
        QTest::newRow("fraction for integer") << QByteArray(R"({"text":"a","count":1.5})") << false;
        // One more than the largest qint64, 9223372036854775807, so it must be refused and not
        // wrapped or clamped.
        QTest::newRow("2^63 for integer") << QByteArray(R"({"text":"a","count":9223372036854775808})") << false;
        QTest::newRow("beyond 64 bits for integer") << QByteArray(R"({"text":"a","count":100000000000000000000})") << false;
        // The rule goes by value and not by spelling: 5.0 and 5e0 are whole and fit an integer
        // field, while 1.5 above is refused.
        QTest::newRow("whole 5.0 for integer") << QByteArray(R"({"text":"a","count":5.0})") << true;
        QTest::newRow("5e0 for integer") << QByteArray(R"({"text":"a","count":5e0})") << true;
        QTest::newRow("integer for number") << QByteArray(R"({"text":"a","ratio":2})") << true;
        // The same literal that the integer field refuses is fine for a double, which only has to
        // hold its magnitude.
        QTest::newRow("beyond 64 bits for number") << QByteArray(R"({"text":"a","ratio":100000000000000000000})") << true;
        QTest::newRow("object for list") << QByteArray(R"({"text":"a","words":{}})") << false;
        QTest::newRow("null element in list") << QByteArray(R"({"text":"a","words":["x",null]})") << false;
        QTest::newRow("null element in optional list") << QByteArray(R"({"text":"a","gaps":[1,null]})") << true;
        QTest::newRow("string for record") << QByteArray(R"({"text":"a","inner":"x"})") << false;
        QTest::newRow("nested required missing") << QByteArray(R"({"text":"a","inner":{"rank":1}})") << false;
        QTest::newRow("bad map value") << QByteArray(R"({"text":"a","scores":{"x":1,"y":"2"}})") << false;
        // "Count" differs from count in case alone, so it is an unknown member as well. Were it
        // matched to the integer field, its text value would make this row fail.
        QTest::newRow("unknown member of any kind") << QByteArray(R"({"text":"a","zzz":{"q":[1,"2"]},"Count":"x"})") << true;
        QTest::newRow("keys are case-sensitive") << QByteArray(R"({"Text":"a"})") << false;
        QTest::newRow("array for record") << QByteArray("[]") << false;
        QTest::newRow("null document for record") << QByteArray("null") << false;
        // The closing brace is missing, so tryValue returns nothing for this row and the second
        // half of the test is skipped.
        QTest::newRow("not JSON") << QByteArray(R"({"text":"a")") << false;
    }
    void typesAreStrict()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        bool ok = true;
        try {
            json::decode<Sample>(json);
        } catch (const json::DecodeError&) {
            ok = false;
        }
        QCOMPARE(ok, decodes);
        // The same rules hold for a record read from a JSONValue.
        if (const auto value = tryValue(json)) {
            // On refused rows ok is still false from the first pass, so it is set again before the
            // second decode can report its own outcome.
            ok = true;
            try {
                json::decode<Sample>(*value);
            } catch (const json::DecodeError&) {
                ok = false;
            }
            QCOMPARE(ok, decodes);
        }
    }

    void missingNullAndEmptyStayApart()
    {
        const Sample missing = json::decode<Sample>(R"({"text":""})");
        // QString compares null and empty as equal, so this line only proves that the text has no
        // characters.
        QCOMPARE(missing.text, QString());
        QVERIFY(!missing.count && !missing.words && !missing.extra && !missing.flag);

        // An explicit null reads like a missing key for every optional member named here, extra
        // included: it does not become a held JSONValue null.
        const Sample nulls = json::decode<Sample>(R"({"text":"a","count":null,"words":null,"extra":null,"inner":null})");
        QVERIFY(!nulls.count && !nulls.words && !nulls.extra && !nulls.inner);

        // Zero, false and an empty list are values, so their optionals must be filled. The null
        // inside extra is an element of a real array and is kept as one.
        const Sample empty = json::decode<Sample>(R"({"text":"a","count":0,"words":[],"flag":false,"extra":[null]})");
        QCOMPARE(empty.count, std::optional<qint64>(0));
        QCOMPARE(empty.words, std::optional<QList<QString>>(QList<QString>()));
        QCOMPARE(empty.flag, std::optional<bool>(false));
        QVERIFY(empty.extra && empty.extra->array());
        QCOMPARE(empty.extra->array()->size(), 1);
        QVERIFY(empty.extra->array()->at(0).isNull());

        // Decoding converts between number spellings without loss: 5.0 becomes the integer 5 and 2
        // becomes the double 2.0, while the null in gaps becomes an empty element ahead of the 3.
        const Sample values = json::decode<Sample>(R"({"text":"t","count":5.0,"ratio":2,"gaps":[null,3]})");
        QCOMPARE(values.count, std::optional<qint64>(5));
        QCOMPARE(values.ratio, std::optional<double>(2.0));
        QCOMPARE(values.gaps, std::optional<QList<std::optional<qint64>>>({std::nullopt, 3}));
    }

    void onePageFailsOnOneBadElement()
    {
        try {
            json::decode<Page>(R"({"items":[{"text":"a"},{"text":"b"},"card",{"text":"d"}]})");
            QFAIL("the page decoded");
        } catch (const json::DecodeError& error) {
            // Indexes in the path count from zero: "card" is the third element, hence items[2].
            // Valid elements before and after it do not rescue the page.
            QCOMPARE(error.path(), QStringLiteral("items[2]"));
        }
        try {
            json::decode<Page>(R"({"items":[{"text":"a"},{"text":"b","inner":{"name":"x","rank":"1"}}]})");
            QFAIL("the page decoded");
        } catch (const json::DecodeError& error) {
            // The path goes down through list index and member names to the value that broke the
            // rule, here the rank given as the text "1" in the second item.
            QCOMPARE(error.path(), QStringLiteral("items[1].inner.rank"));
        }
        QCOMPARE(json::decode<Page>(R"({"items":[{"text":"a"},{"text":"b"}]})").items.size(), 2);
    }

    void absentOptionalsAreLeftOut()
    {
        Sample sample;
        sample.text = QStringLiteral("a");
        QCOMPARE(json::encode(sample), QByteArray(R"({"text":"a"})"));
        sample.count = 0;
        sample.words = QList<QString>();
        // The optional now holds a value, and that value is null, so the key is written. Left
        // empty, as in the first encoding above, it would not appear at all.
        sample.extra = JSONValue::null();
        QCOMPARE(json::encode(sample), QByteArray(R"({"text":"a","count":0,"words":[],"extra":null})"));
    }

    void nullableAndComputedFields()
    {
        Limits limits;
        limits.always = 7;
        // With first and second both empty, only the nullable first shows up, as null. The label
        // is built from always (7 gives "L7"), and note is missing because its method returned
        // nothing.
        QCOMPARE(json::encode(limits), QByteArray(R"({"first":null,"always":7,"label":"L7"})"));
        limits.first = 20;
        limits.second = 3;
        QCOMPARE(json::encode(limits), QByteArray(R"({"first":20,"second":3,"always":7,"label":"L7","note":"n"})"));
        // The encoded text holds label and note, which no data member can take, and decoding must
        // still succeed.
        const Limits back = json::decode<Limits>(json::encode(limits));
        QCOMPARE(back.first, std::optional<qint64>(20));
        QCOMPARE(back.always, qint64(7));
    }

    void roundTripsThroughJSONValue()
    {
        // The count is 2^53 + 1, which a double cannot hold: a detour through one would give
        // 9007199254740992. The check on count below would then fail in its last digit.
        const QByteArray json = R"({"text":"a","count":9007199254740993,"scores":{"x":1},"inner":{"name":"n"}})";
        const Sample sample = json::decode<Sample>(json);
        const JSONValue value = json::toJSONValue(sample);
        const Sample again = json::decode<Sample>(value);
        QCOMPARE(again.count, std::optional<qint64>(9007199254740993));
        QCOMPARE(again.inner->name, QStringLiteral("n"));
        QCOMPARE(json::encode(again), json::encode(sample));
    }

    // A whole number too long for 64 bits sends the document to the strict
    // reader, which relaxes nothing else.
    void strictBesideAWideInteger_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // This is 10^20, above 2^64 (about 1.8 * 10^19), so it fits neither a signed nor an
        // unsigned 64-bit integer.
        const QByteArray wide = "100000000000000000000";
        // Puts the wide number first and the piece under test second in one array: beside("01")
        // gives [100000000000000000000,01]. The wide number is valid by itself, so a refusal has
        // to come from the other element.
        const auto beside = [&](const QByteArray& other) { return "[" + wide + "," + other + "]"; };
        QTest::newRow("wide alone") << wide << true;
        QTest::newRow("negative wide") << QByteArray("-100000000000000000000") << true;
        QTest::newRow("wide with valid values") << beside("{\"a\":[1.5e3,-0,\"\\u00e9\\ud83d\\ude00\\n\",true,null]}") << true;
        // Too small for a double, yet accepted. The opposite case, 1e400 in the list below, is too
        // large and is refused.
        QTest::newRow("wide with tiny number") << beside("1e-400") << true;
        // Apart from 1e400, these break the JSON number grammar: a digit is needed on both sides
        // of the point and after the exponent sign, and a leading zero, a leading plus and
        // hexadecimal are not allowed.
        for (const char* number : {"1.", "-2.", "2.e3", "0.e1", ".5", "-.123", "01", "-", "1e", "1e+", "+1", "0x10", "1e400"})
            QTest::addRow("number %s", number) << beside(number) << false;
        // The first rows have a bad escape or half a surrogate pair, then comes a raw tab. The
        // rest are ill-formed UTF-8: an overlong form, an encoded surrogate, a code point above
        // U+10FFFF, a cut-off sequence and a lone continuation byte.
        for (const char* text :
             {"\"\\x\"", "\"\\0\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\u12\"", "\"a\tb\"", "\"\xC0\xAF\"",
              "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE6\x97\"", "\"\x80\""})
            QTest::addRow("string %s", text) << beside(text) << false;
        for (const char* shape : {"[1,]", "{\"a\":1,}", "{a:1}", "[1 2]", "tru", "nul", "'x'", "{\"a\" 1}", "[1]]"})
            QTest::addRow("shape %s", shape) << beside(shape) << false;
        QTest::newRow("trailing garbage") << QByteArray(wide + " x") << false;
        // Together with the next row this brackets the depth limit: 1000 nested arrays must be
        // read and 1100 refused, so the limit may move only between these.
        QTest::newRow("deep nesting") << QByteArray(QByteArray(1100, '[') + wide + QByteArray(1100, ']')) << false;
        QTest::newRow("nesting within the limit") << QByteArray(QByteArray(1000, '[') + wide + QByteArray(1000, ']')) << true;
    }
    void strictBesideAWideInteger()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const std::optional<JSONValue> value = tryValue(json);
        QCOMPARE(value.has_value(), decodes);
        if (value) // what is read is written back and read again as the same value
            QCOMPARE(json::decode<JSONValue>(json::encode(*value)), *value);
    }

    void wideIntegersAreNeverIntegers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("integer");
        // The rows sit directly on both ends of the qint64 range and just past them, where an
        // off-by-one or a rounding step would show.
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true;
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true;
        // The nearest double to this number is exactly -2^63, which is a valid qint64. A range
        // check made after conversion to double would therefore accept it by mistake.
        QTest::newRow("one below int64 min") << QByteArray("-9223372036854775809") << false;
        QTest::newRow("two below int64 min") << QByteArray("-9223372036854775810") << false;
        // Fits an unsigned 64-bit integer but not a signed one, so it must not count as an
        // integer. 2^64 in the next row fits neither.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << false;
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << false;
        QTest::newRow("far below") << QByteArray("-100000000000000000000") << false;
    }
    void wideIntegersAreNeverIntegers()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, integer);
        // The same digits are tried as a member of a record here and as a whole document below,
        // since a bare number is valid JSON too.
        const QByteArray document = R"({"text":"a","count":)" + number + "}";
        QCOMPARE(tryDecode<Sample>(document).has_value(), integer);
        const JSONValue value = json::decode<JSONValue>(number);
        QCOMPARE(value.kind(), JSONValue::Kind::number);
        // Outside the range exactInteger is empty, while the kind stays number: the value is kept,
        // and only its reading as an integer is denied.
        QCOMPARE(value.exactInteger().has_value(), integer);
        if (integer)
            QCOMPARE(QByteArray::number(*value.exactInteger()), number);
        // Nor once held in a JSONValue; written out, it reads back as the same number.
        QCOMPARE(tryDecode<qint64>(value).has_value(), integer);
        QCOMPARE(tryDecode<Sample>(json::decode<JSONValue>(document)).has_value(), integer);
        QCOMPARE(json::decode<JSONValue>(json::encode(value)), value);
        // Any of them is a number.
        QVERIFY(tryDecode<double>(number).has_value());
        QVERIFY(tryDecode<double>(value).has_value());
    }

    // Objects are kept as one sorted block and texts of one document are
    // shared: neither may show.
    void objectsAndSharedTextsReadAsBefore()
    {
        // A name given twice keeps its last value, as in a map.
        const Sample twice = json::decode<Sample>("{\"text\":\"a\",\"extra\":{\"k\":1,\"j\":[2],\"k\":{\"x\":3}}}");
        // Three entries go in and two remain. The second k replaces the first, so its value is
        // {"x":3} and not 1.
        QCOMPARE(twice.extra->object()->size(), 2);
        QCOMPARE(twice.extra->object()->keys(), QStringList({u"j"_s, u"k"_s}));
        QCOMPARE(json::encode(*twice.extra), QByteArray("{\"j\":[2],\"k\":{\"x\":3}}"));
        // Equality must not depend on the order of names in the source or on a name that was
        // overwritten on the way.
        QCOMPARE(*twice.extra, json::decode<JSONValue>("{\"k\":{\"x\":3},\"j\":[2]}"));

        // A loose member read as a record twice, and its map asked for twice.
        const Sample loose = json::decode<Sample>("{\"text\":\"a\",\"extra\":{\"rank\":2,\"name\":\"n\",\"more\":[1]}}");
        // The second round reads a value that has been read already, so reading must neither use
        // up nor change what extra holds.
        for (int round = 0; round < 2; ++round) {
            const Inner inner = json::decode<Inner>(*loose.extra);
            QCOMPARE(inner.name, u"n"_s);
            QCOMPARE(inner.rank, std::optional<qint64>(2));
        }
        // object() returns a pointer, so this compares addresses: the second call has to hand out
        // the same map and not build another.
        QCOMPARE(loose.extra->object(), loose.extra->object());
        QCOMPARE(loose.extra->object()->value(u"name"_s), JSONValue::fromString(u"n"_s));
        QCOMPARE(loose.extra->member(u"rank"_s)->exactInteger(), std::optional<qint64>(2));
        QVERIFY(!loose.extra->member(u"absent"_s));

        // Deep nesting inside a loose member.
        QByteArray deep = "{\"text\":\"a\",\"extra\":";
        // Even steps open an array and odd steps an object with the key a. The closing loop runs
        // backwards from 899, which is odd and so writes the brace for the object opened last.
        for (int i = 0; i < 900; ++i)
            deep += i % 2 ? "{\"a\":" : "[";
        deep += "1";
        for (int i = 899; i >= 0; --i)
            deep += i % 2 ? "}" : "]";
        deep += "}";
        const Sample nested = json::decode<Sample>(deep);
        QCOMPARE(json::decode<JSONValue>(json::encode(*nested.extra)), *nested.extra);
        // The text was built without blanks and with the keys in field order, so encoding must
        // reproduce it byte for byte.
        QCOMPARE(json::encode(nested), deep);
    }

    void sharedTextsChangeAlone()
    {
        // Large enough for texts to be shared, and above the size that gets
        // a parser of its own.
        QByteArray json = "{\"items\":[";
        int count = 0;
        // The loop is bounded by the size of the text, not by a number of items, so count
        // afterwards tells how many were written, and each item carries its own index in n.
        for (; json.size() < 4600 * 1024; ++count) {
            if (count)
                json += ',';
            // The word cycles through w0 to w6 while "same" occurs in every item, which gives many
            // equal texts in one document. Item 2, for example, gets the words w2 and same.
            json += "{\"text\":\"same\",\"words\":[\"w" + QByteArray::number(count % 7)
                + "\",\"same\"],\"extra\":{\"kind\":\"same\",\"n\":" + QByteArray::number(count) + "}}";
        }
        json += "]}";
        Page page = json::decode<Page>(json);
        QCOMPARE(page.items.size(), count);
        // Changes two texts that began equal to those of other records. The checks that follow
        // require the neighbours to keep "same", so writing to one text must detach it from the
        // rest.
        page.items[0].text.append(u'!');
        (*page.items[1].words)[1] = u"changed"_s;
        QCOMPARE(page.items[0].text, u"same!"_s);
        QCOMPARE(page.items[1].text, u"same"_s);
        QCOMPARE(page.items[2].words, std::optional<QList<QString>>({u"w2"_s, u"same"_s}));
        QCOMPARE(page.items[1].words, std::optional<QList<QString>>({u"w1"_s, u"changed"_s}));
        // Samples every 997th item. Its n must equal its position, which also proves that the
        // items kept their order.
        for (qsizetype i = 0; i < page.items.size(); i += 997) {
            QCOMPARE(*page.items[i].extra->member(u"kind"_s)->string(), u"same"_s);
            QCOMPARE(page.items[i].extra->member(u"n"_s)->exactInteger(), std::optional<qint64>(i));
        }
        // And back through its encoding.
        QCOMPARE(json::decode<Page>(json::encode(page)).items.size(), count);

        // Large documents on several threads at once: one gets the shared
        // parser, the others parsers of their own.
        std::array<qsizetype, 3> counts{};
        std::array<std::thread, 3> threads;
        // The index is captured by value because the loop goes on changing i after a thread has
        // started. Each thread writes its own slot of counts, so no lock is needed, and the slots
        // are read only after the joins.
        for (size_t i = 0; i < threads.size(); ++i)
            threads[i] = std::thread([&, i] { counts[i] = json::decode<Page>(json).items.size(); });
        for (std::thread& thread : threads)
            thread.join();
        for (const qsizetype decoded : counts)
            QCOMPARE(decoded, qsizetype(count));
    }

    // A record's JSONValue members are kept undecoded until first read:
    // every read must give what a member decoded at once gives.
    void deferredMembersReadAsDecoded_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::newRow("text") << QByteArray("\"猫 \\\"кот\\\" \\u00e9\\ud83d\\ude00\\n\"");
        QTest::newRow("empty text") << QByteArray("\"\"");
        QTest::newRow("numbers") << QByteArray(
            "[0,-0.0,1.5,2e3,-9223372036854775808,9223372036854775807,18446744073709551615,1e300]");
        QTest::newRow("twice named") << QByteArray("{\"k\":1,\"j\":[2],\"k\":{\"x\":\"y\",\"x\":null}}");
        // The emoji starts with the surrogate 0xD83D, so it goes before U+FFFF by UTF-16 unit but
        // after it by code point. The keys are compared as lists, so both ways of decoding have to
        // choose the same order.
        QTest::newRow("names by code unit") << QByteArray("{\"\\uffff\":1,\"😀\":2,\"a\":3,\"\":4,\"é\":true}");
        QTest::newRow("mixed") << QByteArray("[null,true,false,{},[],{\"a\":[{\"b\":\"c\"}],\"d\":null},\"1\"]");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("escapes in names") << QByteArray("{\"a\\\"b\":{\"\\n\":[\"\\u0000\\t\"]},\"a\":1}");
    }
    void deferredMembersReadAsDecoded()
    {
        QFETCH(QByteArray, member);
        // The member stands between two others, so its end has to be found correctly for count to
        // be read after it.
        const QByteArray document = "{\"text\":\"a\",\"extra\":" + member + ",\"count\":1}";
        const JSONValue eager = json::decode<JSONValue>(member);
        // Through a JSONValue the members are decoded at once.
        const Sample eagerRecord = json::decode<Sample>(json::decode<JSONValue>(document));
        const Sample record = json::decode<Sample>(document);
        QVERIFY(record.extra);
        // A reference and not a copy, so the reads below act on the very member that sits inside
        // record.
        const JSONValue& deferred = *record.extra;
        // Written before any read (from its parsed form), then read.
        QCOMPARE(json::encode(record), json::encode(eagerRecord));
        QCOMPARE(json::encode(deferred), json::encode(eager));
        QCOMPARE(deferred.kind(), eager.kind());
        // Repeats all the reads on a value that has been read before. Comparing in both directions
        // puts the deferred value on each side of the operator.
        for (int round = 0; round < 2; ++round) { // read twice
            QCOMPARE(deferred, eager);
            QCOMPARE(eager, deferred);
            QCOMPARE(deferred, deferred);
            QCOMPARE(deferred.displayString(), eager.displayString());
            QCOMPARE(json::encode(deferred), json::encode(eager));
            QCOMPARE(json::encode(record), json::encode(eagerRecord));
        }
        if (eager.string())
            QCOMPARE(*deferred.string(), *eager.string());
        if (eager.array()) {
            QCOMPARE(deferred.array()->size(), eager.array()->size());
            for (qsizetype i = 0; i < eager.array()->size(); ++i) {
                const JSONValue& a = deferred.array()->at(i);
                const JSONValue& b = eager.array()->at(i);
                QCOMPARE(a.kind(), b.kind());
                QCOMPARE(a.exactInteger(), b.exactInteger());
                QCOMPARE(a.isWideInteger(), b.isWideInteger());
                QCOMPARE(json::encode(a), json::encode(b));
            }
        }
        if (eager.object()) {
            QCOMPARE(deferred.object()->keys(), eager.object()->keys());
            QCOMPARE(deferred.object(), deferred.object()); // made once
            QCOMPARE(deferred.members().size(), eager.members().size());
        }
        // Read as a record, as the card's accessors do.
        QCOMPARE(tryDecode<Inner>(deferred).has_value(), tryDecode<Inner>(eager).has_value());
        QCOMPARE(tryDecode<QList<JSONValue>>(deferred), tryDecode<QList<JSONValue>>(eager));
    }

    void deferredMembersAcrossThreadsAndCopies()
    {
        // Many members of a large page, in many blocks; one larger than a block.
        QByteArray json = "{\"items\":[";
        const QByteArray large = "\"" + QByteArray(200 * 1024, 'x') + "\"";
        int count = 0;
        for (; json.size() < 1024 * 1024; ++count) {
            if (count)
                json += ',';
            // Item 500 gets the large text in place of an object. All others hold their own index
            // twice, as n and inside w, so a mix-up between members would show.
            json += "{\"text\":\"t\",\"extra\":"
                + (count == 500 ? large
                                : "{\"n\":" + QByteArray::number(count) + ",\"w\":[\"w" + QByteArray::number(count) + "\",{}]}")
                + "}";
        }
        json += "]}";
        // Held in an optional so that the page can be destroyed in the middle of the test, by the
        // reset further down.
        std::optional<Page> page = json::decode<Page>(json);
        QCOMPARE(page->items.size(), count);
        QCOMPARE(page->items[500].extra->string()->size(), 200 * 1024);

        // One member read for the first time by several threads at once.
        constexpr int threadCount = 8;
        // Only item 500 has been read so far, so item 7 is still untouched when the threads start.
        const JSONValue& shared = *page->items[7].extra;
        std::latch start(threadCount);
        std::array<QByteArray, threadCount> encoded;
        std::array<const JSONValue::Object*, threadCount> maps{};
        std::array<std::optional<QString>, threadCount> shown;
        std::vector<std::thread> threads;
        threads.reserve(threadCount);
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back([&, i] {
                const JSONValue copy = shared; // copies share the decoded value
                // Holds every thread until all eight have arrived, so that their first reads
                // really overlap.
                start.arrive_and_wait();
                // Odd threads ask their own copy and even ones the shared member. All must get the
                // same address, which the comparison with maps[0] checks after the joins.
                maps[size_t(i)] = (i % 2 ? copy : shared).object();
                encoded[size_t(i)] = json::encode(shared);
                shown[size_t(i)] = copy.displayString();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < threadCount; ++i) {
            QCOMPARE(encoded[size_t(i)], QByteArray("{\"n\":7,\"w\":[\"w7\",{}]}"));
            QCOMPARE(maps[size_t(i)], maps[0]);
            // The empty object at the end of w adds nothing to the displayed text, not even a
            // separator.
            QCOMPARE(shown[size_t(i)], std::optional<QString>(u"n: 7, w: w7"_s));
        }

        // Copies outlive the page and its document; a copy changed alone.
        Sample copied = page->items[3];
        const JSONValue kept = *page->items[count - 1].extra;
        const JSONValue keptLarge = *page->items[500].extra;
        copied.extra = JSONValue::fromString(u"changed"_s);
        QCOMPARE(page->items[3].extra->member(u"n"_s)->exactInteger(), std::optional<qint64>(3));
        const Sample untouched = page->items[4];
        // Destroys the page and its records. The extra members of items 4 and count - 1 were not
        // read before this point, so their first read happens when the page no longer exists.
        page.reset();
        QCOMPARE(*copied.extra, JSONValue::fromString(u"changed"_s));
        QCOMPARE(json::encode(*untouched.extra), QByteArray("{\"n\":4,\"w\":[\"w4\",{}]}"));
        QCOMPARE(kept.member(u"n"_s)->exactInteger(), std::optional<qint64>(count - 1));
        QCOMPARE(keptLarge.string()->size(), 200 * 1024);
        // Assigned to itself, deferred or not, a value stays.
        for (JSONValue value : {kept, JSONValue::fromString(u"t"_s), JSONValue::fromArray({JSONValue::fromBool(true)})}) {
            const JSONValue before = value;
            const JSONValue& alias = value;
            value = alias;
            QCOMPARE(value, before);
            // Here the right side is a temporary copy made from value itself, unlike the plain
            // self-assignment above.
            value = JSONValue(alias);
            QCOMPARE(value, before);
        }

        // A page that fails after some members were kept frees them.
        QByteArray failing = json;
        failing.replace(failing.size() - 2, 1, ",{\"extra\":[1]}");
        QVERIFY(!tryDecode<Page>(failing));
    }

    // Texts are made from the parser's checked UTF-8 without Qt's
    // converter: they must be exactly what it gives, shared or not.
    void textsAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QByteArray("plain text, a little longer than thirty-four bytes");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("two bytes") << QByteArray("кот é ß");
        QTest::newRow("three bytes") << QByteArray("図書館で勉強する");
        QTest::newRow("four bytes") << QByteArray("😀𠮷a😀");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFx");
        // Holds the first and last code point of each UTF-8 length, from U+007F, the last with one
        // byte, to U+10FFFF, the last with four.
        QTest::newRow("edges") << QByteArray("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
        // The length is given because the array would otherwise end at the zero byte and hold only
        // "a".
        QTest::newRow("nul") << QByteArray("a\0b", 3);
    }
    void textsAsQtReadsThem()
    {
        QFETCH(QByteArray, utf8);
        const QString expected = QString::fromUtf8(utf8);
        // Encoding the expected text supplies the quotes and escapes, so it can be pasted into the
        // document in all three places.
        const QByteArray member = json::encode(expected);
        // Small and large documents (texts shared in these), as a text
        // field, in a list and in a loose member.
        for (const int copies : {1, 3000}) {
            QByteArray json = "{\"items\":[";
            for (int i = 0; i < copies; ++i)
                json +=
                    QByteArray(i ? "," : "") + "{\"text\":" + member + ",\"words\":[" + member + "],\"extra\":[" + member + "]}";
            json += "]}";
            const Page page = json::decode<Page>(json);
            // With one copy both entries are the same item. With 3000 the last one shows whether a
            // text met many times before still reads the same.
            for (const Sample& item : {page.items.first(), page.items.last()}) {
                QCOMPARE(item.text, expected);
                QCOMPARE(item.text.size(), expected.size());
                // Matters for the empty row: the comparison above treats null and empty alike, so
                // only this line demands a text that is empty but not null.
                QVERIFY(!item.text.isNull());
                QCOMPARE(item.words->first(), expected);
                QCOMPARE(*item.extra->array()->first().string(), expected);
            }
        }
    }

private:
    // Gives an empty optional for text that cannot be decoded. Exceptions other than DecodeError
    // pass through and fail the test.
    static std::optional<JSONValue> tryValue(const QByteArray& json)
    {
        try {
            return json::decode<JSONValue>(json);
        } catch (const json::DecodeError&) {
            return std::nullopt;
        }
    }
    // The caller names T and the compiler deduces Source, so the same helper takes raw bytes and a
    // JSONValue.
    template<class T, class Source>
    static std::optional<T> tryDecode(const Source& source)
    {
        try {
            return json::decode<T>(source);
        } catch (const json::DecodeError&) {
            return std::nullopt;
        }
    }
};

// Supplies a main function that runs the slots without a GUI. The generated moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RecordCodecTest)
#include "tst_record_codec.moc"
