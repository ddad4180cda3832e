#pragma once

// Drives a program's main window on an X display the way a user would: keys
// through the XTest extension, and watches what the user would see: maps,
// titles and painting (Damage extension).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/xwindows.h"


using Clock = std::chrono::steady_clock;

class XSession
{
public:
    // Connects to $DISPLAY and listens to the root's children at once; make
    // it before starting the program so no map is missed.
    XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool IsConnected() const { return m_x.Connection() != nullptr; }
    const std::string &Error() const { return m_error; }

    // Handles the events that arrived, waiting up to `wait` for the first.
    void Pump(std::chrono::milliseconds wait);

    // A mapped top-level window of the normal type whose title contains all
    // the parts; 0 when there is none now.
    std::uint32_t FindWindow(const std::vector<std::string> &titleParts);
    // The newest mapped top-level window other than `besides` (a dialog), 0
    // when there is none.
    std::uint32_t NewestOtherWindow(std::uint32_t besides) const;
    std::string Title(std::uint32_t window) const { return m_x.Title(window); }

    // Painting of the window (and its children) from now on: the time of
    // every drawing the server reports is recorded.
    bool WatchPainting(std::uint32_t window);
    const std::vector<Clock::time_point> &Paints() const { return m_paints; }
    std::optional<Clock::time_point> FirstPaintAfter(Clock::time_point when) const;

    // Focus and pointer, as a window manager would give them.
    void Focus(std::uint32_t window);
    void PointerInto(std::uint32_t window);

    // Keys: a keysym pressed and released, with Control and Shift held when
    // asked. Returns false when the keymap has no key for it.
    bool Key(std::uint32_t keysym, bool control = false, bool shift = false);
    // Types the text (ASCII letters, digits, space, "/" and ".").
    bool Type(const std::string &text);
    void Flush();

private:
    std::uint8_t keycodeOf(std::uint32_t keysym, bool &needsShift) const;
    void loadKeymap();
    void handle(void *event);

    XWindows m_x;
    std::string m_error;
    std::uint8_t m_damageEvent = 0;
    bool m_hasDamage = false;
    std::vector<std::uint32_t> m_mapped; // top-level windows, oldest first
    std::vector<Clock::time_point> m_paints;
    std::uint8_t m_minKeycode = 8;
    int m_keysymsPerCode = 0;
    std::vector<std::uint32_t> m_keymap;
};

// Processor time of a whole process (all its threads) in seconds, from the
// scheduler's own nanosecond counters; negative when it is gone.
double ProcessCpuSeconds(int pid);
// Resident size of a process in bytes; 0 when it is gone.
double ProcessRssBytes(int pid);
