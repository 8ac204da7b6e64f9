#pragma once
// What a compositing manager shows of itself to other clients: the selection
// _NET_WM_CM_Sn of every X screen, owned by a window on a connection of its
// own for as long as the object lives. Lets a test or benchmark take the
// paths an application takes under a compositing manager on an X server
// that has none (Xvfb).

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

class CompositingManagerSelections {
public:
    CompositingManagerSelections() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        for (int number = 0; number < xcb_setup_roots_length(xcb_get_setup(m_connection)); ++number) {
            const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(number);
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
            if (atom)
                xcb_set_selection_owner(m_connection, window, atom->atom, XCB_CURRENT_TIME);
            std::free(atom);
        }
        // Owned once the server has answered.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~CompositingManagerSelections() { xcb_disconnect(m_connection); }
    CompositingManagerSelections(const CompositingManagerSelections&) = delete;
    CompositingManagerSelections& operator=(const CompositingManagerSelections&) = delete;

private:
    xcb_connection_t* m_connection;
};
