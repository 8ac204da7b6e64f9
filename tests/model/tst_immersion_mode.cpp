/*
 * Checks the policy that treats a Japanese interface with hidden furigana as one mode, which can
 * be offered, turned on and off, and imported. State lives in a settings store under the keys
 * named below, and init gives each data row a fresh, empty one. The preferred system languages
 * come from a replaceable source, so tests set them before asking the policy. Many checks compare
 * the whole store with an expected map, which also catches keys written or removed by mistake.
 */
#include "base/SettingsStore.h"
#include "model/ImmersionModePolicy.h"
#include "model/SettingsEnumerations.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace korvanel;

namespace {

using Texts = std::optional<QString>;

// This key and the next form the pair that decides whether the mode is on; no separate flag is
// stored for it.
const QString language = QStringLiteral("interfaceLanguage");
const QString furigana = QStringLiteral("furiganaDisplayMode");
// The saved pair holds what turning the mode off should restore. The keys remain after the
// restore.
const QString savedLanguage = QStringLiteral("immersionPreviousInterfaceLanguage");
const QString savedFurigana = QStringLiteral("immersionPreviousFuriganaDisplayMode");
// When this key is present it decides alone, even when false; the older key after it counts only
// in its absence.
const QString handled = QStringLiteral("didSuggestImmersionMode");
const QString handledAtN2 = QStringLiteral("didSuggestImmersionAtN2");
// Becomes true when the policy turns the mode on, turns it off from within, or applies an accepted
// import.
const QString userSelected = QStringLiteral("interfaceLanguageUserSelected");

// Every key of the store with its value.
QVariantMap contents(const SettingsStore& store)
{
    // A full snapshot, so comparing two of them reveals extra and missing keys as well as changed
    // values.
    QVariantMap all;
    for (const QString& key : store.keys())
        all.insert(key, store.value(key));
    return all;
}

// Adds to what the store already holds; keys not named in the map keep their values.
void fill(SettingsStore& store, const QVariantMap& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        store.set(it.key(), it.value());
}

// The two flags are both bool, so swapping them would still compile: enabled comes first, then
// whether the offer was handled. Omitted texts become std::nullopt.
ImmersionModeConfiguration config(bool enabled, bool hasHandled, Texts previousLanguage = {}, Texts previousFurigana = {})
{
    return {enabled, hasHandled, std::move(previousLanguage), std::move(previousFurigana)};
}

} // namespace

// Lets the test tables hold whole configurations as column values.
Q_DECLARE_METATYPE(ImmersionModeConfiguration)

class ImmersionModeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each plain test, so no row sees
    // what another one stored.
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        QVERIFY(directory->isValid());
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        preferred = {QStringLiteral("en-US")};
        // The lambda reads the member at call time, so a test may change preferred later without
        // installing the source again.
        setPreferredLanguagesSource([this] { return preferred; });
    }

    void cleanup()
    {
        // The source captures this object, so it is removed before the fixture goes away. The
        // store is then released before the directory that holds its file.
        setPreferredLanguagesSource({});
        store.reset();
        directory.reset();
    }

    void tellsWhetherThePairIsTheMode_data()
    {
        QTest::addColumn<QString>("languageText");
        QTest::addColumn<QString>("furiganaText");
        QTest::addColumn<QStringList>("preferredLanguages");
        QTest::addColumn<bool>("expected");
        const QStringList japanese{QStringLiteral("ja-JP")};
        const QStringList english{QStringLiteral("en-US")};
        const QStringList russian{QStringLiteral("ru-RU")};
        // An explicit "ja" needs no help from the system, hence the English system language here.
        QTest::newRow("ja, hidden") << "ja"
                                    << "hidden" << english << true;
        QTest::newRow("ja, above") << "ja"
                                   << "above" << japanese << false;
        QTest::newRow("ja, inline") << "ja"
                                    << "inline" << japanese << false;
        // The furigana text is matched with exact case, so "Hidden" is not the mode.
        QTest::newRow("ja, Hidden") << "ja"
                                    << "Hidden" << japanese << false;
        // "system" takes its language from the preferred list: ja-JP turns the mode on, en-US does
        // not.
        QTest::newRow("system, hidden, Japanese system") << "system"
                                                         << "hidden" << japanese << true;
        QTest::newRow("system, hidden, English system") << "system"
                                                        << "hidden" << english << false;
        // An unknown language text is treated like "system", so the outcome depends on the
        // preferred list.
        QTest::newRow("unknown, hidden, Japanese system") << "fr"
                                                          << "hidden" << japanese << true;
        QTest::newRow("unknown, hidden, Russian system") << "fr"
                                                         << "hidden" << russian << false;
        // "JA" is not recognised as "ja" and falls back to the system language. That is why this
        // row is true and the next, with an English system, is false.
        QTest::newRow("JA, hidden, Japanese system") << "JA"
                                                     << "hidden" << japanese << true;
        QTest::newRow("JA, hidden, English system") << "JA"
                                                    << "hidden" << english << false;
        // An explicit other language wins over a Japanese system.
        QTest::newRow("en, hidden, Japanese system") << "en"
                                                     << "hidden" << japanese << false;
        QTest::newRow("ru, hidden, Japanese system") << "ru"
                                                     << "hidden" << japanese << false;
    }

    void tellsWhetherThePairIsTheMode()
    {
        QFETCH(QString, languageText);
        QFETCH(QString, furiganaText);
        QFETCH(QStringList, preferredLanguages);
        QFETCH(bool, expected);
        // Has to be set before the call below, which reads it through the installed source.
        preferred = preferredLanguages;
        QCOMPARE(ImmersionModePolicy::isEnabled(languageText, furiganaText), expected);
    }

    void offersTheModeAtN2AndN1_data()
    {
        QTest::addColumn<Texts>("targetLevel");
        QTest::addColumn<bool>("expected");
        QTest::newRow("N2") << Texts(QStringLiteral("N2")) << true;
        QTest::newRow("N1") << Texts(QStringLiteral("N1")) << true;
        // Case and surrounding blanks do not matter, and the ideographic space U+3000 counts as a
        // blank too.
        QTest::newRow("n2") << Texts(QStringLiteral("n2")) << true;
        QTest::newRow("blanks and line breaks") << Texts(QStringLiteral(" \tn1\n")) << true;
        QTest::newRow("ideographic space") << Texts(QStringLiteral("\u3000N2\u3000")) << true;
        QTest::newRow("N3") << Texts(QStringLiteral("N3")) << false;
        QTest::newRow("N5") << Texts(QStringLiteral("N5")) << false;
        // Only the ends are trimmed, so an inner blank still spoils the match. Full-width
        // characters are not converted to their ASCII forms either.
        QTest::newRow("blank inside") << Texts(QStringLiteral("N 2")) << false;
        QTest::newRow("full-width") << Texts(QStringLiteral("Ｎ２")) << false;
        QTest::newRow("empty") << Texts(QString()) << false;
        QTest::newRow("absent") << Texts() << false;
    }

    void offersTheModeAtN2AndN1()
    {
        QFETCH(Texts, targetLevel);
        QFETCH(bool, expected);
        QCOMPARE(ImmersionModePolicy::isEligible(targetLevel), expected);
    }

    void readsWhetherTheOfferWasHandled_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing") << QVariantMap{} << false;
        QTest::newRow("only the older flag, true") << QVariantMap{{handledAtN2, true}} << true;
        QTest::newRow("only the older flag, false") << QVariantMap{{handledAtN2, false}} << false;
        // A stored false is an answer in its own right and hides the older flag.
        QTest::newRow("false beats the older flag") << QVariantMap{{handled, false}, {handledAtN2, true}} << false;
        QTest::newRow("true") << QVariantMap{{handled, true}} << true;
        // The number does not read as true, yet its presence is enough to keep the older flag from
        // being consulted.
        QTest::newRow("a number is no flag") << QVariantMap{{handled, qint64(1)}, {handledAtN2, true}} << false;
    }

    void readsWhetherTheOfferWasHandled()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, expected);
        fill(*store, stored);
        QCOMPARE(ImmersionModePolicy::hasHandledSuggestion(*store), expected);
        // The configuration must report the same answer as the direct query, including the
        // fallback to the older key.
        QCOMPARE(ImmersionModePolicy::configuration(*store).hasHandledSuggestion, expected);
    }

    void turnsOnAndOffRestoringTheSettings_data()
    {
        QTest::addColumn<Texts>("startLanguage");
        QTest::addColumn<Texts>("startFurigana");
        QTest::addColumn<QString>("restoredLanguage");
        QTest::addColumn<QString>("restoredFurigana");
        QTest::newRow("en, inline") << Texts("en") << Texts("inline") << "en"
                                    << "inline";
        // With nothing stored, the defaults "system" and "above" are saved as texts. Turning off
        // then writes them out instead of removing the keys.
        QTest::newRow("nothing stored") << Texts() << Texts() << "system"
                                        << "above";
        // The language is already Japanese, but visible furigana keeps the mode off, so turning on
        // still saves this pair.
        QTest::newRow("ja, above") << Texts("ja") << Texts("above") << "ja"
                                   << "above";
        // Unknown texts are saved and restored unchanged: "fr" comes back as "fr", not as the
        // "system" it is treated like.
        QTest::newRow("unknown texts") << Texts("fr") << Texts("ruby") << "fr"
                                       << "ruby";
    }

    void turnsOnAndOffRestoringTheSettings()
    {
        QFETCH(Texts, startLanguage);
        QFETCH(Texts, startFurigana);
        QFETCH(QString, restoredLanguage);
        QFETCH(QString, restoredFurigana);
        // An absent start value leaves its key out of the store, which is what the "nothing
        // stored" row depends on.
        if (startLanguage)
            store->set(language, *startLanguage);
        if (startFurigana)
            store->set(furigana, *startFurigana);

        // For the row "en, inline" this saves en and inline, then stores ja and hidden. Saving has
        // to use the old values, or there would be nothing to go back to.
        ImmersionModePolicy::setEnabled(true, *store);
        QCOMPARE(store->text(language), Texts("ja"));
        QCOMPARE(store->text(furigana), Texts("hidden"));
        QCOMPARE(store->text(savedLanguage), Texts(restoredLanguage));
        QCOMPARE(store->text(savedFurigana), Texts(restoredFurigana));
        QCOMPARE(store->flag(handled), std::optional<bool>(true));
        QCOMPARE(store->flag(userSelected), std::optional<bool>(true));
        QVERIFY(ImmersionModePolicy::configuration(*store).enabled);

        // A second enable writes nothing at all, so the saved values stay.
        store->remove(userSelected);
        // Created after the removal above, so that change is not counted. The missing key is a
        // second probe: if the policy wrote it again, it would reappear.
        QSignalSpy changes(store.get(), &SettingsStore::changed);
        ImmersionModePolicy::setEnabled(true, *store);
        // Saving again at this point would replace en and inline with ja and hidden, and turning
        // off could no longer leave the mode.
        QCOMPARE(changes.count(), 0);
        QVERIFY(!store->contains(userSelected));

        // Still restores the start values, which shows that the repeated enable did not disturb
        // the saved pair.
        ImmersionModePolicy::setEnabled(false, *store);
        QCOMPARE(store->text(language), Texts(restoredLanguage));
        QCOMPARE(store->text(furigana), Texts(restoredFurigana));
        QCOMPARE(store->flag(userSelected), std::optional<bool>(true));
        QVERIFY(!ImmersionModePolicy::configuration(*store).enabled);
        // The saved values stay in the store.
        QCOMPARE(store->text(savedLanguage), Texts(restoredLanguage));
        QCOMPARE(store->text(savedFurigana), Texts(restoredFurigana));
    }

    void turningOffOutsideTheModeOnlyMarksTheOffer()
    {
        // The current language is en and the saved one ru, so an unwanted restore would show up as
        // a changed language.
        fill(*store,
             {{language, QStringLiteral("en")}, {furigana, QStringLiteral("inline")}, {savedLanguage, QStringLiteral("ru")}});
        QVariantMap expected = contents(*store);
        // The one expected difference. In particular, interfaceLanguageUserSelected must not
        // appear, because no language was chosen here.
        expected.insert(handled, true);
        ImmersionModePolicy::setEnabled(false, *store);
        QCOMPARE(contents(*store), expected);
    }

    // Entered by other means (the system's language is Japanese, furigana
    // hidden by hand): turning off without saved values falls back.
    void turningOffWithoutSavedValuesFallsBack()
    {
        preferred = {QStringLiteral("ja")};
        // The language key is left unset, so the mode comes from the Japanese system language
        // together with this value.
        store->set(furigana, QStringLiteral("hidden"));
        QVERIFY(ImmersionModePolicy::configuration(*store).enabled);
        ImmersionModePolicy::setEnabled(false, *store);
        // The system language is still Japanese, so "system" alone would not leave the mode;
        // showing furigana above the text does.
        QCOMPARE(store->text(language), Texts("system"));
        QCOMPARE(store->text(furigana), Texts("above"));
        // Falling back must not invent a saved value.
        QVERIFY(!store->contains(savedLanguage));
        QCOMPARE(store->flag(userSelected), std::optional<bool>(true));
    }

    void describesTheStoresState()
    {
        // The number under the saved furigana key is not a text and reads as absent. The handled
        // state comes from the older flag alone.
        fill(*store,
             {{language, QStringLiteral("ja")},
              {furigana, QStringLiteral("hidden")},
              {savedLanguage, QStringLiteral("en")},
              {savedFurigana, qint64(3)},
              {handledAtN2, true}});
        QCOMPARE(ImmersionModePolicy::configuration(*store), config(true, true, QStringLiteral("en"), std::nullopt));
        // Without a usable furigana text the pair is no longer the mode. Only enabled changes; the
        // saved language and the handled state are still reported.
        store->set(furigana, QVariant());
        QCOMPARE(ImmersionModePolicy::configuration(*store), config(false, true, QStringLiteral("en"), std::nullopt));
    }

    void codesTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Where this is false, the expected configuration is a mere filler: the test returns
        // before comparing it.
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<ImmersionModeConfiguration>("expected");
        QTest::newRow("all four") << QByteArray(
            R"({"enabled":true,"hasHandledSuggestion":false,"previousInterfaceLanguage":"en","previousFuriganaDisplayMode":"inline"})")
                                  << true << config(true, false, QStringLiteral("en"), QStringLiteral("inline"));
        // A null text and a missing one both decode to absent, and the unknown key "x" is ignored.
        QTest::newRow("texts absent or null, other keys")
            << QByteArray(R"({"enabled":false,"hasHandledSuggestion":true,"previousInterfaceLanguage":null,"x":1})") << true
            << config(false, true);
        // The two flags have no default: missing, null or numeric values all fail the decoding.
        QTest::newRow("a flag missing") << QByteArray(R"({"enabled":true})") << false << config(false, false);
        QTest::newRow("a flag null") << QByteArray(R"({"enabled":null,"hasHandledSuggestion":true})") << false
                                     << config(false, false);
        QTest::newRow("a number for a flag")
            << QByteArray(R"({"enabled":1,"hasHandledSuggestion":true})") << false << config(false, false);
        // An optional text may be absent but not of the wrong type. This is stricter than reading
        // the store, where a number counts as absent.
        QTest::newRow("a number for a text")
            << QByteArray(R"({"enabled":true,"hasHandledSuggestion":true,"previousInterfaceLanguage":5})") << false
            << config(false, false);
    }

    void codesTheConfiguration()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(ImmersionModeConfiguration, expected);
        if (!decodes) {
            // Only DecodeError passes; another exception type, or none, fails the row.
            QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<ImmersionModeConfiguration>(json));
            return;
        }
        const auto decoded = json::decode<ImmersionModeConfiguration>(json);
        QCOMPARE(decoded, expected);
        // Both flags are always written, absent texts never.
        const JSONValue written = json::decode<JSONValue>(json::encode(decoded));
        QVERIFY(written.member(QStringLiteral("enabled")));
        QVERIFY(written.member(QStringLiteral("hasHandledSuggestion")));
        // Two flags plus one member for each text present: 4 for the first row, 2 for the second.
        // An unknown key carried over from the input would raise the count.
        QCOMPARE(written.object()->size(),
                 2 + int(bool(expected.previousInterfaceLanguage)) + int(bool(expected.previousFuriganaDisplayMode)));
        QCOMPARE(json::decode<ImmersionModeConfiguration>(json::encode(decoded)), decoded);
    }

    void appliesAnImportedState_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<ImmersionModeConfiguration>("imported");
        QTest::addColumn<QVariantMap>("after");
        const QVariantMap inMode{{language, QStringLiteral("ja")}, {furigana, QStringLiteral("hidden")}};
        const QVariantMap english{{language, QStringLiteral("en")}, {furigana, QStringLiteral("inline")}};
        // Takes its first map by value, so the shared base maps stay unchanged between rows.
        // Values in the second map win over equal keys.
        auto with = [](QVariantMap map, const QVariantMap& more) {
            for (auto it = more.constBegin(); it != more.constEnd(); ++it)
                map.insert(it.key(), it.value());
            return map;
        };

        // One unknown text rejects the import as a whole. The language "en" is valid and the
        // import says handled, yet the stored false stays.
        QTest::newRow("unknown furigana mode: nothing written")
            << with(inMode, {{handled, false}}) << config(true, true, QStringLiteral("en"), QStringLiteral("ruby"))
            << with(inMode, {{handled, false}});
        QTest::newRow("unknown language: nothing written")
            << english << config(false, true, QStringLiteral("fr"), std::nullopt) << english;
        // Imported texts must match exactly, unlike a stored unknown language, which is tolerated
        // and read as "system".
        QTest::newRow("raw values only, exact case: nothing written")
            << english << config(false, true, QStringLiteral("EN"), std::nullopt) << english;
        // The import replaces the saved values even when it has none, so the old en and inline are
        // removed before they could be restored. Leaving the mode then falls back to system and
        // above. The stored handled flag survives the imported false.
        QTest::newRow("disabled, no saved values, store in the mode, handled kept")
            << with(inMode, {{savedLanguage, QStringLiteral("en")}, {savedFurigana, QStringLiteral("inline")}, {handled, true}})
            << config(false, false)
            << QVariantMap{{language, QStringLiteral("system")},
                           {furigana, QStringLiteral("above")},
                           {handled, true},
                           {userSelected, true}};
        // The imported values are saved and also put into effect, because the store was in the
        // mode. The handled flag is written even when it is false.
        QTest::newRow("disabled with saved values, store in the mode")
            << with(inMode, {{userSelected, false}}) << config(false, false, QStringLiteral("ru"), QStringLiteral("above"))
            << QVariantMap{{language, QStringLiteral("ru")},
                           {furigana, QStringLiteral("above")},
                           {savedLanguage, QStringLiteral("ru")},
                           {savedFurigana, QStringLiteral("above")},
                           {handled, false},
                           {userSelected, true}};
        // The imported pair describes the mode itself, but outside the mode it is only saved.
        // Applying it would switch the mode on through a disabled import.
        QTest::newRow("disabled, store outside the mode: language and furigana untouched")
            << english << config(false, true, QStringLiteral("ja"), QStringLiteral("hidden"))
            << with(english,
                    {{savedLanguage, QStringLiteral("ja")},
                     {savedFurigana, QStringLiteral("hidden")},
                     {handled, true},
                     {userSelected, true}});
        // The result of the fallback is written under the newer key, while the older key stays as
        // it was.
        QTest::newRow("disabled, the older flag counts as handled")
            << with(english, {{handledAtN2, true}}) << config(false, false)
            << with(english, {{handledAtN2, true}, {handled, true}, {userSelected, true}});
        // The newer flag decides before the import is merged in: stored false and imported false
        // stay false, despite the older true.
        QTest::newRow("disabled, an explicit false outweighs the older flag")
            << with(english, {{handled, false}, {handledAtN2, true}}) << config(false, false)
            << with(english, {{handled, false}, {handledAtN2, true}, {userSelected, true}});
        // Enabling counts as handling the offer, so the flag becomes true although both the store
        // and the import say false.
        QTest::newRow("enabled: the mode, handled")
            << with(english, {{handled, false}}) << config(true, false, QStringLiteral("en"), QStringLiteral("inline"))
            << with(inMode,
                    {{savedLanguage, QStringLiteral("en")},
                     {savedFurigana, QStringLiteral("inline")},
                     {handled, true},
                     {userSelected, true}});
        // The stale "ru" is removed and the current en and inline are not saved in its place. A
        // later turning off would therefore use the defaults.
        QTest::newRow("enabled without saved values removes them")
            << with(english, {{savedLanguage, QStringLiteral("ru")}}) << config(true, true)
            << with(inMode, {{handled, true}, {userSelected, true}});
    }

    void appliesAnImportedState()
    {
        QFETCH(QVariantMap, before);
        QFETCH(ImmersionModeConfiguration, imported);
        QFETCH(QVariantMap, after);
        fill(*store, before);
        ImmersionModePolicy::apply(imported, *store);
        // Comparing whole contents also proves the removals, and that the rejected rows wrote
        // nothing.
        QCOMPARE(contents(*store), after);
    }

    // Whatever is imported, a handled offer stays handled.
    void applyNeverClearsAHandledFlag_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::newRow("the flag") << QVariantMap{{handled, true}};
        QTest::newRow("the older flag") << QVariantMap{{handledAtN2, true}};
        // In this row a disabled import also has to leave the mode, a path the first two rows do
        // not take.
        QTest::newRow("in the mode") << QVariantMap{
            {handled, true}, {language, QStringLiteral("ja")}, {furigana, QStringLiteral("hidden")}};
    }

    void applyNeverClearsAHandledFlag()
    {
        QFETCH(QVariantMap, before);
        // Covers disabled imports with and without saved values, an enabled one, and one that
        // already says handled.
        const QList<ImmersionModeConfiguration> imports{config(false, false),
                                                        config(false, false, QStringLiteral("system"), QStringLiteral("inline")),
                                                        config(true, false), config(false, true)};
        for (const ImmersionModeConfiguration& imported : imports) {
            // The imports share one store, since init runs per row and not per loop step. Emptying
            // it keeps one import's result from helping the next.
            for (const QString& key : store->keys())
                store->remove(key);
            fill(*store, before);
            ImmersionModePolicy::apply(imported, *store);
            QVERIFY(ImmersionModePolicy::hasHandledSuggestion(*store));
            // Checked in addition to the query above, which could pass on the older flag alone;
            // the newer key itself must hold true.
            QCOMPARE(store->flag(handled), std::optional<bool>(true));
        }
    }

private:
    // Held by pointer so that init can create a new directory for each row.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
    // Read by the language source on each request; init resets it to en-US.
    QStringList preferred;
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ImmersionModeTest)
#include "tst_immersion_mode.moc"
