/*
 * Reads the text of the X PRIMARY selection, notices when its owner changes and looks up the
 * active window's title and process, all over an xcb connection of its own. The constructor opens
 * the connection, creates a window to receive answers and subscribes to XFixes notifications; when
 * a step fails, later calls report no change or no value. Events arrive in one queue, so whichever
 * call takes them passes them through the same handler, which remembers ownership changes until
 * they are asked for. A mutex keeps two threads from taking each other's events.
 */
#include "mining/X11SelectionReader.h"

#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <array>
#include <cstdlib>
#include <mutex>

namespace korvanel {

namespace {

// The longest property accepted, in bytes. The protocol counts in 4-byte units, so the request
// asks for 262144 of them; a longer value is refused, not cut off.
constexpr quint32 maximumBytes = 1024 * 1024;
// Matches no property: events taken between reads answer nothing.
constexpr xcb_atom_t noProperty = ~xcb_atom_t(0);

template<class T>
struct FreeDeleter {
    // xcb allocates replies with malloc, so they must go back through free, not delete.
    void operator()(T* p) const { std::free(p); }
};
template<class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Creates the atom if the server does not have it yet. Each call waits for one reply; a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

struct X11SelectionReader::State {
    // Held for the whole of a read, so other callers may wait as long as that read's bound.
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    // The number XFixes events start at on this server. It is set last in the constructor, so a
    // nonzero value also means that the setup ran to its end.
    quint8 xfixesFirstEvent = 0;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmName = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    // A property of its own for each request, taken in turn, so the late
    // answer of an owner given up on cannot pass for the next one's.
    std::array<xcb_atom_t, 4> targets{};
    std::size_t nextTarget = 0;
    // Stays set until takeChange() collects it, even when the event was taken during a read.
    bool changed = false;
    // The owner the last change named (none: PRIMARY was given up).
    xcb_window_t owner = XCB_WINDOW_NONE;

    bool connected() const { return connection && window != XCB_WINDOW_NONE && xfixesFirstEvent != 0; }

    // Takes one event: notes a change of PRIMARY; returns the answer to
    // `property` when this is it.
    std::optional<xcb_selection_notify_event_t> handle(xcb_generic_event_t* event, xcb_atom_t property)
    {
        // The top bit marks events sent by another client, as a selection owner's answer is: 159
        // becomes 31, XCB_SELECTION_NOTIFY. Without the mask no such answer would be recognised.
        const quint8 type = event->response_type & 0x7f;
        if (type == quint8(xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)) {
            const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->selection == XCB_ATOM_PRIMARY) {
                changed = true;
                owner = notify->owner;
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            // An owner that refuses the conversion names no property, so XCB_ATOM_NONE counts as
            // an answer too.
            if (notify->requestor == window && notify->selection == XCB_ATOM_PRIMARY
                && (notify->property == property || notify->property == XCB_ATOM_NONE))
                return *notify;
        }
        return std::nullopt;
    }

    void drainEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            (void)handle(event, noProperty);
            std::free(event);
        }
    }

    // Returns nothing for a missing, oversized, incremental or non-8-bit property, but an empty
    // string for one that exists with no bytes. With `remove`, the server deletes the property
    // once it has been read completely.
    std::optional<QString> propertyText(xcb_window_t owner, xcb_atom_t property, xcb_atom_t type, bool remove)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, remove ? 1 : 0, owner, property, type, 0, maximumBytes / 4);
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
        if (!reply || reply->format != 8 || reply->bytes_after > 0 || reply->type == incr || reply->type == XCB_ATOM_NONE)
            return std::nullopt;
        const int length = xcb_get_property_value_length(reply.get());
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return QString::fromUtf8(bytes, length);
    }
};

X11SelectionReader::X11SelectionReader() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    s.connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(s.connection)) {
        // xcb_connect returns an object even on failure, and that object must still be released.
        xcb_disconnect(s.connection);
        s.connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(s.connection));
    // The display name may pick a screen: for ":0.1" the number is 1, and the iterator moves on
    // once to reach its root.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    s.root = screens.data->root;

    // This reply belongs to xcb's cache and must not be freed, hence the plain pointer.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(s.connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // XFixes expects a client to negotiate the version before it makes other requests.
    const xcb_xfixes_query_version_cookie_t version = xcb_xfixes_query_version(s.connection, 5, 0);
    const Reply<xcb_xfixes_query_version_reply_t> versionReply(xcb_xfixes_query_version_reply(s.connection, version, nullptr));
    if (!versionReply)
        return;

    // The window is not mapped. It exists to be the requestor of conversions and the target of
    // change notifications.
    s.window = xcb_generate_id(s.connection);
    xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.window, s.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    s.utf8String = internAtom(s.connection, "UTF8_STRING");
    s.incr = internAtom(s.connection, "INCR");
    s.activeWindow = internAtom(s.connection, "_NET_ACTIVE_WINDOW");
    s.wmName = internAtom(s.connection, "_NET_WM_NAME");
    s.wmPid = internAtom(s.connection, "_NET_WM_PID");
    for (std::size_t i = 0; i < s.targets.size(); ++i)
        s.targets[i] =
            internAtom(s.connection, QByteArray("KORVANEL_SELECTION_" + QByteArray::number(qulonglong(i))).constData());
    // The last two events cover an owner that disappears without giving the selection up, by
    // losing its window or its connection.
    xcb_xfixes_select_selection_input(s.connection, s.window, XCB_ATOM_PRIMARY,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(s.connection);
    s.xfixesFirstEvent = xfixes->first_event;
}

X11SelectionReader::~X11SelectionReader()
{
    if (m_state->connection)
        xcb_disconnect(m_state->connection);
}

bool X11SelectionReader::isConnected() const
{
    return m_state->connected();
}

// Several changes since the last call are reported as one, and reporting clears the flag.
bool X11SelectionReader::takeChange()
{
    State& s = *m_state;
    const std::lock_guard lock(s.mutex);
    if (!s.connected())
        return false;
    // A round trip, so every notification the server sent before it is here.
    const Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(s.connection, xcb_get_input_focus(s.connection), nullptr));
    s.drainEvents();
    return std::exchange(s.changed, false);
}

// Uses the owner from the last event taken and asks the server nothing, so call takeChange()
// first. With base 0x4a00000 and mask 0x1fffff, owner 0x4a00007 reduces to 0x4a00000 and matches.
bool X11SelectionReader::lastOwnerIsClient(quint32 resourceBase, quint32 resourceMask)
{
    State& s = *m_state;
    const std::lock_guard lock(s.mutex);
    // A client's windows carry its resource base in the bits outside its mask.
    return s.owner != XCB_WINDOW_NONE && (s.owner & ~resourceMask) == resourceBase;
}

std::optional<QString> X11SelectionReader::readPrimary(std::chrono::milliseconds bound)
{
    State& s = *m_state;
    const std::lock_guard lock(s.mutex);
    if (!s.connected())
        return std::nullopt;
    // Counted from after the lock is held, so time spent waiting for another caller does not
    // shorten the bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    s.drainEvents();
    const xcb_atom_t property = s.targets[s.nextTarget];
    s.nextTarget = (s.nextTarget + 1) % s.targets.size();
    // Clears what an earlier answer may have left under this atom, since the four are reused in
    // rotation.
    xcb_delete_property(s.connection, s.window, property);
    xcb_convert_selection(s.connection, s.window, XCB_ATOM_PRIMARY, s.utf8String, property, XCB_CURRENT_TIME);
    xcb_flush(s.connection);

    while (!xcb_connection_has_error(s.connection)) {
        // xcb's queue must be checked before sleeping: an event already read from the socket no
        // longer makes the descriptor readable.
        xcb_generic_event_t* event = xcb_poll_for_event(s.connection);
        if (!event) {
            // Rounds down, so less than a whole millisecond left counts as expired.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            // The result of poll is not needed: after data, a timeout or a signal, the loop checks
            // the queue and the deadline again.
            pollfd descriptor{xcb_get_file_descriptor(s.connection), POLLIN, 0};
            (void)poll(&descriptor, 1, int(left.count()));
            continue;
        }
        // The answer is a copy, so the event can be freed before it is used. Ownership changes met
        // here are kept for takeChange().
        const std::optional<xcb_selection_notify_event_t> answer = s.handle(event, property);
        std::free(event);
        if (!answer)
            continue;
        if (answer->property == XCB_ATOM_NONE)
            return std::nullopt; // the owner cannot give UTF-8 text
        return s.propertyText(s.window, property, XCB_GET_PROPERTY_TYPE_ANY, true);
    }
    return std::nullopt;
}

std::optional<X11SelectionReader::ActiveWindow> X11SelectionReader::activeWindow()
{
    State& s = *m_state;
    const std::lock_guard lock(s.mutex);
    if (!s.connected() || s.activeWindow == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_get_property_cookie_t cookie = xcb_get_property(s.connection, 0, s.root, s.activeWindow, XCB_ATOM_WINDOW, 0, 1);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(s.connection, cookie, nullptr));
    // The length is in bytes; an empty property would leave no window id to read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;

    ActiveWindow active;
    active.title = s.propertyText(window, s.wmName, s.utf8String, false);
    // Falls back to the older WM_NAME for windows without a usable _NET_WM_NAME. If that is empty
    // too, the title is left unset.
    if (!active.title || active.title->isEmpty())
        active.title = s.propertyText(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, false);
    if (active.title && active.title->isEmpty())
        active.title.reset();
    // The window may close between these requests. The reply is then null, and the process ID
    // keeps its initial value while the rest is still returned.
    const xcb_get_property_cookie_t pidCookie = xcb_get_property(s.connection, 0, window, s.wmPid, XCB_ATOM_CARDINAL, 0, 1);
    const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(s.connection, pidCookie, nullptr));
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
        active.processID = qint64(*static_cast<const quint32*>(xcb_get_property_value(pid.get())));
    return active;
}

} // namespace korvanel
