// The video module as the window's container builds it, over the real
// library and libmpv without picture or sound: opening an item at its saved
// position, the position written back (never while restoring), leaving and
// coming back, the quit handler, the back action, drops of videos and
// subtitles, the layout from the width, and the control bar and transcript.

#include "video/LocalVideoPlayerState.h"
#include "video/MpvPlaybackBackend.h"
#include "video/SubtitleTranscriptView.h"
#include "video/VideoControlBar.h"
#include "video/VideoLibraryModuleView.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"
#include "video/VideoSubtitlePanel.h"

#include "ScriptedBackend.h"
#include "VideoFixtures.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "library/LibraryFixtures.h"
#include "library/LocalMediaLibrary.h"
#include "shell/ModuleContainerView.h"
#include "support/FakeClock.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/SymbolButton.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace korvanel;

namespace {

// Milliseconds. An upper limit for imports, file reads and libmpv, which finish later; the QTRY
// checks go on as soon as their condition holds.
constexpr int wait = 30'000;

// Sends a drag-enter and then the drop, as a real drag does. The mime data lives on this stack
// frame, so the target has to take the URLs out while it handles the events.
void drop(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class VideoModuleTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QString m_clip;
    QString m_otherClip;

    // The container with everything it needs, shown in a window. Members are destroyed in reverse
    // order, so the temporary folder goes last, after the settings and the model that are built on
    // it.
    struct Rig {
        QTemporaryDir folder;
        SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
        LocalizationStore scope{settings};
        FakeClock clock;
        KeychainTokenStore tokens;
        std::unique_ptr<KorvanelModel> model;
        QWidget window;
        ModuleContainerView* container = nullptr;

        Rig()
        {
            // A library of its own under this folder.
            qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
            settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
            model = std::make_unique<KorvanelModel>(settings, clock, tokens);
            auto* column = new QVBoxLayout(&window);
            // Built without a parent; addWidget() makes the window its owner. XDG_DATA_HOME is
            // already set at this point, because the library must come up under this rig's folder.
            container = new ModuleContainerView(*model, settings);
            column->addWidget(container);
            window.resize(1100, 900);
            window.show();
        }
        ~Rig()
        {
            // Goes while the model and settings it was given still exist. Deleting a child also
            // takes it out of the window, so the window will not delete it again.
            delete container;
            model.reset();
        }
        LocalMediaLibrary& library() const { return container->mediaLibrary(); }
        LocalVideoPlayerState& player() const { return container->videoPlayer(); }
        // Not a plain getter: each call selects the video module, so it also brings the module
        // back after another one was chosen. The result is null if the current screen is of
        // another type.
        VideoLibraryModuleView* module() const
        {
            model->setSelectedModule(KorvanelModule::video);
            return qobject_cast<VideoLibraryModuleView*>(container->currentScreen());
        }
        // Loads the library, waits, then imports and waits again, so the caller gets a finished
        // item. Failure is thrown because QVERIFY leaves with a bare return, which a function with
        // a result cannot contain.
        LocalMediaItem import(const QString& path)
        {
            test::completed(library().load());
            const std::optional<LocalMediaItem> item = test::completed(library().importFile(path, LocalMediaKind::video));
            if (!item)
                throw std::runtime_error("the clip was not imported");
            return *item;
        }
        // The item as the manifest on the disk has it.
        std::optional<LocalMediaItem> stored(const QUuid& id) const
        {
            // A second library object on the same root sees only what was written to disk.
            // Comparing it with library().item() tells a change in memory from one in the
            // manifest.
            LocalMediaLibrary reread(library().rootPath());
            test::completed(reread.load());
            return reread.item(id);
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // mpv's null drivers need no display or sound device. The defaults are set here, before a
        // Rig creates its player.
        MpvPlaybackBackend::setDefaultOutputs(QStringLiteral("null"), QStringLiteral("null"));
        m_clip = m_home.filePath(QStringLiteral("Урок 1.mp4"));
        m_otherClip = m_home.filePath(QStringLiteral("second.mp4"));
        QVERIFY(test::makeClip(m_clip));
        QVERIFY(test::makeClip(m_otherClip, {6, 100000, false}));
    }

    // Follows one item through opening, playing, pausing, leaving, returning and quitting. The
    // time is checked in the player, in the library's memory or in the manifest on disk, depending
    // on where it should have arrived.
    void opensWhereItStoppedAndStoresThePosition()
    {
        Rig rig;
        LocalMediaItem item = rig.import(m_clip);
        rig.library().update(item.id, true, [](LocalMediaItem& changed) { changed.videoTime = 7.52; });
        // The update changed the library's item, not this copy, so it is fetched again before
        // opening.
        item = *rig.library().item(item.id);
        VideoLibraryModuleView* module = rig.module();
        QVERIFY(module);
        QVERIFY(!module->screen());
        module->openVideo(item);
        QVERIFY(module->screen());
        QCOMPARE(rig.container->videoValues().videoPath(), std::optional<QString>(rig.library().mediaPath(item)));
        QVERIFY(rig.player().isRestoringPosition());
        QVERIFY(rig.library().item(item.id)->lastOpenedAt);
        QTest::qWait(300); // ticks while restoring write nothing
        // Until the restore ends the player's time is not the user's position, so it must not
        // replace 7.52.
        QCOMPARE(rig.library().item(item.id)->videoTime, 7.52);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player().isRestoringPosition(), wait);
        QCOMPARE(rig.player().currentTime(), 7.52);
        QVERIFY(!rig.player().isPlaying());

        rig.player().play();
        // From 7.52 the whole second changes from 7 to 8 at 8.0; this reads the library's memory,
        // not the disk.
        QTRY_VERIFY_WITH_TIMEOUT(rig.library().item(item.id)->videoTime >= 8.0, wait); // the whole second changed
        rig.player().pause();
        const double paused = rig.player().currentTime();
        // Each try loads the manifest again, so this waits for the write itself.
        QTRY_COMPARE_WITH_TIMEOUT(rig.stored(item.id)->videoTime, paused, wait); // a pause writes the manifest
        QVERIFY(rig.stored(item.id)->videoDuration > 11.9);

        // Leaving the module pauses and stores; coming back shows the same video.
        rig.player().play();
        // Playback must move more than 0.3 past the last stored time. The check below allows 0.2,
        // so the old manifest value could not pass for a new one.
        QTRY_VERIFY_WITH_TIMEOUT(rig.player().currentTime() > paused + 0.3, wait);
        rig.model->setSelectedModule(KorvanelModule::dashboard);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player().isPlaying(), wait); // when the module's screen goes
        // A tick may still bring the last moment before mpv paused.
        QVERIFY(std::abs(rig.stored(item.id)->videoTime - rig.player().currentTime()) < 0.2);
        module = rig.module();
        QVERIFY(module->screen());
        QCOMPARE(module->screen()->titleLabel()->text(), item.title);

        // The quit handler stores the position before the library is saved.
        rig.player().seek(3.25, false);
        // aboutToQuit is a private signal, so it is raised by name. The direct connection runs the
        // connected handlers before the call returns, and the application goes on.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        // No waiting here: at quit the write must be complete when the handler returns.
        QCOMPARE(rig.stored(item.id)->videoTime, 3.25);

        // Back to the grid: no item in the player, nothing open.
        module->screen()->backButton()->click();
        QVERIFY(!rig.player().hasItem());
        QVERIFY(!rig.container->videoValues().selectedItemID());
        QVERIFY(!module->screen());
    }

    void readsStoredSubtitlesAndDropsStaleOnes()
    {
        Rig rig;
        const LocalMediaItem first = rig.import(m_clip);
        const LocalMediaItem second = rig.import(m_otherClip);
        const QString srt = m_home.filePath(QStringLiteral("lines.srt"));
        QVERIFY(test::writeText(
            srt, "1\n00:00:01,000 --> 00:00:02,000\nこんにちは\n\n2\n00:00:03,000 --> 00:00:04,000\n<i>世界</i>\n"));
        test::completed(rig.library().importSubtitles(srt, first.id));
        VideoLibraryModuleView* module = rig.module();
        module->openVideo(*rig.library().item(first.id));
        QTRY_COMPARE_WITH_TIMEOUT(rig.container->videoValues().subtitles().size(), 2, wait);
        QCOMPARE(rig.container->videoValues().subtitles()[1].text, QStringLiteral("世界"));
        // Lines at 1 to 2 and 3 to 4 leave one space between them, 2 to 3.
        QCOMPARE(rig.player().silentGaps().size(), 1);

        // A's lines arrive after B was opened: dropped.
        module->returnToLibrary();
        // Opening starts a read that finishes later. The test does not wait before leaving and
        // opening the second item, so the result can come when another video is selected.
        module->openVideo(*rig.library().item(first.id));
        module->returnToLibrary();
        module->openVideo(*rig.library().item(second.id));
        // A fixed wait, because the list is empty at once and a polling check would pass before a
        // late result could arrive.
        QTest::qWait(500);
        QVERIFY(rig.container->videoValues().subtitles().isEmpty());

        // A stored file that went missing: the library says so, the video plays on.
        QFile::remove(*rig.library().subtitlesPath(*rig.library().item(first.id)));
        module->returnToLibrary();
        module->openVideo(*rig.library().item(first.id));
        QTRY_VERIFY_WITH_TIMEOUT(rig.library().errorMessage().has_value(), wait);
        QVERIFY(rig.library().errorMessage()->startsWith(QStringLiteral("Не удалось прочитать файл.")));
        QVERIFY(module->screen()->libraryErrorLabel()->isVisible());
    }

    void dropsImportVideosAndSubtitles()
    {
        Rig rig;
        const LocalMediaItem item = rig.import(m_clip);
        VideoLibraryModuleView* module = rig.module();
        module->openVideo(item);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player().isRestoringPosition(), wait);
        rig.player().seek(4.5, false);
        // Asks the backend itself, since the player's own time can already show the target of a
        // seek that has not landed. A missing position counts as 0, which is 4.5 away and keeps
        // the wait going.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(rig.player().backend().position().value_or(0) - 4.5) < 0.05, wait);
        VideoModuleView* screen = module->screen();

        // Several files: only the first counts; the copy in its item folder plays.
        drop(screen->pictureArea(), {QUrl::fromLocalFile(m_otherClip), QUrl::fromLocalFile(m_clip)});
        QTRY_VERIFY_WITH_TIMEOUT(rig.container->videoValues().selectedItemID() != item.id, wait);
        const QUuid added = *rig.container->videoValues().selectedItemID();
        const LocalMediaItem copy = *rig.library().item(added);
        QCOMPARE(rig.container->videoValues().videoPath(), std::optional<QString>(rig.library().mediaPath(copy)));
        QVERIFY(rig.library().mediaPath(copy).startsWith(rig.library().folderPath(copy)));
        QVERIFY(QFile::exists(m_otherClip)); // the dropped file stays where it was
        QCOMPARE(rig.library().items().size(), 2);
        QVERIFY(std::abs(rig.library().item(item.id)->videoTime - 4.5) < 0.05); // the old position went first
        QCOMPARE(module->screen(), screen);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player().isRestoringPosition(), wait);
        // The new item has no saved position, so it starts at 0 and not at the 4.5 of the previous
        // one.
        QCOMPARE(rig.player().currentTime(), 0.0);

        // Subtitles onto the panel.
        VideoSubtitlePanel* panel = screen->panel();
        QVERIFY(panel->loadButton()->isVisibleTo(panel));
        QVERIFY(!panel->replaceButton()->isVisibleTo(panel));
        const QString srt = m_home.filePath(QStringLiteral("drop.SRT"));
        QVERIFY(test::writeText(srt, "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n"));
        drop(panel, {QUrl::fromLocalFile(srt)});
        QTRY_COMPARE_WITH_TIMEOUT(rig.container->videoValues().subtitles().size(), 2, wait);
        QVERIFY(!screen->subtitleError());
        QCOMPARE(panel->countLabel()->shownTexts(),
                 QStringList({QStringLiteral("Таймкоды реплик"), QStringLiteral("("), QStringLiteral("2"), QStringLiteral(")")}));
        QVERIFY(panel->replaceButton()->isVisibleTo(panel));
        QVERIFY(!panel->loadButton()->isVisibleTo(panel));
        QCOMPARE(panel->transcript()->model()->rowCount(), 2);
        QCOMPARE(rig.library().item(added)->subtitleFileName, std::optional<QString>(QStringLiteral("subtitles.srt")));

        const QString headerOnly = m_home.filePath(QStringLiteral("empty.vtt"));
        QVERIFY(test::writeText(headerOnly, "WEBVTT\n\nWEBVTT again\n"));
        screen->loadSubtitle(headerOnly);
        QTRY_COMPARE_WITH_TIMEOUT(screen->subtitleError(),
                                  std::optional<QString>(QStringLiteral("В файле не найдено субтитров.")), wait);
        QVERIFY(rig.container->videoValues().subtitles().isEmpty());
        QVERIFY(screen->subtitleErrorLabel()->isVisibleTo(screen));

        const QString refused = QStringLiteral("Не удалось прочитать субтитры: Этот формат файла не поддерживается.");
        const QString styled = m_home.filePath(QStringLiteral("styled.ass"));
        // The content could pass for a subtitle line, so it is the suffix that gets the file
        // refused.
        QVERIFY(test::writeText(styled, "1 --> 2\nline\n"));
        const QString shiftJis = m_home.filePath(QStringLiteral("sjis.srt"));
        // 0x93 cannot begin a character in UTF-8, so the file does not decode although its suffix
        // is accepted.
        QVERIFY(test::writeText(shiftJis, "1 --> 2\n\x93\xfa\x96\x7b\n"));
        const QString large = m_home.filePath(QStringLiteral("large.srt"));
        // 10 × 1024 × 1024 + 1, one byte over 10 MiB. The bytes are valid UTF-8 and the suffix is
        // right, so the size is what gets it refused.
        QVERIFY(test::writeText(large, QByteArray(10'485'761, 'a')));
        for (const QString& path : {styled, shiftJis, large}) {
            const std::optional<QString> before = rig.library().item(added)->subtitleFileName;
            screen->loadSubtitle(std::nullopt); // a cancelled chooser does nothing
            drop(panel, {QUrl::fromLocalFile(path)});
            QTRY_COMPARE_WITH_TIMEOUT(screen->subtitleError(), std::optional<QString>(refused), wait);
            QCOMPARE(rig.library().item(added)->subtitleFileName, before);
            // A good file clears the error. Otherwise the next round would find the same message
            // already there and pass without waiting for its own file.
            screen->loadSubtitle(srt);
            QTRY_VERIFY_WITH_TIMEOUT(!screen->subtitleError(), wait);
        }
        QVERIFY(!QFile::exists(rig.library().folderPath(copy) + QStringLiteral("/subtitles.ass")));

        // A dropped text file named .mp4 imports, then fails to play with the system's text.
        const QString notVideo = m_home.filePath(QStringLiteral("notes.mp4"));
        QVERIFY(test::writeText(notVideo, "only words\n"));
        drop(screen->pictureArea(), {QUrl::fromLocalFile(notVideo)});
        // The failure may come from the player or from the library, and either ends the wait; the
        // text is checked only for the player's.
        QTRY_VERIFY_WITH_TIMEOUT(rig.player().playbackError().has_value() || rig.library().errorMessage().has_value(), wait);
        if (rig.player().playbackError()) {
            QCOMPARE(*rig.player().playbackError(), QStringLiteral("Этот видеофайл не поддерживается системой."));
            QVERIFY(screen->playbackErrorLabel()->isVisibleTo(screen));
        }
    }

    void choosesFilesThroughTheChooser()
    {
        Rig rig;
        const LocalMediaItem item = rig.import(m_clip);
        VideoLibraryModuleView* module = rig.module();
        module->openVideo(item);
        QList<MediaImportKind> asked;
        // The chooser belongs to the class, not to one screen, and this one keeps references to
        // local variables, so it is reset before the test ends. It answers with a file for a video
        // and with no choice, as if cancelled, for subtitles.
        VideoModuleView::setFileChooser([&](QWidget*, MediaImportKind kind) -> std::optional<QString> {
            asked.append(kind);
            return kind == MediaImportKind::video ? std::optional<QString>(m_otherClip) : std::nullopt;
        });
        // Set after the first video was opened, so it is the added one that starts by itself.
        rig.settings.set(QStringLiteral("videoAutoplay"), true);
        module->screen()->addButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.library().items().size(), 2, wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.player().isPlaying(), wait); // autoplay after the restore
        module->screen()->panel()->loadButton()->click();
        VideoModuleView::setFileChooser({});
        QCOMPARE(asked, QList<MediaImportKind>({MediaImportKind::video, MediaImportKind::subtitles}));
    }

    // The time in memory follows each new second, but during playback the manifest is written when
    // another five-second span begins: 3.2 and 4 both lie in 0 to 5, and 5 starts the next span.
    void writesTheManifestEveryFiveSeconds()
    {
        Rig rig;
        LocalMediaItem item = rig.import(m_clip);
        rig.library().update(item.id, true, [](LocalMediaItem& changed) { changed.videoTime = 3.2; });
        rig.settings.set(QStringLiteral("videoAutoplay"), true);
        VideoLibraryModuleView* module = rig.module();
        module->openVideo(*rig.library().item(item.id));
        // While the import of another file runs, "Добавить видео" is off.
        std::optional<bool> addEnabledWhileImporting;
        // The button is read inside the signal, because an import can be over before a polling
        // check looks.
        connect(&rig.library(), &LocalMediaLibrary::isImportingChanged, this, [&] {
            if (rig.library().isImporting())
                addEnabledWhileImporting = module->screen()->addButton()->isEnabled();
        });
        QTRY_VERIFY_WITH_TIMEOUT(rig.library().item(item.id)->videoTime >= 4.0, wait);
        QCOMPARE(rig.stored(item.id)->videoTime, 3.2); // 3 and 4 are in one span
        QTRY_VERIFY_WITH_TIMEOUT(rig.stored(item.id)->videoTime >= 5.0, wait);
        // A pause would write the manifest too, so playback must still be running for the write to
        // come from the span.
        QVERIFY(rig.player().isPlaying());
        module->screen()->loadVideo(m_otherClip);
        QTRY_VERIFY_WITH_TIMEOUT(addEnabledWhileImporting.has_value(), wait);
        QVERIFY(!*addEnabledWhileImporting);
        QTRY_VERIFY_WITH_TIMEOUT(module->screen()->addButton()->isEnabled(), wait);
    }

    // Options travel both ways: a stored value reaches the player and the panel, and a click or a
    // volume set on the player reaches the settings.
    void followsTheStoredOptionsAndVolume()
    {
        Rig rig;
        rig.settings.set(QStringLiteral("skipVideoSilence"), true);
        const LocalMediaItem item = rig.import(m_clip);
        VideoLibraryModuleView* module = rig.module();
        module->openVideo(item);
        QVERIFY(rig.player().skipSilence());
        QVERIFY(!rig.player().pauseAtCueEnd());
        VideoSubtitlePanel* panel = module->screen()->panel();
        QVERIFY(panel->skipSilenceToggle()->isChecked());
        // Nothing was stored for this option, so it is on by default.
        QVERIFY(panel->pauseOnHoverToggle()->isChecked());
        panel->pauseAtCueEndToggle()->click();
        QVERIFY(rig.player().pauseAtCueEnd());
        QCOMPARE(rig.settings.flag(QStringLiteral("pauseVideoAtSubtitleEnd")), std::optional<bool>(true));
        rig.settings.set(QStringLiteral("skipVideoSilence"), false);
        QVERIFY(!rig.player().skipSilence());
        QVERIFY(!panel->skipSilenceToggle()->isChecked());

        rig.settings.set(LocalVideoPlayerState::volumeKey, 0.25);
        QCOMPARE(rig.player().volume(), 0.25);
        rig.player().setVolume(0.6);
        QCOMPARE(rig.settings.number(LocalVideoPlayerState::volumeKey), std::optional<double>(0.6));
    }

    void laysOutFromTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QSize>("panel"); // height only when narrow
        // Neighbouring widths on each side of the limit. A width of -1 means that the narrow
        // layout's panel width is not compared.
        QTest::newRow("981") << 981 << true << QSize(-1, 340);
        QTest::newRow("982") << 982 << false << QSize(290, 398);
    }

    void laysOutFromTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(QSize, panel);
        Rig rig;
        // Built outside the container so that resize() sets its exact width; it shares the rig's
        // library, player and values.
        VideoModuleView screen(*rig.model, rig.library(), rig.player(), rig.container->videoValues(), rig.settings, {});
        screen.resize(width, 900);
        screen.show();
        QCOMPARE(screen.isNarrow(), narrow);
        QCOMPARE(screen.panel()->maximumHeight(), panel.height());
        if (panel.width() > 0)
            QCOMPARE(screen.panel()->maximumWidth(), panel.width());
        QCOMPARE(screen.titleLabel()->text(), QStringLiteral("Видео не выбрано"));
        QVERIFY(!screen.controlBar()->isEnabled());
        QVERIFY(screen.pictureArea()->openButton()->isVisibleTo(&screen));
        rig.container->videoValues().setVideoPath(QStringLiteral("/films/clip.mkv"));
        QCOMPARE(screen.titleLabel()->text(), QStringLiteral("clip.mkv"));
        rig.container->videoValues().setVideoTitle(QString());
        QCOMPARE(screen.titleLabel()->text(), QString());
    }

    void controlBarActsThroughThePlayer()
    {
        QTemporaryDir folder;
        SettingsStore settings(folder.filePath(QStringLiteral("settings.json")));
        auto owned = std::make_unique<test::ScriptedBackend>();
        // Kept for driving the backend by hand; the player owns it after the move, so the pointer
        // is good only as long as the player lives.
        test::ScriptedBackend* backend = owned.get();
        LocalVideoPlayerState player(settings, std::move(owned));
        VideoControlBar bar(player);
        player.load(QStringLiteral("/clip.mp4"), false, 3.2);
        backend->land();
        player.updatePlaybackState();
        QCOMPARE(bar.backButton()->toolTip(), QStringLiteral("Назад на 5 секунд"));
        bar.backButton()->click();
        // 3.2 - 5 is held at 0, and the time changes before land() completes the seek.
        QCOMPARE(player.currentTime(), 0.0);
        backend->land();
        QVERIFY(!player.isPlaying());

        // The time line seeks on the user's moves only.
        const int seeks = int(backend->seeks.size());
        // A value set in code must not seek, or a line that follows playback would keep seeking
        // the player. triggerAction() below stands for a move by the user.
        bar.timeLine()->setValue(6000);
        QCOMPARE(backend->seeks.size(), seeks);
        bar.timeLine()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(backend->seeks.size(), seeks + 1);

        player.setVolume(0);
        QCOMPARE(bar.muteButton()->symbolName(), QStringLiteral("speaker.slash.fill"));
        QCOMPARE(bar.muteButton()->toolTip(), QStringLiteral("Включить звук"));
        bar.muteButton()->click();
        QCOMPARE(player.volume(), 1.0);
        player.setVolume(0.004);
        // 0.004 rounds to 0 percent but is not silence, so the symbol goes by the volume itself
        // and the next click mutes.
        QCOMPARE(bar.muteButton()->symbolName(), QStringLiteral("speaker.wave.2.fill"));
        bar.muteButton()->click();
        QCOMPARE(player.volume(), 0.0);
        bar.muteButton()->click();
        QCOMPARE(player.volume(), 0.1); // at least 0.1
        player.setVolume(0.815);
        QCOMPARE(bar.volumeSlider()->toolTip(), QStringLiteral("Громкость видео: 82%"));
        // 80.5 goes up to 81; rounding halves to the even number would give 80.
        QCOMPARE(VideoControlBar::volumePercent(0.805), 81L);

        const VideoSubtitleTrack cues{{QUuid::createUuid(), 8.0, 9.0, QStringLiteral("a")},
                                      {QUuid::createUuid(), 12.0, 13.0, QStringLiteral("b")}};
        bar.setSubtitles(cues);
        QCOMPARE(bar.backButton()->toolTip(), QStringLiteral("Предыдущая реплика"));
        player.seek(10.0, false);
        // At 10 no line is current. The button goes to the next start, 12, where the five-second
        // step would give 15.
        bar.forwardButton()->click(); // between lines: still the line step
        QCOMPARE(player.currentTime(), 12.0);
        bar.replayButton()->click();
        QCOMPARE(player.currentTime(), 12.0);
        bar.setBarEnabled(false);
        QVERIFY(!bar.playButton()->isEnabled());
    }

    // The bar writes minutes without a leading zero and the transcript pads them to two digits.
    // Neither shows hours, and fractions are cut, so 59.99 stays at 59 seconds and 3725.4, being
    // 62 × 60 + 5.4, becomes 62:05.
    void formatsTimes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("transcript");
        QTest::newRow("zero") << 0.0 << "0:00"
                              << "00:00";
        QTest::newRow("59.99") << 59.99 << "0:59"
                               << "00:59";
        QTest::newRow("60") << 60.0 << "1:00"
                            << "01:00";
        QTest::newRow("61") << 61.0 << "1:01"
                            << "01:01";
        QTest::newRow("3600") << 3600.0 << "60:00"
                              << "60:00";
        QTest::newRow("3725.4") << 3725.4 << "62:05"
                                << "62:05";
        // An invalid time is 00:00 even in the bar, which tells it apart from a real 0:00.
        QTest::newRow("negative") << -1.0 << "00:00"
                                  << "00:00";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "00:00"
                                      << "00:00";
        // 1e300 does not fit an integer type. The bar treats it as invalid; the transcript gives
        // it the same text as 9e15.
        QTest::newRow("huge") << 1e300 << "00:00" << SubtitleTranscriptModel::formatTime(9e15);
    }

    void formatsTimes()
    {
        QFETCH(double, seconds);
        QFETCH(QString, bar);
        QFETCH(QString, transcript);
        QCOMPARE(VideoControlBar::formatTime(seconds), bar);
        QCOMPARE(SubtitleTranscriptModel::formatTime(seconds), transcript);
    }

    void transcriptFollowsAndSeeks()
    {
        Rig rig;
        VideoSubtitleTrack cues;
        // Cue i starts at 2i, so a cue can be recognised by its start; 200 rows are far more than
        // 300 pixels can hold.
        for (int i = 0; i < 200; ++i)
            cues.append({QUuid::createUuid(), i * 2.0, i * 2.0 + 1.5, QStringLiteral("line %1").arg(i)});
        SubtitleTranscriptView view(*rig.model);
        view.resize(290, 300);
        view.setCues(cues);
        view.setCurrentCueIndex(40); // before it appeared: no scrolling
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        QVERIFY(view.transcript()->data(view.transcript()->index(40), SubtitleTranscriptModel::isCurrentRole).toBool());
        view.setCurrentCueIndex(120);
        QTRY_VERIFY_WITH_TIMEOUT(view.verticalScrollBar()->value() > 0, wait);
        // Having scrolled is not enough: the current row itself must have come into view.
        QTRY_VERIFY_WITH_TIMEOUT(view.visualRect(view.transcript()->index(120)).intersects(view.viewport()->rect()), wait);
        QVERIFY(!view.transcript()->data(view.transcript()->index(40), SubtitleTranscriptModel::isCurrentRole).toBool());
        QCOMPARE(view.transcript()->data(view.transcript()->index(0), SubtitleTranscriptModel::startTextRole).toString(),
                 QStringLiteral("00:00"));
        QSignalSpy selected(&view, &SubtitleTranscriptView::cueSelected);
        // The row after the current one, so the click lands on a line that was not already
        // current. visualRect() and mouseClick() both use viewport coordinates here.
        const QRect row = view.visualRect(view.transcript()->index(121));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(selected.size(), 1);
        // Row 121 starts at 121 × 2 = 242.
        QCOMPARE(selected[0][0].value<VideoSubtitleCue>().start, 242.0);
    }
};

QTEST_MAIN(VideoModuleTest)
#include "tst_module.moc"
