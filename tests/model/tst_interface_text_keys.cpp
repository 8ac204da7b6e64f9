// Every interface text written in the sources is in both translation
// tables: the literal keys passed to KorvanelLocalization::text(...) and
// InterfaceText::key(...) anywhere under src/ are collected and looked up in
// korvanel_en.ts and korvanel_ja.ts. The product name "Korvanel" is the one
// key that needs no entry.
//
// A key is an argument that is a string literal alone: bare, u"…"_s, or in
// QStringLiteral(...), QString::fromUtf8(...), QLatin1String(...) or
// QStringView(...), adjacent literals joined, over any number of lines.
// Comments and the insides of other literals are skipped; an argument that is
// not a literal alone (a variable, "a" + b) names no key there.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include <array>

namespace {

struct SourceTextKey {
    QString key;
    int line = 0; // 1-based line of the call
};

// The code with comments blanked (line breaks kept) and, in `masked`, the
// insides of string and character literals blanked as well.
struct Prepared {
    // Both strings stay exactly as long as the source, because blanking swaps characters for
    // spaces and never removes any. An offset found in `masked` therefore points at the same
    // character in `code` and in the source, which sourceTextKeys relies on.
    QString code;
    QString masked;
};

// `quote` is the index of the quote after R. The result is the index just past the closing quote,
// or the end of the code when the literal is not closed. For R"x(ab)x" with quote 1, the
// parenthesis is at 3, the delimiter becomes )x" and is found at 6, so the result is 6 + 3 = 9.
// Without an opening parenthesis the delimiter is left untouched.
qsizetype rawStringEnd(const QString& code, qsizetype quote, QString* delimiter)
{
    const qsizetype open = code.indexOf(QLatin1Char('('), quote + 1);
    if (open < 0)
        return code.size();
    *delimiter = QLatin1Char(')') + code.mid(quote + 1, open - quote - 1) + QLatin1Char('"');
    const qsizetype close = code.indexOf(*delimiter, open + 1);
    return close < 0 ? code.size() : close + delimiter->size();
}

Prepared prepare(const QString& source)
{
    Prepared p{source, source};
    // Blanks the half-open range from..to. Line breaks survive so that line numbers still count
    // right, and the size check lets a caller pass an end beyond the text.
    const auto blank = [](QString& text, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\n'))
                text[i] = QLatin1Char(' ');
        }
    };
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? source.size() : end;
            blank(p.code, i, stop);
            blank(p.masked, i, stop);
            i = stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? source.size() : end + 2;
            blank(p.code, i, stop);
            blank(p.masked, i, stop);
            i = stop;
        } else if (c == QLatin1Char('"') && i > 0 && source[i - 1] == QLatin1Char('R')) {
            QString delimiter;
            const qsizetype stop = rawStringEnd(source, i, &delimiter);
            // Only the outer quotes stay visible in `masked`; the raw delimiter and its
            // parentheses are blanked together with the text.
            blank(p.masked, i + 1, stop - 1);
            i = stop;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && source[i - 1].isLetterOrNumber()))) {
            // A digit separator (1'000) is not a character literal.
            qsizetype j = i + 1;
            // A backslash skips the character after it, so \" does not close the literal. The loop
            // also stops at a line break, so a stray quote can hide no more than the rest of its
            // own line.
            while (j < source.size() && source[j] != c && source[j] != QLatin1Char('\n'))
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            blank(p.masked, i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return p;
}

void skipSpace(const QString& code, qsizetype& i)
{
    while (i < code.size() && code[i].isSpace())
        ++i;
}

// Moves `i` past the word only when it matches, with white space allowed before it; otherwise `i`
// stays where it was. It compares a prefix and no word boundary, so callers take the parenthesis
// as a separate step.
bool take(const QString& code, qsizetype& i, const QString& word)
{
    qsizetype j = i;
    skipSpace(code, j);
    if (!QStringView(code).mid(j).startsWith(word))
        return false;
    i = j + word.size();
    return true;
}

// One string literal at `i` (with an encoding prefix and a user-defined
// suffix such as _s); appends its text. False when there is none.
bool takeLiteral(const QString& code, qsizetype& i, QString& text)
{
    // Works on a copy, so that on false neither `i` nor `text` has changed; takeLiterals and the
    // wrapper search build on that.
    qsizetype j = i;
    skipSpace(code, j);
    for (const char* prefix : {"u8", "u", "U", "L"}) {
        const QString p = QString::fromLatin1(prefix);
        // A prefix counts only when a quote or R" follows directly, so a variable such as `user`
        // is not read as the prefix u.
        if (QStringView(code).mid(j).startsWith(p + QLatin1Char('"'))
            || QStringView(code).mid(j).startsWith(p + QStringLiteral("R\""))) {
            j += p.size();
            break;
        }
    }
    if (QStringView(code).mid(j).startsWith(QStringLiteral("R\""))) {
        QString delimiter;
        const qsizetype quote = j + 1;
        const qsizetype stop = rawStringEnd(code, quote, &delimiter);
        const qsizetype open = code.indexOf(QLatin1Char('('), quote);
        // Takes what lies between the parentheses. For R"x(ab)x" the end is 9, the delimiter has 3
        // characters and the parenthesis is at 3, so the length is 9 - 3 - 3 - 1 = 2, which gives
        // ab.
        text += code.mid(open + 1, stop - delimiter.size() - open - 1);
        j = stop;
    } else if (j < code.size() && code[j] == QLatin1Char('"')) {
        ++j;
        while (j < code.size() && code[j] != QLatin1Char('"')) {
            if (code[j] != QLatin1Char('\\')) {
                text += code[j++];
                continue;
            }
            const QChar escaped = j + 1 < code.size() ? code[j + 1] : QChar();
            j += 2;
            switch (escaped.unicode()) {
            case 'n': text += QLatin1Char('\n'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case '0': text += QChar(0); break;
            case 'u':
            case 'U': {
                const int digits = escaped == QLatin1Char('u') ? 4 : 8;
                text += QString::fromUcs4(std::array<char32_t, 1>{char32_t(code.mid(j, digits).toUInt(nullptr, 16))}.data(), 1);
                j += digits;
                break;
            }
            default: text += escaped; // \" \\ \' \?
            }
        }
        ++j;
    } else {
        return false;
    }
    // Without this step the suffix in u"…"_s would stand between the literal and the closing
    // parenthesis, and the call would yield no key.
    while (j < code.size() && (code[j].isLetterOrNumber() || code[j] == QLatin1Char('_')))
        ++j; // _s, _qs
    i = j;
    return true;
}

// Adjacent literals, joined.
bool takeLiterals(const QString& code, qsizetype& i, QString& text)
{
    if (!takeLiteral(code, i, text))
        return false;
    // Ends by itself: each success moves `i` past at least one literal, and the first failure
    // leaves `i` and `text` as they were.
    while (takeLiteral(code, i, text)) {}
    return true;
}

// The keys written in one source text, in order.
QList<SourceTextKey> sourceTextKeys(const QString& source)
{
    const Prepared p = prepare(source);
    // Ends with the opening parenthesis, so the end of a match is where the argument begins. The
    // word boundary keeps longer names such as MyInterfaceText::key out, while a namespace in
    // front of the class name does no harm.
    static const QRegularExpression call(
        QStringLiteral("\\b(?:KorvanelLocalization\\s*::\\s*text|InterfaceText\\s*::\\s*key)\\s*\\("));
    QList<SourceTextKey> keys;
    // The search runs over `masked`, so a call spelled inside a string is not found; the argument
    // is then read from `code` at the same offset, where the literal is still intact.
    for (auto match = call.globalMatch(p.masked); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        qsizetype i = found.capturedEnd();
        QString text;
        bool literal = false;
        for (const char* wrapper : {"QStringLiteral", "QString::fromUtf8", "QLatin1String", "QStringView"}) {
            // Each wrapper is tried on a fresh copy, so a name that is not followed by a
            // parenthesis leaves `i` at the start of the argument.
            qsizetype j = i;
            if (take(p.code, j, QString::fromLatin1(wrapper)) && take(p.code, j, QStringLiteral("("))) {
                literal = takeLiterals(p.code, j, text) && take(p.code, j, QStringLiteral(")"));
                i = j;
                break;
            }
        }
        // A bare literal is tried only when no wrapper has delivered any text. A wrapper that gave
        // text but was not closed right after it stays rejected.
        if (!literal && text.isEmpty())
            literal = takeLiterals(p.code, i, text);
        // The call must close right after the literal. In text(QStringLiteral("a") + b) the next
        // character is a plus sign, so nothing is recorded. The line is the number of line breaks
        // before the call plus one.
        if (literal && take(p.code, i, QStringLiteral(")")))
            keys.append({text, int(source.left(found.capturedStart()).count(QLatin1Char('\n'))) + 1});
    }
    return keys;
}

// The sources of a table, in file order.
QStringList tableKeys(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"source")
            keys.append(xml.readElementText());
    }
    // A malformed table gives an empty list and not the part read so far, so the caller's check
    // for empty tables catches it, as it does a file that cannot be opened.
    return xml.hasError() ? QStringList() : keys;
}

} // namespace

// The first test pins the key search on small samples; the second runs that same search over the
// real source tree.
class InterfaceTextKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheKeysOfASource_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("one line") << "s = KorvanelLocalization::text(QStringLiteral(\"Готово.\"));" << QStringList{"Готово."};
        QTest::newRow("over lines, joined") << "x(InterfaceText::key(QStringLiteral(\n    \"Режим \"\n    \"можно\")));"
                                            << QStringList{"Режим можно"};
        QTest::newRow("spaces everywhere") << "InterfaceText :: key (\n QStringLiteral ( \"ключ\" ) )" << QStringList{"ключ"};
        QTest::newRow("u literal") << "return KorvanelLocalization::text(u\"Карточка\"_s);" << QStringList{"Карточка"};
        QTest::newRow("bare literal") << "KorvanelLocalization::text(QString::fromUtf8(\"Колоды\"))" << QStringList{"Колоды"};
        QTest::newRow("escapes") << "KorvanelLocalization::text(QStringLiteral(\"«%1» \\\"x\\\"\\n\\u00e9\"))"
                                 << QStringList{QStringLiteral("«%1» \"x\"\né")};
        QTest::newRow("two calls") << "a(InterfaceText::key(QStringLiteral(\"А\")), InterfaceText::key(QStringLiteral(\"Б\")));"
                                   << QStringList{"А", "Б"};
        QTest::newRow("a variable") << "KorvanelLocalization::text(title);" << QStringList{};
        QTest::newRow("built from parts") << "KorvanelLocalization::text(QStringLiteral(\"a\") + b);" << QStringList{};
        QTest::newRow("formatted") << "KorvanelLocalization::text(QStringLiteral(\"%1\").arg(n));" << QStringList{};
        QTest::newRow("line comment") << "// KorvanelLocalization::text(QStringLiteral(\"x\"))" << QStringList{};
        QTest::newRow("block comment") << "/* InterfaceText::key(QStringLiteral(\"x\"))\n */ y();" << QStringList{};
        QTest::newRow("inside a literal") << "s = \"KorvanelLocalization::text(\\\"x\\\")\";" << QStringList{};
        // There is no :: between the two names here, so the pattern does not match.
        QTest::newRow("the declaration") << "static InterfaceText key(const QString& russian);" << QStringList{};
    }
    void findsTheKeysOfASource()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, keys);
        QStringList found;
        for (const SourceTextKey& key : sourceTextKeys(code))
            found.append(key.key);
        QCOMPARE(found, keys);
    }

    void everyKeyOfTheSourcesIsInBothTables()
    {
        // Expected without a trailing slash: "/src" is appended to it below, and the report cuts
        // off its length plus one to leave a path such as src/model/x.cpp.
        const QString root = QStringLiteral(KORVANEL_SOURCE_DIR);
        const QString tables = root + QStringLiteral("/src/model/translations/korvanel_");
        const QStringList englishKeys = tableKeys(tables + QStringLiteral("en.ts"));
        const QStringList japaneseKeys = tableKeys(tables + QStringLiteral("ja.ts"));
        const QSet<QString> english(englishKeys.begin(), englishKeys.end());
        const QSet<QString> japanese(japaneseKeys.begin(), japaneseKeys.end());
        // Stops early on an unreadable table, which would otherwise report nearly every key as
        // missing.
        QVERIFY(!english.isEmpty() && !japanese.isEmpty());

        // Missing keys are gathered over all files, so that one run names them all.
        QStringList missing;
        qsizetype found = 0;
        QDirIterator files(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            for (const SourceTextKey& key : sourceTextKeys(QString::fromUtf8(file.readAll()))) {
                // Counted before the product name is passed over, so its calls count towards the
                // minimum below too.
                ++found;
                if (key.key == QLatin1String("Korvanel"))
                    continue; // the product name, the same in every language
                QStringList lacking;
                if (!english.contains(key.key))
                    lacking << QStringLiteral("en");
                if (!japanese.contains(key.key))
                    lacking << QStringLiteral("ja");
                // The key goes in last, in one arg() call together with the list of languages, so
                // a %1 inside the key itself is not taken for a placeholder.
                if (!lacking.isEmpty())
                    missing << QStringLiteral("%1:%2 \"%3\" (not in %4)")
                                   .arg(path.mid(root.size() + 1))
                                   .arg(key.line)
                                   .arg(key.key, lacking.join(QStringLiteral(", ")));
            }
        }
        // Without a lower bound, a pattern that no longer matches anything would leave `missing`
        // empty and the test would pass without having checked a key.
        QVERIFY2(found > 20, "the sources name hardly any key: is the search still right?");
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("\n") + missing.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(InterfaceTextKeysTest)
#include "tst_interface_text_keys.moc"
