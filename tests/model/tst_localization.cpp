/*
 * Checks how interface texts are translated: which language is chosen, what comes back when there
 * is no translation, and whether the two translation tables agree. The translation functions work
 * on process-wide settings, so init() hands them a fresh settings store and a list of preferred
 * languages held by the test, and cleanup() takes both away again. The tests then change the store
 * or the list and compare what KorvanelLocalization::text returns. The last test leaves the lookup
 * aside and reads the .ts files directly.
 */
#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "model/SettingsEnumerations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

using namespace korvanel;

namespace {

// The Russian text is itself the key, so it is also the expected result wherever no translation
// applies.
const QString clipboard = QStringLiteral("Буфер обмена");
const QString clipboardEn = QStringLiteral("Clipboard");
const QString clipboardJa = QStringLiteral("クリップボード");

struct TableMessage {
    QString source;
    QString translation;
    // False when the translation element carries a type attribute, such as type="unfinished".
    bool finished = true;
};

// The messages of one .ts table in file order, with the contexts they sit in.
QList<TableMessage> readTable(const QString& path, QStringList* contexts)
{
    // An empty result means that the file could not be opened, is malformed or holds no message.
    // `contexts` may already have been filled by then.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TableMessage> messages;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            contexts->append(xml.readElementText());
        else if (xml.name() == u"message")
            messages.append(TableMessage{});
        else if (xml.name() == u"source" && !messages.isEmpty())
            messages.last().source = xml.readElementText();
        else if (xml.name() == u"translation" && !messages.isEmpty()) {
            // The attributes have to be read first, because readElementText() moves the reader on
            // to the end of the element.
            messages.last().finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            // A child element inside the translation makes readElementText() raise an error, and
            // the whole table then counts as unreadable.
            messages.last().translation = xml.readElementText();
        }
    }
    if (xml.hasError())
        return {};
    return messages;
}

} // namespace

class LocalizationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this before every row, not just once per function, so a language stored by one
    // row cannot reach the next.
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        QVERIFY(directory->isValid());
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        preferred = {};
        // Only a plain pointer is handed over; the fixture keeps ownership and has to withdraw the
        // pointer before the store is destroyed.
        KorvanelLocalization::setSettingsStore(store.get());
        // The list is read at the time of the call, so a test can assign `preferred` later and the
        // next lookup sees it.
        setPreferredLanguagesSource([this] { return preferred; });
    }

    void cleanup()
    {
        // The hooks go first, then the store, then its folder. In another order the lookup would
        // be left holding a pointer to a destroyed store, or the store would outlive the folder of
        // its file.
        KorvanelLocalization::setSettingsStore(nullptr);
        KorvanelLocalization::setTableDirectory({});
        setPreferredLanguagesSource({});
        store.reset();
        directory.reset();
    }

    void resolvesTheInterfaceLanguage_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QStringList>("preferredLanguages");
        QTest::addColumn<QString>("expected");
        // An invalid QVariant marks a row in which the setting is not written at all.
        const QVariant absent;
        QTest::newRow("absent, ja-JP first") << absent << QStringList{"ja-JP", "en-US"} << clipboardJa;
        QTest::newRow("absent, en-GB first") << absent << QStringList{"en-GB"} << clipboardEn;
        // English stands second in the list and still the Russian text is expected: only the first
        // preferred language decides.
        QTest::newRow("absent, de-DE first") << absent << QStringList{"de-DE", "en-US"} << clipboard;
        QTest::newRow("absent, no languages") << absent << QStringList{} << clipboard;
        QTest::newRow("absent, C locale") << absent << QStringList{"C"} << clipboard;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << QStringList{"ja-JP"} << clipboardJa;
        QTest::newRow("unknown fr") << QVariant(QStringLiteral("fr")) << QStringList{"en-US"} << clipboardEn;
        // Codes are matched with their case. "JA" counts as unknown, so the preferred language
        // en-US is used and not Japanese.
        QTest::newRow("wrong case JA") << QVariant(QStringLiteral("JA")) << QStringList{"en-US"} << clipboardEn;
        QTest::newRow("not a text") << QVariant(qint64(2)) << QStringList{"ja"} << clipboardJa;
        QTest::newRow("explicit ru") << QVariant(QStringLiteral("ru")) << QStringList{"ja-JP"} << clipboard;
        QTest::newRow("explicit en") << QVariant(QStringLiteral("en")) << QStringList{"ja-JP"} << clipboardEn;
        QTest::newRow("explicit ja") << QVariant(QStringLiteral("ja")) << QStringList{} << clipboardJa;
    }

    void resolvesTheInterfaceLanguage()
    {
        QFETCH(QVariant, setting);
        QFETCH(QStringList, preferredLanguages);
        QFETCH(QString, expected);
        if (setting.isValid())
            store->set(QStringLiteral("interfaceLanguage"), setting);
        preferred = preferredLanguages;
        QCOMPARE(KorvanelLocalization::text(clipboard), expected);
    }

    // No reload or notification stands between the steps: every call has to follow the setting and
    // the preferred list as they are at that moment.
    void changeTakesEffectOnTheNextCall()
    {
        preferred = {QStringLiteral("en-US")};
        QCOMPARE(KorvanelLocalization::text(clipboard), clipboardEn);
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        QCOMPARE(KorvanelLocalization::text(clipboard), clipboardJa);
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        QCOMPARE(KorvanelLocalization::text(clipboard), clipboard);
        // With the setting gone the preferred list counts again, which is still en-US from the
        // start of the test.
        store->remove(QStringLiteral("interfaceLanguage"));
        QCOMPARE(KorvanelLocalization::text(clipboard), clipboardEn);
        preferred = {QStringLiteral("ja")};
        QCOMPARE(KorvanelLocalization::text(clipboard), clipboardJa);
    }

    void missingEntryOrTableGivesTheKey_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("withoutTables");
        QTest::newRow("en, no entry") << "en" << QStringLiteral("Такого текста нет в таблицах") << false;
        QTest::newRow("ja, no entry") << "ja" << QStringLiteral("Такого текста нет в таблицах") << false;
        QTest::newRow("en, format key") << "en" << QStringLiteral("Осталось %lld из %@") << false;
        QTest::newRow("ja, empty key") << "ja" << QString() << false;
        // The part before the NUL is a real key with the English text "Correct". A lookup that
        // stops at the NUL would return that text in place of the whole key.
        QTest::newRow("en, key cut by NUL") << "en" << QStringLiteral("Верно") + QChar(u'\0') + QStringLiteral("!") << false;
        QTest::newRow("ru, no table") << "ru" << QStringLiteral("Верно") << false;
        // This key has an entry in the built-in table, so getting the key back shows that the
        // other folder was really used.
        QTest::newRow("en, no tables at all") << "en" << QStringLiteral("Верно") << true;
        QTest::newRow("ja, no tables at all") << "ja" << clipboard << true;
    }

    void missingEntryOrTableGivesTheKey()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(bool, withoutTables);
        // Lives until the end of the function, so the folder exists for as long as it is set. If a
        // comparison fails and returns early, cleanup() resets the table folder.
        QTemporaryDir empty;
        if (withoutTables)
            KorvanelLocalization::setTableDirectory(empty.path());
        store->set(QStringLiteral("interfaceLanguage"), language);
        QCOMPARE(KorvanelLocalization::text(key), key);

        // The built-in tables come back once the folder is restored.
        KorvanelLocalization::setTableDirectory({});
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QCOMPARE(KorvanelLocalization::text(clipboard), clipboardEn);
    }

    void builtInTablesTranslateEveryText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("accessibility") << QStringLiteral("Выделение") << "Selection" << QStringLiteral("選択テキスト");
        QTest::newRow("clipboard") << clipboard << clipboardEn << clipboardJa;
        QTest::newRow("screen OCR") << QStringLiteral("OCR экрана") << "Screen OCR" << QStringLiteral("画面OCR");
        QTest::newRow("manual") << QStringLiteral("Ввод вручную") << "Manual input" << QStringLiteral("手入力");
        QTest::newRow("correct") << QStringLiteral("Верно") << "Correct" << QStringLiteral("正解です");
        QTest::newRow("try again") << QStringLiteral("Попробуйте ещё раз") << "Try again"
                                   << QStringLiteral("もう一度お試しください");
    }

    void builtInTablesTranslateEveryText()
    {
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        // Checked first, so that a table missing from the resources is told apart from a wrong
        // translation.
        QVERIFY(QFile::exists(QStringLiteral(":/i18n/korvanel_en.qm")));
        QVERIFY(QFile::exists(QStringLiteral(":/i18n/korvanel_ja.qm")));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QCOMPARE(KorvanelLocalization::text(key), english);
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        QCOMPARE(KorvanelLocalization::text(key), japanese);
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        QCOMPARE(KorvanelLocalization::text(key), key);
    }

    // Both tables hold the same keys in code-point order, each translated, in
    // the one context, so that a text added to one table is added to both.
    void sourceTablesStayInStep()
    {
        const QDir sources(QStringLiteral(KORVANEL_TRANSLATIONS_DIR));
        QStringList keys[2];
        const QString languages[2] = {QStringLiteral("en"), QStringLiteral("ja")};
        for (int i = 0; i < 2; ++i) {
            QStringList contexts;
            const auto messages =
                readTable(sources.filePath(QStringLiteral("korvanel_") + languages[i] + QStringLiteral(".ts")), &contexts);
            QVERIFY2(!messages.isEmpty(), qPrintable(languages[i]));
            // Exactly one name element is allowed in the whole file, so a second context fails
            // even if it carries the same name.
            QCOMPARE(contexts, QStringList{QStringLiteral("Localizable")});
            for (const auto& message : messages) {
                QVERIFY2(message.finished && !message.translation.isEmpty(), qPrintable(message.source));
                // A translation equal to its key is taken for a text that was copied over and not
                // translated.
                QVERIFY2(message.translation != message.source, qPrintable(message.source));
                keys[i].append(message.source);
            }
            for (qsizetype k = 1; k < keys[i].size(); ++k) {
                // QString compares UTF-16 units, which order characters above U+FFFF differently,
                // so the code points are compared. The comparison is strict, so a key listed twice
                // fails as well.
                const bool ascending = keys[i][k - 1].toUcs4() < keys[i][k].toUcs4();
                QVERIFY2(ascending, qPrintable(keys[i][k - 1] + QStringLiteral(" / ") + keys[i][k]));
            }
        }
        QCOMPARE(keys[1], keys[0]);
    }

private:
    // Declared before the store, so that it is destroyed after the store even if cleanup() has not
    // run.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
    QStringList preferred;
};

QTEST_GUILESS_MAIN(LocalizationTest)
#include "tst_localization.moc"
