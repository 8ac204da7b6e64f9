/*
 * Opens an X connection apart from Qt's, selects raw button presses on one root window and turns
 * each left press into a callback carrying its server time. The constructor works in steps and
 * returns at the first that fails; the notifier is made only after all have passed, so its
 * presence marks a working monitor. From then on the socket's readiness drives readEvents(), which
 * drains the queue and judges each press by the button map read once at construction.
 */
#include "mining/X11RawClickMonitor.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace korvanel {

namespace {

template<typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply<Reply>>;

} // namespace

X11RawClickMonitor::X11RawClickMonitor(std::function<void(quint32 time)> onLeftPress) : m_onLeftPress(std::move(onLeftPress))
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // xcb_connect() returns an object even on failure, so the destructor disconnects it on every
    // early return below too.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!extension || !extension->present)
        return;
    m_xinputOpcode = extension->major_opcode;
    // Raw events reach a client of version 2.1 or later even while another
    // client grabs the pointer; the server treats a client that never asks
    // as version 2.0.
    ReplyPointer<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
        return;

    ReplyPointer<xcb_get_pointer_mapping_reply_t> mapping(
        xcb_get_pointer_mapping_reply(m_connection, xcb_get_pointer_mapping(m_connection), nullptr));
    // Without a reply the map stays empty, and isLeftButton() then takes physical button 1 as the
    // left one.
    if (mapping)
        m_buttonMap = QByteArray(reinterpret_cast<const char*>(xcb_get_pointer_mapping_map(mapping.get())),
                                 xcb_get_pointer_mapping_map_length(mapping.get()));

    // The request reads the mask words directly behind the header; the 1 is their count in 4-byte
    // units.
    struct {
        xcb_input_event_mask_t header;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // One root is enough: each of them gets every raw event.
    bool selected = false;
    for (xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); roots.rem > 0 && !selected;
         xcb_screen_next(&roots)) {
        ReplyPointer<xcb_generic_error_t> error(xcb_request_check(
            m_connection, xcb_input_xi_select_events_checked(m_connection, roots.data->root, 1, &selection.header)));
        selected = !error;
    }
    if (!selected)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    // Events may have come in with the replies above.
    readEvents();
}

X11RawClickMonitor::~X11RawClickMonitor()
{
    // The notifier goes first, because disconnecting closes the descriptor it watches.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11RawClickMonitor::isLeftButton(quint32 physicalButton) const
{
    if (physicalButton == 0)
        return false;
    if (physicalButton > quint32(m_buttonMap.size()))
        return physicalButton == 1;
    // Buttons count from 1, the map from 0: with the map 3, 2, 1, physical button 3 reads index 2,
    // gets 1 and is the left button.
    return quint8(m_buttonMap.at(qsizetype(physicalButton) - 1)) == 1;
}

void X11RawClickMonitor::readEvents()
{
    // A broken connection's socket can stay readable, which would wake the notifier again and
    // again.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        ReplyPointer<xcb_generic_event_t> owned(event);
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            continue;
        const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        if (isLeftButton(press->detail))
            m_onLeftPress(press->time);
    }
}

} // namespace korvanel
