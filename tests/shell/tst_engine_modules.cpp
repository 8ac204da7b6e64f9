// Each engine a first window does not need opens its module the first time a
// feature uses it, in a process that has not loaded it before, and the
// feature works through it.

#include "../video/VideoFixtures.h"
#include "base/engines/HeifEngine.h"
#include "base/engines/WebViews.h"
#include "library/LocalVideoProbe.h"
#include "library/ZipArchiveReader.h"
#include "lookup/JapaneseWordTokenizer.h"
#include "mining/TesseractTextRecognition.h"
#include "presentation/mpv/MpvSession.h"
#include "shell/SettingsArchive.h"
#include "support/MappedLibraries.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;

namespace {

// The first use of each engine, true when it worked.
bool tokenizes()
{
    return JapaneseWordTokenizer::shared().tokens(QStringLiteral("日本語を勉強する")).size() >= 3;
}

bool probesAVideo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    if (!test::makeClip(path, test::ClipShape{1}))
        return false;
    const LocalVideoProbe probe = LocalVideoProbe::probe(path);
    return probe.playable && probe.duration > 0.5 && LocalVideoProbe::frame(path, 0.5, 64).has_value();
}

bool startsAPlayer()
{
    MpvSession session(MpvSession::Options{QStringLiteral("null"), QStringLiteral("null"), {}});
    return session.isValid() && !session.text("mpv-version").isEmpty();
}

bool loadsRecognition()
{
    return TesseractTextRecognition::isLanguageAvailable(QStringLiteral("jpn"));
}

// A HEIF file's first twelve bytes.
bool recognisesHeif()
{
    static const unsigned char heic[] = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'};
    const HeifEngine* heif = heifEngine();
    return heif && heif->heif_check_filetype(heic, sizeof heic) != heif_filetype_no;
}

// A settings export written and read back as an archive.
bool writesAndReadsAnArchive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.zip"));
    try {
        SettingsArchive::write(path, QByteArrayLiteral("{}"), {});
        const ZipArchiveReader reader(path);
        for (qint64 index = 0; index < reader.entryCount(); ++index) {
            const ZipArchiveReader::Entry entry = reader.entry(quint64(index));
            if (entry.path == QStringLiteral("settings.json"))
                return reader.read(entry, 1024, [] {}) == QByteArrayLiteral("{}");
        }
    } catch (const std::exception&) {
    }
    return false;
}

// The views themselves need a display with OpenGL (the Xvfb tests of the
// screenshot and the scene player make them through this same table).
bool opensTheWebViews()
{
    const WebViews* web = webViews();
    return web && web->makeSceneImageView && web->showSceneImage && web->makeExampleView && web->exampleWidget && web->loadExample
        && web->runExampleScript && web->endExample;
}

// The first uses, in the order of the rows.
bool firstUse(int row)
{
    switch (row) {
    case 0: return tokenizes();
    case 1: return probesAVideo();
    case 2: return startsAPlayer();
    case 3: return loadsRecognition();
    case 4: return recognisesHeif();
    case 5: return writesAndReadsAnArchive();
    default: return opensTheWebViews();
    }
}

} // namespace

class EngineModulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstUseOpensTheEngine_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("use");
        // FFmpeg before libmpv, which loads FFmpeg too.
        QTest::newRow("tokenizer") << QStringLiteral("libkorvanel_engine_mecab.so") << QStringLiteral("libmecab.so") << 0;
        QTest::newRow("video probe") << QStringLiteral("libkorvanel_engine_av.so") << QStringLiteral("libavformat.so") << 1;
        QTest::newRow("player") << QStringLiteral("libkorvanel_engine_mpv.so") << QStringLiteral("libmpv.so") << 2;
        QTest::newRow("recognition") << QStringLiteral("libkorvanel_engine_tesseract.so") << QStringLiteral("libtesseract.so")
                                     << 3;
        QTest::newRow("HEIF pictures") << QStringLiteral("libkorvanel_engine_heif.so") << QStringLiteral("libheif.so") << 4;
        QTest::newRow("ZIP archives") << QStringLiteral("libkorvanel_engine_zip.so") << QStringLiteral("libzip.so") << 5;
        QTest::newRow("web views") << QStringLiteral("libkorvanel_web.so") << QStringLiteral("libQt6WebEngineCore.so") << 6;
    }

    void firstUseOpensTheEngine()
    {
        QFETCH(QString, module);
        QFETCH(QString, engine);
        QFETCH(int, use);
        QVERIFY2(!test::isMapped(module), qPrintable(module));
        QVERIFY2(!test::isMapped(engine), qPrintable(engine));
        QVERIFY(firstUse(use));
        QVERIFY2(test::isMapped(module), qPrintable(module));
        QVERIFY2(test::isMapped(engine), qPrintable(engine));
    }
};

QTEST_MAIN(EngineModulesTest)
#include "tst_engine_modules.moc"
