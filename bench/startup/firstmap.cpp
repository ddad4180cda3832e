#include "firstmap.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

} // namespace

FirstMapWatcher::FirstMapWatcher()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    m_netWmName = atom("_NET_WM_NAME");
    m_utf8String = atom("UTF8_STRING");
    m_windowType = atom("_NET_WM_WINDOW_TYPE");
    m_typeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");

    // SubstructureNotify on the root reports the map of every top-level
    // window; the checked request makes sure it is in force before we return.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (auto error = own(xcb_request_check(m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask)))) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

FirstMapWatcher::~FirstMapWatcher()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t FirstMapWatcher::atom(const char *name) const
{
    auto reply = own(xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name), nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::string FirstMapWatcher::windowTitle(std::uint32_t window) const
{
    for (const auto &[property, type] : {std::pair{m_netWmName, m_utf8String},
                                         std::pair<uint32_t, uint32_t>{XCB_ATOM_WM_NAME, XCB_ATOM_STRING}}) {
        auto reply = own(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }
    return {};
}

bool FirstMapWatcher::hasNormalType(std::uint32_t window) const
{
    auto reply = own(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) == 0)
        return true; // no type given means a normal window
    // The first type is the one the window wants; later ones are fallbacks.
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == m_typeNormal;
}

bool FirstMapWatcher::isMainWindow(std::uint32_t window, const std::string &titlePart) const
{
    auto attributes = own(xcb_get_window_attributes_reply(m_connection,
        xcb_get_window_attributes(m_connection, window), nullptr));
    if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false; // menus, tooltips, or already gone again
    return windowTitle(window).find(titlePart) != std::string::npos && hasNormalType(window);
}

FirstMapResult FirstMapWatcher::WaitForWindow(const std::string &titlePart, std::chrono::milliseconds timeout,
                                              const std::function<bool()> &stillRunning)
{
    if (!m_connection)
        return {std::nullopt, "cannot connect to the X display"};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Mapped top-level windows that did not match yet: a title set after the
    // map still counts, from the moment it is set.
    std::set<uint32_t> mappedOthers;
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};

    for (;;) {
        while (auto event = own(xcb_poll_for_event(m_connection))) {
            const auto now = std::chrono::steady_clock::now();
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
                if (map->event != m_root || map->override_redirect)
                    break;
                if (isMainWindow(map->window, titlePart))
                    return {now, {}};
                mappedOthers.insert(map->window);
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_connection, map->window, XCB_CW_EVENT_MASK, &mask);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
                if (mappedOthers.count(property->window)
                    && (property->atom == m_netWmName || property->atom == XCB_ATOM_WM_NAME
                        || property->atom == m_windowType)
                    && isMainWindow(property->window, titlePart))
                    return {now, {}};
                break;
            }
            case XCB_UNMAP_NOTIFY:
                mappedOthers.erase(reinterpret_cast<const xcb_unmap_notify_event_t *>(event.get())->window);
                break;
            case XCB_DESTROY_NOTIFY:
                mappedOthers.erase(reinterpret_cast<const xcb_destroy_notify_event_t *>(event.get())->window);
                break;
            default:
                break;
            }
        }
        if (xcb_connection_has_error(m_connection))
            return {std::nullopt, "lost the connection to the X display"};
        if (!stillRunning())
            return {std::nullopt, "the program ended before its window was shown"};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {std::nullopt, "no window titled \"" + titlePart + "\" within the time limit"};
        xcb_flush(m_connection);
        // Wakes on the next event; the cap only bounds how late a dead
        // program is noticed.
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}
