#pragma once
// The video module: the library's grid of videos until one is opened, then
// the video screen for it. It opens items at their saved position with
// their stored subtitles, writes the playing position back into the item
// (every whole second, the manifest every 5-second span, on a pause, on
// leaving) but never while a saved position is being restored, and returns
// to the grid. The container makes it anew each time the module is shown;
// its destruction is the module's disappearance.

#include "library/LocalMediaItem.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace korvanel {

class KorvanelModel;
class LocalMediaLibrary;
class LocalMediaLibraryView;
class LocalVideoPlayerState;
class SettingsStore;
class VideoModuleValues;
class VideoModuleView;

class VideoLibraryModuleView : public QWidget {
    Q_OBJECT
public:
    // All references must outlive the module, except that the container may
    // end the library, the player and the values first when it goes.
    VideoLibraryModuleView(KorvanelModel& model, LocalMediaLibrary& library, LocalVideoPlayerState& player,
                           VideoModuleValues& values, SettingsStore& settings, QWidget* parent = nullptr);
    ~VideoLibraryModuleView() override;

    // The grid's open function.
    void openVideo(const LocalMediaItem& item);
    void saveProgress(bool persist);
    // The screen's back action.
    void returnToLibrary();

    VideoModuleView* screen() const { return m_screen; }
    LocalMediaLibraryView* grid() const { return m_grid; }

private:
    static QCoro::Task<void> readSubtitles(QPointer<VideoLibraryModuleView> module, QPointer<LocalMediaLibrary> library,
                                           QPointer<LocalVideoPlayerState> player, QPointer<VideoModuleValues> values, QUuid id,
                                           QString path);
    void showContent();
    void timeChanged(double time);

    KorvanelModel& m_model;
    QPointer<LocalMediaLibrary> m_library;
    QPointer<LocalVideoPlayerState> m_player;
    QPointer<VideoModuleValues> m_values;
    SettingsStore& m_settings;
    QStackedLayout* m_stack;
    LocalMediaLibraryView* m_grid;
    VideoModuleView* m_screen = nullptr;
    qint64 m_wholeSecond = 0;
};

} // namespace korvanel
