/*
 * Checks the JSON value type through its codec: bytes are decoded into a JSONValue, and the tests
 * then look at its kind, its display text, its equality with another value or the bytes it encodes
 * to. Most tests are table-driven, with QTest calling the function once for each row that its
 * _data partner lists. Every row stands alone and no state is shared between tests. Together the
 * rows fix the choices a decoder could make differently, such as flags against numbers, integers
 * beyond the precision of a double, and member order.
 */
#include "model/JSONCodec.h"
#include "model/JSONValue.h"

#include <QTest>

using namespace korvanel;

class JSONValueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEachCaseInOrder_data()
    {
        // The kind travels through the table as an int, which QFETCH can read without the
        // enumeration being registered as a metatype; the comparison casts the decoded kind the
        // same way.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::newRow("true is a flag") << QByteArray("true") << int(JSONValue::Kind::boolean);
        QTest::newRow("1 is a number") << QByteArray("1") << int(JSONValue::Kind::number);
        QTest::newRow("string of digits stays a string") << QByteArray("\"1\"") << int(JSONValue::Kind::string);
        QTest::newRow("empty array") << QByteArray("[]") << int(JSONValue::Kind::array);
        QTest::newRow("empty object") << QByteArray("{}") << int(JSONValue::Kind::object);
        QTest::newRow("whole document null") << QByteArray("null") << int(JSONValue::Kind::null);
        QTest::newRow("bare scalar with blanks") << QByteArray(" 2.5 \n") << int(JSONValue::Kind::number);
        // 10^20 does not fit into 64 bits, yet it has to decode as a number and not be refused.
        QTest::newRow("integer beyond 64 bits") << QByteArray("100000000000000000000") << int(JSONValue::Kind::number);
    }
    void decodesEachCaseInOrder()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QCOMPARE(int(json::decode<JSONValue>(json).kind()), kind);
    }

    void refusesWhatIsNoJSON_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unclosed") << QByteArray("[1,");
        QTest::newRow("two values") << QByteArray("1 2");
        QTest::newRow("bare word") << QByteArray("nul");
        // The number alone is accepted, as decodesEachCaseInOrder shows, so the refusal has to
        // come from the bracket after it. This covers the path for big integers separately from
        // "two values".
        QTest::newRow("big integer followed by garbage") << QByteArray("100000000000000000000]");
    }
    void refusesWhatIsNoJSON()
    {
        QFETCH(QByteArray, json);
        // Passes only when a DecodeError is thrown; a normal return or an exception of an
        // unrelated type fails the row.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<JSONValue>(json));
    }

    void displayText_data()
    {
        QTest::addColumn<QByteArray>("json");
        // False stands for a value without any display text, an empty optional. That differs from
        // an empty text: "" is shown, null is not.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole double") << QByteArray("3.0") << true << QStringLiteral("3");
        QTest::newRow("negative whole") << QByteArray("-2.0") << true << QStringLiteral("-2");
        QTest::newRow("negative zero") << QByteArray("-0.0") << true << QStringLiteral("0");
        QTest::newRow("fraction") << QByteArray("0.5") << true << QStringLiteral("0.5");
        QTest::newRow("shortest fraction") << QByteArray("0.1") << true << QStringLiteral("0.1");
        // This is 2^53 + 1, which a double cannot hold. A detour through double would show
        // 9007199254740992.
        QTest::newRow("exact big integer") << QByteArray("9007199254740993") << true << QStringLiteral("9007199254740993");
        QTest::newRow("beyond 64 bits does not fail") << QByteArray("1e20") << true << QStringLiteral("1e+20");
        QTest::newRow("empty string is shown") << QByteArray("\"\"") << true << QString();
        QTest::newRow("blank string unchanged") << QByteArray("\" \"") << true << QStringLiteral(" ");
        QTest::newRow("true") << QByteArray("true") << true << QStringLiteral("true");
        // Members are shown sorted by name and not in the order of the input, so a comes before b
        // here.
        QTest::newRow("object by name") << QByteArray(R"({"b":1,"a":"x"})") << true << QStringLiteral("a: x, b: 1");
        QTest::newRow("object of null") << QByteArray(R"({"a":null})") << false << QString();
        // The null disappears together with its separator, while the empty string keeps its place,
        // hence the two commas in a row.
        QTest::newRow("array skips null keeps empty") << QByteArray(R"([null,1,"",2])") << true << QStringLiteral("1, , 2");
        QTest::newRow("empty array") << QByteArray("[]") << false << QString();
        QTest::newRow("empty object") << QByteArray("{}") << false << QString();
        QTest::newRow("null") << QByteArray("null") << false << QString();
        // Nested values are joined with the same comma and no brackets, so the border between the
        // two objects is not visible in the text.
        QTest::newRow("array of objects flattened")
            << QByteArray(R"([{"b":1,"a":2},{"c":true}])") << true << QStringLiteral("a: 2, b: 1, c: true");
        QTest::newRow("object holding array") << QByteArray(R"({"x":[1,2]})") << true << QStringLiteral("x: 1, 2");
        // U+FF21 comes before U+1F600 by code point, after it by UTF-16 unit.
        QTest::newRow("names by code point")
            << QByteArray("{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBC\xA1\":2}") << true << QStringLiteral("Ａ: 2, 😀: 1");
    }
    void displayText()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        const std::optional<QString> display = json::decode<JSONValue>(json).displayString();
        QCOMPARE(display.has_value(), shown);
        // The text is compared only for rows that expect one. A mismatch in the line before has
        // already left the function, so the optional holds a value here.
        if (shown)
            QCOMPARE(*display, text);
    }

    void equality_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("member order") << QByteArray(R"({"a":1,"b":[true,null]})") << QByteArray(R"({"b":[true,null],"a":1})")
                                      << true;
        QTest::newRow("1 and 1.0") << QByteArray("1") << QByteArray("1.0") << true;
        QTest::newRow("0 and -0") << QByteArray("0") << QByteArray("-0.0") << true;
        QTest::newRow("text and number") << QByteArray("\"1\"") << QByteArray("1") << false;
        // One side is the single character é, the other an e followed by the combining accent
        // U+0301. They are canonically equivalent in Unicode and have to compare equal although
        // their code units differ. The next row asks the same of member names.
        QTest::newRow("canonical text") << QByteArray("\"\\u00e9\"") << QByteArray("\"e\\u0301\"") << true;
        QTest::newRow("canonical member name") << QByteArray(R"({"\u00e9":1})") << QByteArray(R"({"e\u0301":1})") << true;
        QTest::newRow("different text") << QByteArray("\"a\"") << QByteArray("\"b\"") << false;
        QTest::newRow("array order") << QByteArray("[1,2]") << QByteArray("[2,1]") << false;
        QTest::newRow("extra member") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1,"b":2})") << false;
        QTest::newRow("null and null") << QByteArray("null") << QByteArray("null") << true;
        QTest::newRow("flag and number") << QByteArray("true") << QByteArray("1") << false;
    }
    void equality()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(json::decode<JSONValue>(a) == json::decode<JSONValue>(b), equal);
        // Compared in both directions, so that an operator which looks only at the members of its
        // left side fails on the "extra member" row.
        QCOMPARE(json::decode<JSONValue>(b) == json::decode<JSONValue>(a), equal);
    }

    // Whole numbers keep their exact 64-bit value through a decode and encode.
    void integersGoOutAsTheyCameIn_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("above 2^53") << QByteArray("9007199254740993") << QByteArray("9007199254740993");
        // The two ends of the int64 range, where a detour through double would lose the last
        // digits.
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << QByteArray("-9223372036854775808");
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << QByteArray("9223372036854775807");
        QTest::newRow("inside an object") << QByteArray(R"({"cardId":9007199254740993})")
                                          << QByteArray(R"({"cardId":9007199254740993})");
        QTest::newRow("whole double loses fraction") << QByteArray("5.0") << QByteArray("5");
        QTest::newRow("fraction") << QByteArray("-0.25") << QByteArray("-0.25");
    }
    void integersGoOutAsTheyCameIn()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // Compares bytes and not values, so the spelling counts: 5.0 has to come out as 5.
        QCOMPARE(json::encode(json::decode<JSONValue>(json)), written);
    }

    void encodedNumberReadsBackAsInteger()
    {
        QCOMPARE(json::decode<qint64>(json::encode(JSONValue::fromNumber(1234))), qint64(1234));
        // 10^15 starts out as a double. It lies below 2^53 and is therefore exact, and its encoded
        // form has to be one that the integer decoder accepts.
        QCOMPARE(json::decode<qint64>(json::encode(JSONValue::fromNumber(1e15))), qint64(1000000000000000));
    }

    void encodingReadsBackEqual()
    {
        // (moc misreads raw strings holding \", so this one is escaped by hand.)
        const QByteArray json = "{\"t\":\"quote \\\" slash \\\\ \\u0001 tab \\t jp 日本語 emoji 😀\","
                                "\"n\":[1.5,-3,1e-7,true,false,null],\"o\":{\"\":{}}}";
        // The sample mixes escapes, a control character, text beyond ASCII, a small exponent and
        // an object whose only member has an empty name.
        const JSONValue value = json::decode<JSONValue>(json);
        const QByteArray written = json::encode(value);
        // The values are compared, not the bytes, since the encoder may write the same content in
        // another form.
        QCOMPARE(json::decode<JSONValue>(written), value);
        // Equality alone would not show how control characters are written, so the escaped
        // spelling is looked for in the output itself.
        QVERIFY(written.contains("\\u0001"));
        QVERIFY(written.contains("\\t"));
    }
};

QTEST_GUILESS_MAIN(JSONValueTest)
#include "tst_json_value.moc"
