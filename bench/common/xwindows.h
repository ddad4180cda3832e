#pragma once

// An X connection that hears the maps of top-level windows, and what the
// benchmarks ask of such a window: its title, and whether it is a normal
// window on the screen.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

struct xcb_connection_t;

// An X reply freed with the C library, as xcb asks.
template <typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XReply<T> ownReply(T *reply)
{
    return XReply<T>(reply, &std::free);
}

class XWindows
{
public:
    // Connects to $DISPLAY and listens to the maps of top-level windows at
    // once, so that none is missed.
    XWindows();
    ~XWindows();
    XWindows(const XWindows &) = delete;
    XWindows &operator=(const XWindows &) = delete;

    xcb_connection_t *Connection() const { return m_connection; }
    // Why there is no connection.
    const std::string &Error() const { return m_error; }
    std::uint32_t Root() const { return m_root; }
    std::uint32_t NetWmName() const { return m_netWmName; }
    std::uint32_t WindowType() const { return m_windowType; }

    std::uint32_t Atom(const char *name) const;
    std::string Title(std::uint32_t window) const;
    // Shown, not a menu or tooltip, and of the normal type (a window that
    // names no type is normal; of several, the first is the one it wants).
    bool IsNormalMapped(std::uint32_t window) const;

private:
    xcb_connection_t *m_connection = nullptr;
    std::string m_error;
    std::uint32_t m_root = 0;
    std::uint32_t m_netWmName = 0, m_utf8String = 0, m_windowType = 0, m_typeNormal = 0;
};
