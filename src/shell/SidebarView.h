#pragma once
// The list of modules at the window's side; its selection is the model's
// `selectedModule`. Each row shows the module's icon and its title.

#include "model/SettingsEnumerations.h"

#include <QColor>
#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QString>

namespace korvanel {

class KorvanelModel;

// A module's white symbol on its colour's gradient in a rounded 24-point square.
class SidebarModuleIcon {
public:
    SidebarModuleIcon() = delete;

    static QString title(KorvanelModule module); // the Russian text, the key of the tables
    static QString symbolName(KorvanelModule module);
    static QColor color(KorvanelModule module);
    static QPixmap pixmap(KorvanelModule module, qreal devicePixelRatio = 1.0);

    static constexpr int size = 24;
};

class SidebarView : public QListWidget {
    Q_OBJECT
public:
    // The modules of the main window's sidebar, in their order.
    static QList<KorvanelModule> mainModules();

    // `model` must outlive the view.
    SidebarView(KorvanelModel& model, QList<KorvanelModule> modules, QWidget* parent = nullptr);

    QList<KorvanelModule> modules() const { return m_modules; }
    // The row of `module`, or -1.
    int rowOf(KorvanelModule module) const { return int(m_modules.indexOf(module)); }

    // Where a row of `rowRect` draws its icon and its title: the icon at the
    // row's leading edge, the title 11 points after it.
    static QRect iconRect(const QRect& rowRect);
    static QRect titleRect(const QRect& rowRect);

    static constexpr int minimumSidebarWidth = 245;
    static constexpr int iconTitleSpacing = 11;
    static constexpr int rowPadding = 4; // above and below
    static constexpr int leadingMargin = 10;

    // Whether the current row shows the focus ring: the list has the focus
    // from the keyboard (Tab, the arrows), not from a click.
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshTitles();
    void refreshEnvironment();
    void showSelection();

    KorvanelModel& m_model;
    QList<KorvanelModule> m_modules;
    bool m_keyboardFocus = false;
};

} // namespace korvanel
