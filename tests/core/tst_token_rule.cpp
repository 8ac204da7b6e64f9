// The API-token rule: trimmed, at most 4096 user-perceived characters, no
// control or format code point.

#include "core/TokenRule.h"

#include <QTest>

using namespace korvanel;

// `candidate` trims what was entered and `accepts` judges the result. They are tested apart, so
// the rows for `accepts` go in without trimming.
class TokenRuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trimsWhiteSpaceAndLineBreaksAtBothEnds()
    {
        // U+3000 is trimmed like ASCII white space. A blank between letters stays, and input made
        // of blanks alone ends up empty.
        QCOMPARE(TokenRule::candidate(QStringLiteral(" \t\n kv_token \r\n\u3000")), QStringLiteral("kv_token"));
        QCOMPARE(TokenRule::candidate(QStringLiteral("kv token")), QStringLiteral("kv token"));
        QCOMPARE(TokenRule::candidate(QStringLiteral(" \n\t ")), QString());
    }

    void acceptsOrRefusesACandidate_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("accepted");
        // Empty is accepted, so a true result does not mean that there is a token.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("plain") << QStringLiteral("kv_3f9a0c1d2e") << true;
        QTest::newRow("blank inside") << QStringLiteral("kv token") << true;
        QTest::newRow("not ASCII") << QStringLiteral("токен-トークン-🔑") << true;
        QTest::newRow("4096 characters") << QString(4096, u'a') << true;
        QTest::newRow("4097 characters") << QString(4097, u'a') << false;
        // 4096 user-perceived characters of two code points each.
        QTest::newRow("4096 combined characters") << QStringLiteral("e\u0301").repeated(4096) << true;
        QTest::newRow("4097 combined characters") << QStringLiteral("e\u0301").repeated(4097) << false;
        // Each key emoji is a surrogate pair, 8192 UTF-16 units in all, so a limit on
        // QString::size() would refuse this row.
        QTest::newRow("4096 supplementary characters") << QStringLiteral("🔑").repeated(4096) << true;
        QTest::newRow("tab inside") << QStringLiteral("kv\ttoken") << false;
        QTest::newRow("line feed inside") << QStringLiteral("kv\ntoken") << false;
        // QString carries NUL as an ordinary character, so the rule sees it and the text after it.
        QTest::newRow("NUL") << QStringLiteral("kv") + QChar(u'\0') + QStringLiteral("t") << false;
        QTest::newRow("DEL") << QStringLiteral("kv\u007Ftoken") << false;
        // U+0085 is a control above the ASCII range; a test for values below 0x20 would miss it,
        // as it would miss DEL.
        QTest::newRow("next line inside") << QStringLiteral("kv\u0085token") << false;
        QTest::newRow("zero-width space (Cf)") << QStringLiteral("kv\u200Btoken") << false;
        QTest::newRow("soft hyphen (Cf)") << QStringLiteral("kv\u00ADtoken") << false;
        QTest::newRow("byte order mark (Cf)") << QStringLiteral("\uFEFFkv") << false;
        // U+E0001 takes two UTF-16 units, and neither half is a format character by itself, so the
        // rule has to look at whole code points.
        QTest::newRow("supplementary format character") << QStringLiteral("kv\U000E0001") << false;
        QTest::newRow("private use is no control") << QStringLiteral("kv\uE000") << true;
    }

    void acceptsOrRefusesACandidate()
    {
        QFETCH(QString, candidate);
        QFETCH(bool, accepted);
        QCOMPARE(TokenRule::accepts(candidate), accepted);
    }
};

QTEST_GUILESS_MAIN(TokenRuleTest)
#include "tst_token_rule.moc"
