// The stored-volume rule: absent or not finite is full volume, anything else
// clamped, a value that is no number silent.

#include "base/SettingsStore.h"
#include "core/AudioVolumeSettings.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace korvanel;

// Writes one value per row into a settings store in a temporary directory and checks which
// playback volume between 0 and 1 is read back for it.
class AudioVolumeSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheUsableVolume_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("volume");
        // This row goes through set() too, with an invalid QVariant, which has to read as absent.
        QTest::newRow("never written") << QVariant() << 1.0;
        QTest::newRow("0.35") << QVariant(0.35) << 0.35;
        QTest::newRow("0") << QVariant(0.0) << 0.0;
        QTest::newRow("1.7") << QVariant(1.7) << 1.0;
        QTest::newRow("-0.2") << QVariant(-0.2) << 0.0;
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << 1.0;
        // Checked for being finite before it is clamped: clamping first would turn minus infinity
        // into 0.
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity()) << 1.0;
        QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 1.0;
        QTest::newRow("integer 1") << QVariant(qint64(1)) << 1.0;
        QTest::newRow("integer 3") << QVariant(qint64(3)) << 1.0;
        QTest::newRow("non-numeric text") << QVariant(QStringLiteral("loud")) << 0.0;
        // Text is not parsed and a flag is not converted, although QVariant could turn them into
        // 0.5 and 1.
        QTest::newRow("text of a number") << QVariant(QStringLiteral("0.5")) << 0.0;
        QTest::newRow("flag") << QVariant(true) << 0.0;
    }

    void readsTheUsableVolume()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, volume);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
        store.set(QStringLiteral("wordAudioVolume"), stored);
        QCOMPARE(AudioVolumeSettings::volume(QStringLiteral("wordAudioVolume"), store), volume);
        // A second key that was not set stays at full volume, whatever the first one holds.
        QCOMPARE(AudioVolumeSettings::volume(QStringLiteral("videoPlaybackVolume"), store), 1.0);
    }
};

QTEST_GUILESS_MAIN(AudioVolumeSettingsTest)
#include "tst_audio_volume_settings.moc"
