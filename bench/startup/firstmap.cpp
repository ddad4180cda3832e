/*
 * Waits for the program's main window to be mapped, using the X server's own events. Events are
 * drained without blocking. A MapNotify reported on the root either matches at once or the window
 * is remembered and watched for property changes, so a title or window type set after the map can
 * still match later. Unmap and destroy stop the watching. After each batch of events the loop
 * checks the connection, the program and the deadline in that order, then flushes and sleeps in
 * poll. The result's time is taken when the matching event is read, not when poll returned.
 */
#include "firstmap.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

// A match needs both m_x's IsNormalMapped check on the window and its title containing titlePart.
bool FirstMapWatcher::isMainWindow(std::uint32_t window, const std::string &titlePart) const
{
    return m_x.IsNormalMapped(window) && m_x.Title(window).find(titlePart) != std::string::npos;
}

FirstMapResult FirstMapWatcher::WaitForWindow(const std::string &titlePart, std::chrono::milliseconds timeout,
                                              const std::function<bool()> &stillRunning)
{
    if (!m_x.Connection())
        return {std::nullopt, "cannot connect to the X display"};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Mapped top-level windows that did not match yet: a title set after the
    // map still counts, from the moment it is set.
    std::set<uint32_t> mappedOthers;
    // The connection's socket, polled for input so the wait ends as soon as the server sends
    // anything.
    pollfd fd{xcb_get_file_descriptor(m_x.Connection()), POLLIN, 0};

    for (;;) {
        while (auto event = ownReply(xcb_poll_for_event(m_x.Connection()))) {
            const auto now = std::chrono::steady_clock::now();
            // The high bit only marks events delivered by SendEvent, so it is masked off before
            // the type is compared.
            switch (event->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
                // Only maps reported on the root, which are its own children, count;
                // override-redirect windows such as menus and tooltips are skipped.
                if (map->event != m_x.Root() || map->override_redirect)
                    break;
                if (isMainWindow(map->window, titlePart))
                    return {now, {}};
                mappedOthers.insert(map->window);
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // The request is queued here and reaches the server at the flush before the next
                // poll.
                xcb_change_window_attributes(m_x.Connection(), map->window, XCB_CW_EVENT_MASK, &mask);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
                // Only a change to the title or the window type of a remembered window can turn a
                // non-match into a match.
                if (mappedOthers.count(property->window)
                    && (property->atom == m_x.NetWmName() || property->atom == XCB_ATOM_WM_NAME
                        || property->atom == m_x.WindowType())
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
        if (xcb_connection_has_error(m_x.Connection()))
            return {std::nullopt, "lost the connection to the X display"};
        if (!stillRunning())
            return {std::nullopt, "the program ended before its window was shown"};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {std::nullopt, "no window titled \"" + titlePart + "\" within the time limit"};
        // Without this flush, queued requests such as the property subscription would wait unsent
        // while the loop sleeps.
        xcb_flush(m_x.Connection());
        // Wakes on the next event; the cap only bounds how late a dead
        // program is noticed.
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}
