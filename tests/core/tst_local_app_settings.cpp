// The stored settings keys: their defaults while absent, typed reads, and the
// sign-out reset that removes exactly the preference keys.

#include "base/SettingsStore.h"
#include "core/LocalAppSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

// Checks the typed readers and the sign-out reset of LocalAppSettings on top of a real
// SettingsStore. A reader looks at the stored value, falls back to an older key where there is
// one, then to the default, and writes nothing on the way. The reset removes the preference keys
// in their listed order and afterwards writes two values back. Each test gets a new store on the
// same path after the file there has been deleted.
class LocalAppSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Must come before the store is opened: a store takes in what its file already holds, so
        // the last test's values would leak into this one.
        QFile::remove(m_dir.filePath(QStringLiteral("settings.json")));
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
    }

    void listsThePreferenceKeysInTheirFixedOrder()
    {
        // The order is part of the contract: the reset test below expects its change signals in
        // this same sequence.
        const QStringList expected{
            "themeMode",
            "accentMode",
            "customAccentHex",
            "interfaceLanguage",
            "interfaceLanguageUserSelected",
            "furiganaDisplayMode",
            "autoOCR",
            "globalShortcutKeyCode",
            "globalShortcutModifiers",
            "videoSubtitleFontSize",
            "videoSubtitleColorHex",
            "videoAutoplay",
            "pauseVideoOnSubtitleHover",
            "pauseVideoAtSubtitleEnd",
            "skipVideoSilence",
            "wordAudioVolume",
            "wordVideoVolume",
            "videoPlaybackVolume",
            "searchFrequencyFilter",
            "showOnlyFrequentSearchResults",
            "deckCardsLevelFilter",
            "deckCardsScriptFilter",
            "deckCardsFrequencyFilter",
            "reviewLevelFilter",
            "reviewNewDeckID",
            "didSuggestImmersionMode",
            "didSuggestImmersionAtN2",
            "immersionPreviousInterfaceLanguage",
            "immersionPreviousFuriganaDisplayMode",
        };
        QCOMPARE(LocalAppSettings::preferenceKeys(), expected);
        // The 29 keys listed above plus the two covers make 31, so a key added to one list alone
        // is noticed here.
        QCOMPARE(LocalAppSettings::keys().size(), 31); // and the two deck-cover keys kept at sign-out
        QVERIFY(!LocalAppSettings::key(QStringLiteral("deckCoverFileNames"))->removedAtSignOut);
        QVERIFY(!LocalAppSettings::key(QStringLiteral("deckCoverBookmarks"))->removedAtSignOut);
    }

    void readsTheDefaultsOfAnEmptyStoreWithoutWritingThem()
    {
        // Reading through a const reference has the compiler confirm that the readers need no
        // write access; the last check confirms that the store stayed empty.
        const SettingsStore& store = *m_store;
        QCOMPARE(LocalAppSettings::text(store, "themeMode"), QStringLiteral("system"));
        QCOMPARE(LocalAppSettings::text(store, "accentMode"), QStringLiteral("brand"));
        QCOMPARE(LocalAppSettings::text(store, "customAccentHex"), QStringLiteral("#D94322"));
        QCOMPARE(LocalAppSettings::text(store, "interfaceLanguage"), QStringLiteral("system"));
        QCOMPARE(LocalAppSettings::text(store, "furiganaDisplayMode"), QStringLiteral("above"));
        QCOMPARE(LocalAppSettings::text(store, "videoSubtitleColorHex"), QStringLiteral("#FFFFFF"));
        QCOMPARE(LocalAppSettings::text(store, "searchFrequencyFilter"), QStringLiteral("frequentFirst"));
        QCOMPARE(LocalAppSettings::text(store, "deckCardsLevelFilter"), QStringLiteral("all"));
        QCOMPARE(LocalAppSettings::text(store, "reviewLevelFilter"), QStringLiteral("all"));
        // The default here is an empty text, which differs from having no default, as the
        // immersionPreviousInterfaceLanguage key below does.
        QCOMPARE(LocalAppSettings::text(store, "reviewNewDeckID"), QString());
        QCOMPARE(LocalAppSettings::flag(store, "autoOCR"), false);
        QCOMPARE(LocalAppSettings::flag(store, "pauseVideoOnSubtitleHover"), true);
        QCOMPARE(LocalAppSettings::flag(store, "didSuggestImmersionMode"), false);
        QCOMPARE(LocalAppSettings::real(store, "videoSubtitleFontSize"), 28.0);
        QCOMPARE(LocalAppSettings::unsigned32(store, "globalShortcutKeyCode"), 45u);
        // 2304 is 0x900, the bits 0x800 and 0x100. With key code 45 it forms the default hot key.
        QCOMPARE(LocalAppSettings::unsigned32(store, "globalShortcutModifiers"), 2304u);
        QVERIFY(!LocalAppSettings::key(QStringLiteral("immersionPreviousInterfaceLanguage"))->defaultValue.isValid());
        QVERIFY(m_store->keys().isEmpty());
    }

    void legacyKeysSeedTheirSuccessorsOnlyWhileTheseAreAbsent()
    {
        // Both older flags are set and their successors are absent, so the answers differ from the
        // plain defaults "frequentFirst" and false.
        m_store->set("showOnlyFrequentSearchResults", true);
        m_store->set("didSuggestImmersionAtN2", true);
        QCOMPARE(LocalAppSettings::text(*m_store, "searchFrequencyFilter"), QStringLiteral("onlyFrequent"));
        QCOMPARE(LocalAppSettings::flag(*m_store, "didSuggestImmersionMode"), true);

        m_store->set("searchFrequencyFilter", QStringLiteral("all"));
        // A stored false counts as present. A reader that looked for a true value instead of an
        // existing one would fall through to the older flag and answer true.
        m_store->set("didSuggestImmersionMode", false);
        QCOMPARE(LocalAppSettings::text(*m_store, "searchFrequencyFilter"), QStringLiteral("all"));
        QCOMPARE(LocalAppSettings::flag(*m_store, "didSuggestImmersionMode"), false);
    }

    void readsTheHotKeyOnlyFromAnUnsigned32BitInteger_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<uint>("keyCode");
        QTest::newRow("zero") << QVariant(qint64(0)) << 0u;
        QTest::newRow("twelve") << QVariant(qint64(12)) << 12u;
        // The top of the range, 2^32 - 1. In the rows below, 45 is the default and means that the
        // stored value was refused.
        QTest::newRow("largest") << QVariant(qint64(4294967295)) << 4294967295u;
        // A plain cast would turn -1 into 4294967295 and, in the next row, 4294967296 into 0, so
        // the range has to be checked before narrowing.
        QTest::newRow("negative") << QVariant(qint64(-1)) << 45u;
        QTest::newRow("too large") << QVariant(qint64(4294967296)) << 45u;
        QTest::newRow("text of digits") << QVariant(QStringLiteral("12")) << 45u;
        // Refused although it is whole: the stored type decides, not whether the value could be
        // converted. QVariant would also turn the text "12" into 12 and true into 1.
        QTest::newRow("double") << QVariant(12.0) << 45u;
        QTest::newRow("flag") << QVariant(true) << 45u;
    }

    void readsTheHotKeyOnlyFromAnUnsigned32BitInteger()
    {
        QFETCH(QVariant, stored);
        QFETCH(uint, keyCode);
        m_store->set("globalShortcutKeyCode", stored);
        m_store->set("globalShortcutModifiers", stored);
        QCOMPARE(LocalAppSettings::unsigned32(*m_store, "globalShortcutKeyCode"), keyCode);
        // One column serves both keys: 45 marks a refused value, and the modifiers then fall back
        // to their own default. This works as long as no row stores a valid 45.
        QCOMPARE(LocalAppSettings::unsigned32(*m_store, "globalShortcutModifiers"), keyCode == 45u ? 2304u : keyCode);
    }

    void readsAValueOfAnotherTypeAsTheDefault()
    {
        m_store->set("themeMode", qint64(1));
        m_store->set("autoOCR", qint64(1));
        m_store->set("videoSubtitleFontSize", QStringLiteral("40"));
        QCOMPARE(LocalAppSettings::text(*m_store, "themeMode"), QStringLiteral("system"));
        QCOMPARE(LocalAppSettings::flag(*m_store, "autoOCR"), false);
        QCOMPARE(LocalAppSettings::real(*m_store, "videoSubtitleFontSize"), 28.0);
        // A real setting does accept a stored integer; the text "40" just above was refused.
        m_store->set("videoSubtitleFontSize", qint64(40));
        QCOMPARE(LocalAppSettings::real(*m_store, "videoSubtitleFontSize"), 40.0);
    }

    void resetRemovesExactlyThePreferenceKeysInOrderAndWritesItsTwoValues()
    {
        // Every key has to exist beforehand, since removing an absent one gives no signal and
        // would leave a gap in the recorded order. Text is stored even under numeric keys, as
        // removal does not look at the type.
        for (const QString& key : LocalAppSettings::preferenceKeys())
            m_store->set(key, QStringLiteral("stored"));
        m_store->set("didSuggestImmersionMode", false); // removed, then written again: two changes
        // The older flag is on, yet the filter must end as "frequentFirst": the reset does not
        // carry the old choice over.
        m_store->set("showOnlyFrequentSearchResults", true);
        const QVariantMap covers{{QStringLiteral("deck-1"), QStringLiteral("cover.png")}};
        m_store->set("deckCoverFileNames", covers);
        m_store->set("deckCoverBookmarks", covers);
        m_store->set("someOtherKey", QStringLiteral("kept"));

        // Attached after the setup, so it records the reset's own changes and none of the writes
        // above.
        QSignalSpy changes(m_store.get(), &SettingsStore::changed);
        LocalAppSettings::reset(*m_store);

        QStringList expectedOrder = LocalAppSettings::preferenceKeys();
        // The two rewritten keys appear twice, first among the 29 removals and again at the end,
        // which makes 31 signals.
        expectedOrder << "didSuggestImmersionMode"
                      << "searchFrequencyFilter";
        QStringList order;
        for (const auto& change : changes)
            order << change.at(0).toString();
        QCOMPARE(order, expectedOrder);

        QStringList remaining = m_store->keys();
        // Sorted so that the check depends on which keys are left and not on the order the store
        // lists them in.
        remaining.sort();
        QCOMPARE(remaining,
                 (QStringList{"deckCoverBookmarks", "deckCoverFileNames", "didSuggestImmersionMode", "searchFrequencyFilter",
                              "someOtherKey"}));
        QCOMPARE(m_store->flag("didSuggestImmersionMode"), std::optional<bool>(false));
        // Asks the store directly. LocalAppSettings::text() would answer "frequentFirst" for a
        // missing key too and so could not prove the write.
        QCOMPARE(m_store->text("searchFrequencyFilter"), std::optional<QString>(QStringLiteral("frequentFirst")));
        QCOMPARE(m_store->map("deckCoverFileNames"), std::optional<QVariantMap>(covers));
        QCOMPARE(m_store->text("someOtherKey"), std::optional<QString>(QStringLiteral("kept")));

        // Written to the file: a store opened afresh sees the same.
        SettingsStore reopened(m_store->filePath());
        // The first store is still open, so the reset's changes must already be in the file and
        // not wait for its destruction.
        QCOMPARE(reopened.keys(), m_store->keys());
    }

    void resetOfAnEmptyStoreWritesOnlyItsTwoValues()
    {
        QSignalSpy changes(m_store.get(), &SettingsStore::changed);
        LocalAppSettings::reset(*m_store);
        // Removing 29 absent keys is silent; only the two writes are signalled.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(m_store->keys(), (QStringList{"didSuggestImmersionMode", "searchFrequencyFilter"}));
    }
};

QTEST_GUILESS_MAIN(LocalAppSettingsTest)
#include "tst_local_app_settings.moc"
