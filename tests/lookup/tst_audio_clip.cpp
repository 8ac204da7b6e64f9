/*
 * Feeds generated audio and hostile bytes to the probe, and passes accepted clips on to the
 * player. The memory test starts this same executable again with an environment variable that
 * names a clip file; the child answers with a single line on standard output, which the parent
 * reads by position, so the printed format and the parsing have to change together. The same bytes
 * then go to the worker program directly. The playback tests need a running event loop, since they
 * wait for the player's signals.
 */
#include "AudioFixtures.h"

#include "lookup/AudioClip.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// A field of /proc/self/status in KiB ("VmPeak", "VmHWM").
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    // Read in one go: files under /proc report a size of 0, so a loop that relies on atEnd() would
    // stop at once.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For "VmPeak:   123456 kB" the prefix is cut off, the blanks are trimmed and the first
        // word gives 123456.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    // The same -1 stands for a field that is absent and for a status file that cannot be opened.
    return -1;
}

constexpr qint64 boundKiB = 64 * 1024; // the probe's 64 MiB

} // namespace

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
        // 0.3 s at 8000 Hz is 2400 samples; the 20 MP3 frames of 1152 samples at 44.1 kHz last
        // about 0.52 s. Both fall inside the range of 0 to 1 s tested for the duration.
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
        // The explicit length keeps the NUL byte; without it the array would be empty and repeat
        // the row above.
        QTest::newRow("one byte") << QByteArray("\0", 1);
        QTest::newRow("playlist of local and remote addresses") << QByteArray(
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:///etc/passwd\n#EXTINF:1,\nhttp://127.0.0.1:9/clip.mp3\n#EXT-X-ENDLIST\n");
        QTest::newRow("plain playlist") << QByteArray("file:///etc/passwd\nhttp://127.0.0.1:9/clip.mp3\n");
        QTest::newRow("concat script") << QByteArray(
            "ffconcat version 1.0\nfile '/etc/passwd'\nfile 'http://127.0.0.1:9/a.wav'\n");
        // The tone's header takes 44 bytes, and byte 30 lies within the body of its format chunk.
        QTest::newRow("wav cut inside its header") << wavTone(0.3).left(30);
        QTest::newRow("mp3 cut inside its first frame") << mp3Silence(20).left(200);
        QTest::newRow("text") << QByteArray("<html><body>not audio</body></html>");
        // At 1000 Hz the 61 seconds take only 122044 bytes, less than the 30-second clip of 480044
        // bytes that aNewClipStopsTheOldOne expects to be accepted, so it is the length that is
        // refused here and not the size.
        QTest::newRow("too long") << wavTone(61, 1000);
        QTest::newRow("too large") << QByteArray(AudioClipProbe::maximumBytes + 1, 'x');
    }

    void refusesHostileBytes()
    {
        QFETCH(QByteArray, bytes);
        // The counter is static and shared by all rows, so only its change across this one probe
        // counts.
        const int refusedBefore = AudioClipProbe::refusedOpens();
        QVERIFY(!AudioClipProbe::probe(bytes));
        // Nothing was even asked to open a nested file or address.
        QCOMPARE(AudioClipProbe::refusedOpens(), refusedBefore);
    }

    // Containers whose declared sizes ask libavformat for about 2 GB are
    // refused, and probing them takes no more than the bound: neither the
    // process that asks (a child of this test, whose peak address space and
    // resident size are read before and after) nor the worker itself.
    void boundsTheMemoryOfHostileHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("wav with a 2 GB INFO item") << wavWithHugeInfoItem();
        QTest::newRow("m4a with a 2 GB chunk table") << m4aWithHugeChunkTable();
    }

    void boundsTheMemoryOfHostileHeaders()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(bytes.size() < 100, true);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes, so the child finds the whole clip in the file.
        file.close();

        QProcess child;
        // Starts from the parent's environment, because the one set on a process replaces the
        // inherited one as a whole.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVANEL_PROBE_CHILD_CLIP"), path);
        child.setProcessEnvironment(environment);
        // A slot name on the command line makes Qt Test run just that slot, besides initTestCase.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("probeInAChild")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray output = child.readAllStandardOutput();
        // Qt Test prints its own lines around the answer, so it is searched for. A child that
        // skipped its slot would also exit with 0, but without this line.
        const qsizetype at = output.indexOf("probe-child ");
        QVERIFY2(at >= 0, output.constData());
        // "probe-child refused 200000 201000 30000 30500" splits into six fields: the peak address
        // space grew by 201000 - 200000 = 1000 KiB and the peak resident size by 500 KiB.
        const QList<QByteArray> fields = output.mid(at).split('\n').value(0).split(' ');
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[1], QByteArray("refused"));
        const qint64 peakGrowth = fields[3].toLongLong() - fields[2].toLongLong();
        const qint64 residentGrowth = fields[5].toLongLong() - fields[4].toLongLong();
        QVERIFY2(peakGrowth < boundKiB, qPrintable(QString::number(peakGrowth)));
        QVERIFY2(residentGrowth < boundKiB, qPrintable(QString::number(residentGrowth)));

        // The worker, run on the same bytes, stays within its bound too.
        QProcess worker;
        worker.start(AudioClipProbe::workerProgram(), {});
        QVERIFY(worker.waitForStarted());
        worker.write(bytes);
        // Gives the worker an end of input after the last byte of the clip.
        worker.closeWriteChannel();
        QVERIFY(worker.waitForFinished(60000));
        QCOMPARE(worker.exitCode(), 0);
        const QList<QByteArray> reply = worker.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(reply.value(0), QByteArray("refused"));
        // value() yields an empty word where the reply is too short, so this check has to come
        // before the unguarded reply[2] and reply[3]. Both prefixes are 8 characters long, hence
        // mid(8).
        QVERIFY(reply.value(2).startsWith("baseKiB=") && reply.value(3).startsWith("peakKiB="));
        QVERIFY(reply[3].mid(8).toLongLong() - reply[2].mid(8).toLongLong() < boundKiB);
    }

    // Run by boundsTheMemoryOfHostileHeaders in a child process: probes the
    // clip it names and writes its verdict with the peak address space and
    // resident size (KiB) before and after.
    void probeInAChild()
    {
        const QString path = qEnvironmentVariable("KORVANEL_PROBE_CHILD_CLIP");
        if (path.isEmpty())
            QSKIP("only in the child process of boundsTheMemoryOfHostileHeaders");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Taken after the clip has been read, so loading the file does not count as growth.
        const qint64 peakBefore = statusKiB("VmPeak");
        const qint64 residentBefore = statusKiB("VmHWM");
        const bool accepted = AudioClipProbe::probe(bytes).has_value();
        std::printf("probe-child %s %lld %lld %lld %lld\n", accepted ? "accepted" : "refused", peakBefore, statusKiB("VmPeak"),
                    residentBefore, statusKiB("VmHWM"));
        std::fflush(stdout);
    }

    void playsToTheEndAtItsVolume()
    {
        AudioClipPlayer player;
        // Attached before play(), so that no signal can be missed.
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
        // The first clip must really be playing before it is replaced, or the test would not show
        // that a running clip is stopped.
        QVERIFY(started.wait(20000));
        QVERIFY(player.play(*mp3, 1));
        QCOMPARE(player.currentDemuxer(), QStringLiteral("mp3"));
        // Only the second clip reports an end, long before the first would have.
        QVERIFY(finished.wait(20000));
        // A count of 1 shows that the replaced clip sent no finished signal of its own.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        player.stop();
        QVERIFY(!player.isPlaying());
    }
};

// QCoreApplication is enough here: it gives the path of the executable and the event loop, and no
// window is opened.
QTEST_GUILESS_MAIN(AudioClipTest)
#include "tst_audio_clip.moc"
