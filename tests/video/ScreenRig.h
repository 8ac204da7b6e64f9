/*
 * Builds the settings, model, library, player and screen in dependency order, then leaves the
 * pieces open for tests to drive. Playback runs through the scripted backend: the player is asked
 * to load or seek, and the test completes the request by calling becomeReady or land, so no real
 * media is needed. The screen is given the same player and values that the test holds, and lives
 * in a window that is sized but not shown here.
 */
#pragma once
// A video screen in a window of its own over a scripted player (its time
// and landings set by the test) with the real model, library and panel; a
// video is open and three lines are loaded.

#include "video/LocalVideoPlayerState.h"
#include "video/VideoModuleValues.h"
#include "video/VideoModuleView.h"

#include "ScriptedBackend.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "library/LocalMediaLibrary.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace korvanel::test {

// Member order matters: settings takes its path from `folder` and `scope` is built on settings, so
// each must be declared after what it uses.
struct ScreenRig {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
    LocalizationStore scope{settings};
    FakeClock clock;
    KeychainTokenStore tokens;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<LocalMediaLibrary> library;
    ScriptedBackend* backend = nullptr;
    std::unique_ptr<LocalVideoPlayerState> player;
    VideoModuleValues values;
    std::unique_ptr<QWidget> window;
    VideoModuleView* screen = nullptr;

    explicit ScreenRig(bool withVideo = true)
    {
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        model = std::make_unique<KorvanelModel>(settings, clock, tokens);
        library = std::make_unique<LocalMediaLibrary>(folder.filePath(QStringLiteral("library")));
        auto owned = std::make_unique<ScriptedBackend>();
        // Taken before the move below; the player owns the backend, so this pointer is valid only
        // while the player lives.
        backend = owned.get();
        player = std::make_unique<LocalVideoPlayerState>(settings, std::move(owned));
        if (withVideo) {
            values.setVideoPath(QStringLiteral("/films/clip.mp4"));
            values.setSelectedItemID(QUuid::createUuid());
            const VideoSubtitleTrack cues{{QUuid::createUuid(), 1.0, 2.0, QStringLiteral("一つ目")},
                                          {QUuid::createUuid(), 5.0, 6.0, QStringLiteral("<b>二つ目</b>")},
                                          {QUuid::createUuid(), 8.0, 9.0, QStringLiteral("三つ目")}};
            values.setSubtitles(cues);
            player->setSubtitleCues(cues);
            player->load(*values.videoPath(), false, 0);
            backend->becomeReady();
            backend->land();
        }
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        screen = new VideoModuleView(*model, *library, *player, values, settings, {});
        column->addWidget(screen);
        window->resize(1100, 800);
    }
    ~ScreenRig()
    {
        // The window goes first, since deleting it deletes the screen, which was built over the
        // player and model reset after it.
        window.reset();
        player.reset();
        model.reset();
    }

    // Puts the player at `time`, playing or paused, the seek landed.
    void at(double time, bool playing)
    {
        player->seek(time, playing);
        backend->land();
        player->updatePlaybackState();
    }
};

} // namespace korvanel::test
