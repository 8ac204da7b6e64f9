#pragma once
// The floating mining panel on X11: a tool window above ordinary windows, on
// every desktop, shown without taking the focus from the application being
// read (it gets the keyboard only when the user clicks into it), and moved
// by dragging its background. DesktopMiningPanelController makes it on the
// first show, puts a fresh MiningHUDView into it on every show, pins it 24
// pixels inside the top right corner of the screen's available area (the
// user's size kept), and ends the monitors when the user closes it.

#include "core/MiningWindows.h"
#include "mining/QuitAwarePanel.h"

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace korvanel {

class KorvanelAppearanceModifier;
class KorvanelModel;
class KorvanelSystemAppearance;
class MiningHUDView;
class SettingsStore;

class MiningPanel : public QuitAwarePanel, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static constexpr int initialWidth = 700;
    static constexpr int initialHeight = 720;
    static constexpr int minimumWidth = 620;
    static constexpr int minimumHeight = 520;

    explicit MiningPanel(QWidget* parent = nullptr);
    ~MiningPanel() override;

    // The borders of the window manager's frame around the window
    // (_NET_FRAME_EXTENTS), once the window manager has told them.
    std::optional<QMargins> frameExtents() const;

    // Marks the window sticky (on all desktops) before it is mapped; the
    // window manager drops the state whenever the window is withdrawn.
    void markStickyBeforeMapping();

Q_SIGNALS:
    // The user closed the panel (it is hidden and kept).
    void closed();
    // The window became visible on the screen, or its frame moved or
    // changed size (the window manager framing it, the user dragging it).
    void frameChanged();
    // The user pressed on the background to drag the panel.
    void dragStarted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    quint32 m_frameExtentsAtom = 0;
};

class DesktopMiningPanelController : public QObject, public MiningPanelController {
    Q_OBJECT
public:
    static constexpr int screenInset = 24;

    DesktopMiningPanelController(KorvanelModel& model, SettingsStore& settings);
    ~DesktopMiningPanelController() override;
    // The application's panel, over the shared settings store.
    static std::unique_ptr<MiningPanelController> make(KorvanelModel& model);

    void show() override;

    // The panel (none before the first show) and the view it shows now.
    MiningPanel* window() const { return m_window; }
    MiningHUDView* view() const { return m_view; }

    // Where the panel's frame goes on a screen with `available` area.
    static QPoint framePosition(const QRect& available, const QSize& frameSize);

private:
    void makeWindow();
    void place();
    void windowWillClose();
    void settle();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    MiningPanel* m_window = nullptr; // owned
    MiningHUDView* m_view = nullptr; // in the window
    QVBoxLayout* m_layout = nullptr;
    KorvanelSystemAppearance* m_system = nullptr;
    KorvanelAppearanceModifier* m_appearance = nullptr;
    // Placements left to reach the corner while the window manager frames
    // the window after a show (its borders are known only then).
    int m_placementsLeft = 0;
};

} // namespace korvanel
