#include "AudioFixtures.h"

#include "lookup/AudioClip.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvanel;
using namespace korvanel::testing;

// The probe over real libavformat and the player over real libmpv with its
// null audio output.
class AudioClipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AudioClipPlayer::setAudioOutput(QStringLiteral("null")); }

    void acceptsPlainAudio_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("demuxer");
        QTest::newRow("wav") << wavTone(0.3) << QStringLiteral("wav");
        QTest::newRow("mp3") << mp3Silence(20) << QStringLiteral("mp3");
    }

    void acceptsPlainAudio()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, demuxer);
        const std::optional<AudioClip> clip = AudioClipProbe::probe(bytes);
        QVERIFY(clip);
        QCOMPARE(clip->demuxer, demuxer);
        QVERIFY(clip->duration > 0 && clip->duration < 1);
        QCOMPARE(clip->bytes, bytes);
    }

    void refusesHostileBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero bytes") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\0", 1);
        QTest::newRow("playlist of local and remote addresses") << QByteArray(
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:///etc/passwd\n#EXTINF:1,\nhttp://127.0.0.1:9/clip.mp3\n#EXT-X-ENDLIST\n");
        QTest::newRow("plain playlist") << QByteArray("file:///etc/passwd\nhttp://127.0.0.1:9/clip.mp3\n");
        QTest::newRow("concat script") << QByteArray(
            "ffconcat version 1.0\nfile '/etc/passwd'\nfile 'http://127.0.0.1:9/a.wav'\n");
        QTest::newRow("wav cut inside its header") << wavTone(0.3).left(30);
        QTest::newRow("mp3 cut inside its first frame") << mp3Silence(20).left(200);
        QTest::newRow("text") << QByteArray("<html><body>not audio</body></html>");
        QTest::newRow("too long") << wavTone(61, 1000);
        QTest::newRow("too large") << QByteArray(AudioClipProbe::maximumBytes + 1, 'x');
    }

    void refusesHostileBytes()
    {
        QFETCH(QByteArray, bytes);
        const int refusedBefore = AudioClipProbe::refusedOpens();
        QVERIFY(!AudioClipProbe::probe(bytes));
        // Nothing was even asked to open a nested file or address.
        QCOMPARE(AudioClipProbe::refusedOpens(), refusedBefore);
    }

    void playsToTheEndAtItsVolume()
    {
        AudioClipPlayer player;
        QSignalSpy finished(&player, &AudioClipPlayer::finished);
        const std::optional<AudioClip> clip = AudioClipProbe::probe(wavTone(0.2));
        QVERIFY(clip);
        QVERIFY(player.play(*clip, 0.4));
        QVERIFY(player.isPlaying());
        QCOMPARE(player.volume(), 0.4);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!player.isPlaying());
    }

    void aNewClipStopsTheOldOne()
    {
        AudioClipPlayer player;
        QSignalSpy finished(&player, &AudioClipPlayer::finished);
        QSignalSpy started(&player, &AudioClipPlayer::started);
        const std::optional<AudioClip> longClip = AudioClipProbe::probe(wavTone(30));
        const std::optional<AudioClip> mp3 = AudioClipProbe::probe(mp3Silence(10));
        QVERIFY(longClip && mp3);
        QVERIFY(player.play(*longClip, 1));
        QVERIFY(started.wait(20000));
        QVERIFY(player.play(*mp3, 1));
        QCOMPARE(player.currentDemuxer(), QStringLiteral("mp3"));
        // Only the second clip reports an end, long before the first would have.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        player.stop();
        QVERIFY(!player.isPlaying());
    }
};

QTEST_GUILESS_MAIN(AudioClipTest)
#include "tst_audio_clip.moc"
