// The process of the login window, built as main() builds it, has loaded
// none of the engines: playback, video decoding, text recognition, the
// tokenizer, HEIF pictures, ZIP archives, the accessibility bus and the web
// views open their modules only when a feature first uses them. Nor has it
// loaded Qt's image-format plugins, which the first picture of a format
// that Qt does not read itself loads.

#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "mining/MiningPlatform.h"
#include "model/KorvanelLocalization.h"
#include "shell/ContentView.h"
#include "shell/KorvanelMainWindow.h"
#include "support/MappedLibraries.h"
#include "ui/KorvanelApplicationStyle.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;

class LoginLibrariesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("clear"), QStringLiteral("service"), QStringLiteral("local.korvanel.mac"),
                    QStringLiteral("account"), QStringLiteral("api-token")});
        QVERIFY(tool.waitForFinished(30000));
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        KorvanelLocalization::setSettingsStore(m_settings.get());
        KorvanelApplicationStyle::install();
        m_model = std::make_unique<KorvanelModel>(*m_settings, Clock::system(), m_tokenStore, MiningPlatform::services());
        m_window = std::make_unique<KorvanelMainWindow>(*m_model, *m_settings);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_window->contentView()->loginView());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_model.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    void noEngineIsLoaded_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("libmpv") << QStringLiteral("libmpv.so");
        QTest::newRow("FFmpeg") << QStringLiteral("libavformat.so");
        QTest::newRow("Tesseract") << QStringLiteral("libtesseract.so");
        QTest::newRow("MeCab") << QStringLiteral("libmecab.so");
        QTest::newRow("libheif") << QStringLiteral("libheif.so");
        QTest::newRow("libzip") << QStringLiteral("libzip.so");
        QTest::newRow("libatspi") << QStringLiteral("libatspi.so");
        QTest::newRow("WebEngine") << QStringLiteral("libQt6WebEngineCore.so");
        QTest::newRow("the web views") << QStringLiteral("libkorvanel_web.so");
        QTest::newRow("image formats: GIF") << QStringLiteral("libqgif.so");
        QTest::newRow("image formats: JPEG") << QStringLiteral("libqjpeg.so");
        // Every engine's module but the token store's, which read the stored token.
        for (const char* engine : {"mpv", "av", "tesseract", "mecab", "heif", "zip", "atspi"})
            QTest::newRow(qPrintable(QStringLiteral("module %1").arg(QLatin1String(engine))))
                << QStringLiteral("libkorvanel_engine_%1.so").arg(QLatin1String(engine));
    }

    void noEngineIsLoaded()
    {
        QFETCH(QString, library);
        QVERIFY2(!test::isMapped(library), qPrintable(library));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    KeychainTokenStore m_tokenStore;
    std::unique_ptr<KorvanelModel> m_model;
    std::unique_ptr<KorvanelMainWindow> m_window;
};

QTEST_MAIN(LoginLibrariesTest)
#include "tst_login_libraries.moc"
