/*
 * Implements the XWindows connection: the constructor connects to the default display, finds the
 * root of the screen it names, interns the four atoms once and subscribes to substructure
 * notifications on that root. If the connection or the subscription fails, the connection is left
 * null and Error holds the reason. Title and IsNormalMapped each make blocking round trips for one
 * window. Every reply goes through ownReply, so it is freed when it goes out of scope.
 */
#include "common/xwindows.h"

#include <xcb/xcb.h>

#include <cstring>
#include <utility>

XWindows::XWindows()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_error = "cannot connect to the X display";
        return;
    }
    // xcb_connect reports the default screen's number; the loop steps that many screens forward,
    // stopping early if the list runs out.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    m_netWmName = Atom("_NET_WM_NAME");
    m_utf8String = Atom("UTF8_STRING");
    m_windowType = Atom("_NET_WM_WINDOW_TYPE");
    m_typeNormal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");

    // SubstructureNotify on the root reports the map of every top-level
    // window; the checked request makes sure it is in force before we return.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // A non-null error reply means the subscription was refused; the connection is then closed
    // just as after a failed connect.
    if (auto error = ownReply(xcb_request_check(m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask)))) {
        m_error = "cannot listen to the root window";
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

XWindows::~XWindows()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t XWindows::Atom(const char *name) const
{
    auto reply = ownReply(xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    // With only_if_exists at 0 the server creates a missing atom; XCB_ATOM_NONE is returned only
    // when there is no reply.
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::string XWindows::Title(std::uint32_t window) const
{
    // Tries the UTF-8 _NET_WM_NAME first and then the older Latin WM_NAME; the first non-empty
    // value wins. Each read asks for 1024 four-byte units, so longer titles are cut.
    for (const auto &[property, type] : {std::pair{m_netWmName, m_utf8String},
                                         std::pair<uint32_t, uint32_t>{XCB_ATOM_WM_NAME, XCB_ATOM_STRING}}) {
        auto reply = ownReply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }
    return {};
}

bool XWindows::IsNormalMapped(std::uint32_t window) const
{
    auto attributes = ownReply(xcb_get_window_attributes_reply(m_connection,
        xcb_get_window_attributes(m_connection, window), nullptr));
    if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false; // menus, tooltips, or already gone again
    auto reply = ownReply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 32), nullptr));
    // A window with no type property, or with one whose format is not 32-bit, counts as normal.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) == 0)
        return true;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == m_typeNormal;
}
