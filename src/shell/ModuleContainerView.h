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
#include <optional>

class QStackedWidget;

namespace korvanel {

class KorvanelModel;
class SettingsStore;

class ModuleContainerView : public QWidget {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the view.
    ModuleContainerView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);

    // The screen shown now (an empty page for a module without a screen).
    QWidget* currentScreen() const;
    // The screen made for `module`, if it has been shown.
    QWidget* screen(KorvanelModule module) const { return m_screens.value(module); }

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
    std::optional<KorvanelModule> m_current;
};

} // namespace korvanel
