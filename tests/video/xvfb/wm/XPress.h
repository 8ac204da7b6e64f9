#pragma once
// Real key presses on the X server through the XTEST extension (QTest's
// key events carry no key code), and the keyboard layout through setxkbmap.

#include <QGuiApplication>
#include <QProcess>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <initializer_list>

namespace korvanel::test {

inline constexpr xcb_keycode_t leftShift = 50;

inline xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Presses the keys in order and releases them in reverse, as a person does.
inline void pressKeys(std::initializer_list<xcb_keycode_t> keys)
{
    xcb_connection_t* c = xConnection();
    for (const xcb_keycode_t key : keys)
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

inline bool setLayout(const QString& layout)
{
    QProcess tool;
    tool.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace korvanel::test
