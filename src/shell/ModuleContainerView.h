#pragma once
// Shows the screen of the selected module below a divider, on the canvas.
// Each screen is made the first time its module is selected and kept for
// the life of the container, so switching modules keeps its state; a screen
// marked fresh each time (the decks screen) is made anew every time its
// module is selected and goes when it is left. A module whose screen is not
// in the table shows an empty page.

#include "model/SettingsEnumerations.h"

#include <QMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace korvanel {

class BookReaderState;
class KorvanelModel;
class LocalMediaLibrary;
class LocalVideoPlayerState;
class MangaReaderState;
class SettingsStore;
class VideoModuleValues;

class ModuleContainerView : public QWidget {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the view.
    ModuleContainerView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~ModuleContainerView() override;

    // The one media library of the window, shared by the books, manga and
    // video screens; saved when the application ends.
    LocalMediaLibrary& mediaLibrary() const { return *m_mediaLibrary; }
    // The open book of the books module, kept across module switches.
    BookReaderState& bookReader() const { return *m_bookReader; }
    // The manga reader's state, kept while its screen comes and goes.
    MangaReaderState& mangaReaderState() const { return *m_mangaReaderState; }
    // The window's one video player and the open video's values, kept
    // while the video screen is rebuilt on every visit.
    LocalVideoPlayerState& videoPlayer() const { return *m_videoPlayer; }
    VideoModuleValues& videoValues() const { return *m_videoValues; }

    // The screen shown now (an empty page for a module without a screen).
    QWidget* currentScreen() const;
    // The screen made for `module`, if it has been shown.
    QWidget* screen(KorvanelModule module) const { return m_screens.value(module); }
    // Gives the keyboard focus to the current screen's first control, or to
    // the screen itself while it has none yet.
    void focusCurrentScreen(Qt::FocusReason reason);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using ScreenFactory = std::function<QWidget*()>;
    ScreenFactory factoryFor(KorvanelModule module) const;
    static bool isFreshEachTime(KorvanelModule module);
    void showSelectedModule();
    void applicationWillTerminate();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    QStackedWidget* m_stack;
    QWidget* m_empty;
    QMap<KorvanelModule, QWidget*> m_screens;
    std::unique_ptr<LocalMediaLibrary> m_mediaLibrary;
    std::unique_ptr<BookReaderState> m_bookReader;
    std::unique_ptr<LocalVideoPlayerState> m_videoPlayer;
    std::unique_ptr<VideoModuleValues> m_videoValues;
    std::unique_ptr<MangaReaderState> m_mangaReaderState;
    std::optional<KorvanelModule> m_current;
};

} // namespace korvanel
