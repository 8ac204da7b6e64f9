// Waits (up to 20 s) until a window manager owns the WM_S0 selection of the
// display's first screen and has announced itself on the root window
// (_NET_SUPPORTING_WM_CHECK); exits 0 then, else 1.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Interns with only_if_exists 0, so a name nobody has used yet still gets an atom, the same one a
// window manager starting later will see. A failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// Asks the server afresh on each call. Ownership comes first; without an owner the property is not
// requested.
bool managed(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t selection, xcb_atom_t check)
{
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!owned)
        return false;
    xcb_get_property_reply_t* property =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // The length is in bytes: one 32-bit window id makes 4. A missing property, or one of another
    // type, has length 0.
    const bool announced = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
    return announced;
}

} // namespace

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error is checked here rather than
    // null.
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t selection = atom(connection, "WM_S0");
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool done = false;
    // The check runs before the clock is read, so a state reached during the last sleep still
    // counts.
    while (!(done = managed(connection, root, selection, check)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    xcb_disconnect(connection);
    return done ? 0 : 1;
}
