// The video screen's picture on a real X server: libmpv draws through its
// OpenGL render API into the QOpenGLWidget (Mesa's software OpenGL under
// Xvfb). After an exact seek the frame buffer shows the frame sought, read
// from a clip whose grey level counts the frames; and the screen is
// photographed wide and narrow while a clip with subtitles plays.

#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"
#include "video/SubtitleParser.h"
#include "video/VideoLibraryModuleView.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"
#include "video/VideoPictureView.h"

#include "../VideoFixtures.h"
#include "presentation/xvfb/ResidentGLDriver.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "library/LocalMediaLibrary.h"
#include "shell/ModuleContainerView.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace korvanel;

namespace {

constexpr int wait = 60'000;

// The frame number a grey level of the shaded clip stands for: its grey
// source is full range, so the picture's grey is the level 16 + 2·n itself.
double frameOfGrey(int grey)
{
    return (grey - 16) / 2.0;
}

// Two picture views of one player side by side, the first holding the
// picture: the screen's and the full-screen window's, as they hand it over.
struct TwoPictures {
    explicit TwoPictures(LocalVideoPlayerState& player)
        : first(new VideoPictureView(player))
        , second(new VideoPictureView(player, nullptr, false))
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(first);
        row->addWidget(second);
        window.resize(800, 300);
        window.show();
    }

    // The other view lets go of the picture before `next` takes it.
    void moveTo(VideoPictureView* next)
    {
        (next == second ? first : second)->setAttached(false);
        next->setAttached(true);
    }

    QWidget window;
    VideoPictureView* first;
    VideoPictureView* second;
};

} // namespace

class PictureTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<LocalizationStore> m_scope;
    FakeClock m_clock;
    std::unique_ptr<KeychainTokenStore> m_tokens;
    std::unique_ptr<KorvanelModel> m_model;

    struct Screen {
        std::unique_ptr<LocalMediaLibrary> library;
        std::unique_ptr<LocalVideoPlayerState> player;
        VideoModuleValues values;
        QWidget window;
        VideoModuleView* view = nullptr;
    };

    // An 8 s clip of 320×180, its grey level the frame number, without a
    // sound track; made on first use, empty when it could not be made.
    QString silentClip()
    {
        QString clip = m_folder.filePath(QStringLiteral("silent.mp4"));
        if (!QFile::exists(clip) && !test::makeClip(clip, {8, 100000, true, QStringLiteral("320x180"), false}))
            return {};
        return clip;
    }

    std::unique_ptr<Screen> screen(const QString& clip, QSize size)
    {
        auto made = std::make_unique<Screen>();
        made->library = std::make_unique<LocalMediaLibrary>(m_folder.filePath(QStringLiteral("library")));
        made->player = std::make_unique<LocalVideoPlayerState>(*m_settings);
        made->values.setVideoPath(clip);
        made->values.setVideoTitle(QStringLiteral("Урок 1: テスト"));
        KorvanelSystemAppearance* system = new KorvanelSystemAppearance(&made->window);
        new KorvanelAppearanceModifier(&made->window, *m_settings, *system);
        made->window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&made->window);
        column->setContentsMargins(0, 0, 0, 0);
        made->view = new VideoModuleView(*m_model, *made->library, *made->player, made->values, *m_settings, {});
        column->addWidget(made->view);
        made->window.resize(size);
        made->window.show();
        return made;
    }

private Q_SLOTS:
    void initTestCase()
    {
        MpvPlaybackBackend::setDefaultOutputs(QString(), QStringLiteral("null"));
        m_settings = std::make_unique<SettingsStore>(m_folder.filePath(QStringLiteral("settings.json")));
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        m_settings->set(QStringLiteral("themeMode"), QStringLiteral("light"));
        m_scope = std::make_unique<LocalizationStore>(*m_settings);
        m_tokens = std::make_unique<KeychainTokenStore>();
        m_model = std::make_unique<KorvanelModel>(*m_settings, m_clock, *m_tokens);
    }

    void cleanupTestCase() { m_model.reset(); }

    void showsTheFrameSought()
    {
        const QString clip = m_folder.filePath(QStringLiteral("shaded.mp4"));
        QVERIFY(test::makeClip(clip, {8, 100000, true}));
        auto shown = screen(clip, QSize(1100, 800));
        QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
        VideoPictureView* picture = shown->view->pictureArea()->picture();
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->hasRenderContext(), wait);
        for (const int frame : {37, 83}) {
            QSignalSpy landed(&shown->player->backend(), &PlaybackBackend::seekLanded);
            if (frame == 37) {
                shown->player->load(clip, false, frame / 25.0); // the restore is an exact seek
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!shown->player->isRestoringPosition(), wait);
                shown->player->seek(frame / 25.0, false);
            }
            QTRY_VERIFY_WITH_TIMEOUT(landed.size() >= 1, wait);
            QSignalSpy drawn(picture, &MpvRenderWidget::frameRendered);
            picture->update();
            QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 1, wait);
            QTest::qWait(200); // a late picture of the old position would come now
            picture->update();
            QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 2, wait);
            const QImage image = picture->grabFramebuffer();
            const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
            const double seen = frameOfGrey(centre.red());
            QVERIFY2(std::abs(seen - frame) <= 1.0,
                     qPrintable(QStringLiteral("frame %1, grey %2 reads as %3").arg(frame).arg(centre.red()).arg(seen)));
        }
    }

    // Leaving the module ends the picture widget and its render context; the
    // screen made on return draws the loaded video again.
    void drawsAgainAfterTheScreenWasRebuilt()
    {
        const QString clip = m_folder.filePath(QStringLiteral("shaded.mp4"));
        auto shown = screen(clip, QSize(1100, 800));
        QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
        QTRY_VERIFY_WITH_TIMEOUT(shown->view->pictureArea()->picture()->hasRenderContext(), wait);
        shown->player->load(clip, false, 20 / 25.0);
        QTRY_VERIFY_WITH_TIMEOUT(!shown->player->isRestoringPosition(), wait);
        delete shown->view;
        shown->view = new VideoModuleView(*m_model, *shown->library, *shown->player, shown->values, *m_settings, {});
        shown->window.layout()->addWidget(shown->view);
        VideoPictureView* picture = shown->view->pictureArea()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(picture->hasRenderContext(), wait);
        QSignalSpy landed(&shown->player->backend(), &PlaybackBackend::seekLanded);
        shown->player->seek(61 / 25.0, false);
        QTRY_VERIFY_WITH_TIMEOUT(landed.size() >= 1, wait);
        QTRY_VERIFY_WITH_TIMEOUT(picture->renderedFrames() >= 1, wait);
        QTest::qWait(300);
        QSignalSpy drawn(picture, &MpvRenderWidget::frameRendered);
        picture->update();
        QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 1, wait);
        const QImage image = picture->grabFramebuffer();
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(std::abs(frameOfGrey(centre.red()) - 61) <= 1.0, qPrintable(QString::number(centre.red())));
    }

    // With no sound device to open (as on a machine without a sound card),
    // the picture moving to another view, as into the full-screen window and
    // back, leaves the video playing on the new view.
    void playsOnAfterThePictureMovesWithoutASoundDevice()
    {
        const QString clip = m_folder.filePath(QStringLiteral("shaded.mp4"));
        if (!QFile::exists(clip))
            QVERIFY(test::makeClip(clip, {8, 100000, true}));
        const MpvSession::Options noDevice{QString(), QStringLiteral("alsa"), {{"audio-device", "alsa/korvanel-missing"}}};
        auto owned = std::make_unique<MpvPlaybackBackend>(noDevice);
        MpvPlaybackBackend& backend = *owned;
        LocalVideoPlayerState player(*m_settings, std::move(owned));
        TwoPictures views(player);
        QVERIFY(QTest::qWaitForWindowExposed(&views.window));
        QTRY_VERIFY_WITH_TIMEOUT(views.first->hasRenderContext(), wait);
        player.load(clip, true, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && backend.position().value_or(0) > 1.2, wait);
        for (VideoPictureView* next : {views.second, views.first}) {
            views.moveTo(next);
            QTRY_VERIFY_WITH_TIMEOUT(next->hasRenderContext(), wait);
            const double moved = backend.position().value_or(0);
            QTRY_VERIFY_WITH_TIMEOUT(backend.position().value_or(0) > moved + 0.4, wait);
            QVERIFY(!backend.session().flag("eof-reached").value_or(false));
            const int drawnBefore = next->renderedFrames();
            QTRY_VERIFY_WITH_TIMEOUT(next->renderedFrames() > drawnBefore, wait);
        }
        player.pause();
    }

    // A file without a sound track has its picture as its only stream: the
    // picture moving to another view and back neither ends it nor moves it
    // from its place, playing or paused.
    void keepsItsPlaceWhenThePictureOfASilentFileMoves_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << true;
        QTest::newRow("paused") << false;
    }

    void keepsItsPlaceWhenThePictureOfASilentFileMoves()
    {
        QFETCH(bool, playing);
        const QString clip = silentClip();
        QVERIFY(!clip.isEmpty());
        auto owned = std::make_unique<MpvPlaybackBackend>();
        MpvPlaybackBackend& backend = *owned;
        LocalVideoPlayerState player(*m_settings, std::move(owned));
        TwoPictures views(player);
        QVERIFY(QTest::qWaitForWindowExposed(&views.window));
        QTRY_VERIFY_WITH_TIMEOUT(views.first->hasRenderContext(), wait);
        player.load(clip, playing, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isRestoringPosition(), wait);
        if (playing)
            QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying() && backend.position().value_or(0) > 1.2, wait);
        // Every change the player publishes during the moves: no pause, no
        // step back, no jump to the end.
        bool pausedOnItsOwn = false;
        double lowest = player.currentTime();
        double latest = player.currentTime();
        connect(&player, &LocalVideoPlayerState::isPlayingChanged, &views.window, [&] {
            if (!player.isPlaying())
                pausedOnItsOwn = true;
        });
        connect(&player, &LocalVideoPlayerState::currentTimeChanged, &views.window, [&] {
            lowest = std::min(lowest, player.currentTime() - latest);
            latest = player.currentTime();
        });
        for (VideoPictureView* next : {views.second, views.first}) {
            const int drawnBefore = next->renderedFrames();
            views.moveTo(next);
            QTRY_VERIFY_WITH_TIMEOUT(next->hasRenderContext(), wait);
            QTRY_VERIFY_WITH_TIMEOUT(next->renderedFrames() > drawnBefore, wait);
            if (playing) {
                const double moved = backend.position().value_or(0);
                QTRY_VERIFY_WITH_TIMEOUT(backend.position().value_or(0) > moved + 0.4, wait);
                QVERIFY(player.isPlaying());
            } else {
                const double at = backend.position().value_or(-1);
                QVERIFY2(std::abs(at - 1.0) < 0.02, qPrintable(QString::number(at)));
                QVERIFY(backend.isPaused());
            }
            QVERIFY(!backend.session().flag("eof-reached").value_or(false));
        }
        QVERIFY(!pausedOnItsOwn);
        QVERIFY2(lowest > -0.05, qPrintable(QString::number(lowest)));
        QVERIFY(player.currentTime() < 7.0);
        if (!playing) {
            // Still on its frame, and it plays from there.
            QVERIFY(std::abs(player.currentTime() - 1.0) < 0.02);
            player.play();
            QTRY_VERIFY_WITH_TIMEOUT(backend.position().value_or(0) > 1.4, wait);
        }
        player.pause();
    }

    // The picture moving on before the file has opened again where it left:
    // the reopen under way gives way to the newer one, and the file is back
    // at its place, paused, with no failure on the way.
    void keepsItsPlaceWhenThePictureMovesOnAtOnce()
    {
        const QString clip = silentClip();
        QVERIFY(!clip.isEmpty());
        auto owned = std::make_unique<MpvPlaybackBackend>();
        MpvPlaybackBackend& backend = *owned;
        LocalVideoPlayerState player(*m_settings, std::move(owned));
        TwoPictures views(player);
        QVERIFY(QTest::qWaitForWindowExposed(&views.window));
        QTRY_VERIFY_WITH_TIMEOUT(views.first->hasRenderContext() && views.second->context(), wait);
        player.load(clip, false, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isRestoringPosition(), wait);
        QSignalSpy failed(&backend, &PlaybackBackend::failed);
        QSignalSpy landed(&backend, &PlaybackBackend::seekLanded);
        QSignalSpy readyAgain(&backend, &PlaybackBackend::ready);
        views.moveTo(views.second);
        views.moveTo(views.first);
        QTRY_VERIFY_WITH_TIMEOUT(landed.size() >= 1 || failed.size() >= 1, wait);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(readyAgain.size(), 0); // the player saw the file open once
        const double at = backend.position().value_or(-1);
        QVERIFY2(std::abs(at - 1.0) < 0.02, qPrintable(QString::number(at)));
        QVERIFY(backend.isPaused());
        QVERIFY(!backend.session().flag("eof-reached").value_or(false));
        QVERIFY(!player.playbackError());
    }

    // The way a person gets there: the window's container opens a library
    // video in the module, which draws once its screen is on show.
    void theModuleDrawsAnOpenedVideo()
    {
        const QString data = m_folder.filePath(QStringLiteral("module-data"));
        qputenv("XDG_DATA_HOME", data.toUtf8());
        const QString clip = m_folder.filePath(QStringLiteral("shaded.mp4"));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* container = new ModuleContainerView(*m_model, *m_settings);
        column->addWidget(container);
        window.resize(1100, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LocalMediaLibrary& library = container->mediaLibrary();
        bool loaded = false;
        const auto load = [](LocalMediaLibrary& into, bool* done) -> QCoro::Task<void> {
            co_await into.load();
            *done = true;
        };
        load(library, &loaded);
        QTRY_VERIFY_WITH_TIMEOUT(loaded, wait);
        std::optional<LocalMediaItem> item;
        const auto import = [](LocalMediaLibrary& into, QString path, std::optional<LocalMediaItem>* made) -> QCoro::Task<void> {
            *made = co_await into.importFile(path, LocalMediaKind::video);
        };
        import(library, clip, &item);
        QTRY_VERIFY_WITH_TIMEOUT(item.has_value(), wait);
        library.update(item->id, true, [](LocalMediaItem& changed) { changed.videoTime = 45 / 25.0; });
        m_model->setSelectedModule(KorvanelModule::video);
        auto* module = qobject_cast<VideoLibraryModuleView*>(container->currentScreen());
        QVERIFY(module);
        module->openVideo(*library.item(item->id));
        QTRY_VERIFY_WITH_TIMEOUT(!container->videoPlayer().isRestoringPosition(), wait);
        VideoPictureView* picture = module->screen()->pictureArea()->picture();
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->renderedFrames() >= 1, wait);
        QTest::qWait(300);
        QSignalSpy drawn(picture, &MpvRenderWidget::frameRendered);
        picture->update();
        QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 1, wait);
        const QImage image = picture->grabFramebuffer();
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(std::abs(frameOfGrey(centre.red()) - 45) <= 1.0, qPrintable(QString::number(centre.red())));
        delete container;
    }

    void photographsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide") << QSize(1280, 800) << "video-screen-wide.png";
        QTest::newRow("narrow") << QSize(900, 1000) << "video-screen-narrow.png";
    }

    void photographsTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QString, name);
        const QString clip = m_folder.filePath(QStringLiteral("pattern.mp4"));
        if (!QFile::exists(clip))
            QVERIFY(test::makeClip(clip));
        auto shown = screen(clip, size);
        QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
        const VideoSubtitleTrack cues = SubtitleParser::parse(
            QStringLiteral("1\n00:00:00,500 --> 00:00:02,000\nこんにちは、世界。\n\n2\n00:00:02,500 --> 00:00:04,000\n"
                           "今日は<i>いい天気</i>ですね。\n\n3\n00:00:05,000 --> 00:00:07,000\n駅まで歩いて行きましょう。\n\n"
                           "4\n00:00:08,000 --> 00:00:10,500\nまた明日。\n"));
        shown->values.setSubtitles(cues);
        shown->player->setSubtitleCues(cues);
        VideoPictureView* picture = shown->view->pictureArea()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(picture->hasRenderContext(), wait);
        shown->player->load(clip, true, 2.6);
        QTRY_VERIFY_WITH_TIMEOUT(shown->player->isPlaying() && shown->player->currentTime() > 2.9, wait);
        QTRY_VERIFY_WITH_TIMEOUT(picture->renderedFrames() > 3, wait);
        QCOMPARE(shown->view->isNarrow(), size.width() < 982);
        const QString folder = QStringLiteral(KORVANEL_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        QVERIFY(shown->window.grab().save(QDir(folder).filePath(name)));
        shown->player->pause();
    }
};

int main(int argc, char* argv[])
{
    keepGLDriverResident();
    QApplication app(argc, argv);
    PictureTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_picture.moc"
