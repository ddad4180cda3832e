#pragma once

// Watches an X display for the first map of a program's main window, so a
// start-up run ends on the X server's own event instead of a guessed sleep.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/xwindows.h"

struct FirstMapResult
{
    std::optional<std::chrono::steady_clock::time_point> mappedAt; // empty: no match
    std::string error;                                           // why there is none
};

class FirstMapWatcher
{
public:
    // Connects to $DISPLAY and starts listening at once; create it before
    // starting the program so no map can be missed.
    FirstMapWatcher() = default;
    FirstMapWatcher(const FirstMapWatcher &) = delete;
    FirstMapWatcher &operator=(const FirstMapWatcher &) = delete;

    bool IsConnected() const { return m_x.Connection() != nullptr; }

    // Waits until a top-level window of the normal type whose title contains
    // titlePart is mapped (a splash window with the same title does not
    // count). stillRunning is asked between events, so a program that dies
    // ends the wait early.
    FirstMapResult WaitForWindow(const std::string &titlePart, std::chrono::milliseconds timeout,
                                 const std::function<bool()> &stillRunning);

private:
    bool isMainWindow(std::uint32_t window, const std::string &titlePart) const;

    XWindows m_x;
};
