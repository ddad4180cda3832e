/*
 * Implements XSession on top of the XWindows connection, and adds two helpers that read a
 * process's CPU time and resident size from /proc. The constructor checks for the Damage and XTest
 * extensions and loads the keyboard map. Pump passes each queued X event to handle, which records
 * top-level maps, unmaps and destroys in m_mapped and the arrival time of each Damage event in
 * m_paints. FindWindow, NewestOtherWindow and FirstPaintAfter read only those vectors, so they
 * only know about events a Pump has already taken in. Key and Type turn keysyms into keycodes
 * through the loaded map and send the key presses through XTest.
 */
#include "xsession.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Keysyms that Key looks up in the loaded keymap to find the modifier keys it holds down.
constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kControlL = 0xffe3;

} // namespace

// Damage is optional and only sets m_hasDamage. A missing XTest only sets m_error. In both cases
// construction goes on and the keymap is still loaded.
XSession::XSession()
{
    if (!m_x.Connection()) {
        m_error = m_x.Error();
        return;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_x.Connection(), &xcb_damage_id);
    if (damage && damage->present) {
        auto version = ownReply(xcb_damage_query_version_reply(m_x.Connection(),
            xcb_damage_query_version(m_x.Connection(), XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
        m_hasDamage = version != nullptr;
        // Damage events are numbered from the extension's first event code, so this is the
        // response type that handle compares against.
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_x.Connection(), &xcb_test_id);
    if (!xtest || !xtest->present)
        m_error = "the X server has no XTest extension";
    loadKeymap();
}

void XSession::handle(void *raw)
{
    const auto *event = static_cast<xcb_generic_event_t *>(raw);
    const auto now = Clock::now();
    // Clearing the top bit removes the X protocol's "sent by SendEvent" flag, so events of the
    // same kind compare equal.
    const uint8_t type = event->response_type & 0x7f;
    if (m_hasDamage && type == m_damageEvent) {
        // Times come from a steady clock and are appended in arrival order, so m_paints stays
        // sorted, which the lower_bound in FirstPaintAfter requires.
        m_paints.push_back(now);
        return;
    }
    switch (type) {
    case XCB_MAP_NOTIFY: {
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        // Only windows reported on the root are kept, and override-redirect ones (those bypassing
        // the window manager) are skipped. Appending keeps the newest at the back.
        if (map->event == m_x.Root() && !map->override_redirect)
            m_mapped.push_back(map->window);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto window = reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
        // Removes every copy of the window, so a window mapped twice leaves no stale entry.
        m_mapped.erase(std::remove(m_mapped.begin(), m_mapped.end(), window), m_mapped.end());
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto window = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
        m_mapped.erase(std::remove(m_mapped.begin(), m_mapped.end(), window), m_mapped.end());
        break;
    }
    default:
        break;
    }
}

void XSession::Pump(std::chrono::milliseconds wait)
{
    if (!m_x.Connection())
        return;
    // Flushes first so requests made since the last call reach the server before waiting for their
    // effects.
    xcb_flush(m_x.Connection());
    bool any = false;
    while (auto event = ownReply(xcb_poll_for_event(m_x.Connection()))) {
        handle(event.get());
        any = true;
    }
    // If something has already arrived, it returns without waiting. It blocks on the socket only
    // when the queue was empty and wait is positive.
    if (any || wait.count() <= 0)
        return;
    pollfd fd{xcb_get_file_descriptor(m_x.Connection()), POLLIN, 0};
    // After one poll wakeup it drains whatever is readable once; it does not wait again for the
    // rest of the interval.
    if (poll(&fd, 1, static_cast<int>(wait.count())) > 0)
        while (auto event = ownReply(xcb_poll_for_event(m_x.Connection())))
            handle(event.get());
}

std::uint32_t XSession::FindWindow(const std::vector<std::string> &titleParts)
{
    // Goes newest first, so when several windows match, the one mapped last wins. An empty
    // titleParts matches any normal mapped window.
    for (auto it = m_mapped.rbegin(); it != m_mapped.rend(); ++it) {
        const std::string title = m_x.Title(*it);
        const bool all = std::all_of(titleParts.begin(), titleParts.end(),
                                     [&title](const std::string &part) { return title.find(part) != std::string::npos; });
        if (all && m_x.IsNormalMapped(*it))
            return *it;
    }
    return 0;
}

std::uint32_t XSession::NewestOtherWindow(std::uint32_t besides) const
{
    // Unlike FindWindow, this does not check the window type or title, so any tracked top-level
    // window qualifies.
    for (auto it = m_mapped.rbegin(); it != m_mapped.rend(); ++it)
        if (*it != besides)
            return *it;
    return 0;
}

bool XSession::WatchPainting(std::uint32_t window)
{
    if (!m_hasDamage)
        return false;
    const xcb_damage_damage_t damage = xcb_generate_id(m_x.Connection());
    // The checked request plus xcb_request_check waits a round trip, so the return value says
    // whether the server accepted the window. Raw-rectangle level can report several events for
    // one drawing, and each adds a time.
    auto error = ownReply(xcb_request_check(m_x.Connection(), xcb_damage_create_checked(m_x.Connection(), damage, window,
        XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)));
    return error == nullptr;
}

std::optional<Clock::time_point> XSession::FirstPaintAfter(Clock::time_point when) const
{
    // lower_bound gives the first paint at or after when, not strictly after. For paints at
    // t=10,20,30 and when=20, it returns 20.
    auto it = std::lower_bound(m_paints.begin(), m_paints.end(), when);
    if (it == m_paints.end())
        return std::nullopt;
    return *it;
}

void XSession::Focus(std::uint32_t window)
{
    xcb_set_input_focus(m_x.Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_x.Connection());
}

void XSession::PointerInto(std::uint32_t window)
{
    auto geometry = ownReply(xcb_get_geometry_reply(m_x.Connection(), xcb_get_geometry(m_x.Connection(), window), nullptr));
    if (!geometry)
        return;
    // Moves the pointer to the window's centre in window coordinates. For example, an 800x600
    // window gives (400,300). A window whose geometry cannot be read leaves the pointer where it
    // is.
    xcb_warp_pointer(m_x.Connection(), XCB_NONE, window, 0, 0, 0, 0, static_cast<int16_t>(geometry->width / 2),
                     static_cast<int16_t>(geometry->height / 2));
    xcb_flush(m_x.Connection());
}

void XSession::loadKeymap()
{
    if (!m_x.Connection())
        return;
    const xcb_setup_t *setup = xcb_get_setup(m_x.Connection());
    m_minKeycode = setup->min_keycode;
    // Covers every keycode the server defines. For example, min 8 and max 255 gives 248 codes.
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto reply = ownReply(xcb_get_keyboard_mapping_reply(m_x.Connection(),
        xcb_get_keyboard_mapping(m_x.Connection(), setup->min_keycode, count), nullptr));
    if (!reply)
        return;
    m_keysymsPerCode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    // A flat table with m_keysymsPerCode entries per keycode. Entry code*m_keysymsPerCode+level is
    // the keysym at that level for keycode m_minKeycode+code.
    m_keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
}

std::uint8_t XSession::keycodeOf(std::uint32_t keysym, bool &needsShift) const
{
    if (m_keysymsPerCode == 0)
        return 0;
    // All keycodes are scanned at level 0 before level 1, so an unshifted match wins. For example,
    // 'a' is found plainly, while 'A' is found at level 1 of the same key and sets needsShift.
    for (int level = 0; level < std::min(2, m_keysymsPerCode); ++level)
        for (size_t code = 0; code * m_keysymsPerCode < m_keymap.size(); ++code)
            if (m_keymap[code * m_keysymsPerCode + level] == keysym) {
                needsShift = level == 1;
                return static_cast<uint8_t>(m_minKeycode + code);
            }
    // 0 means no key was found. It can never be a real keycode because the X protocol's minimum
    // keycode is at least 8.
    return 0;
}

bool XSession::Key(std::uint32_t keysym, bool control, bool shift)
{
    bool needsShift = false;
    const uint8_t code = keycodeOf(keysym, needsShift);
    if (code == 0)
        return false;
    bool dummy = false;
    const uint8_t controlCode = keycodeOf(kControlL, dummy);
    const uint8_t shiftCode = keycodeOf(kShiftL, dummy);
    // A keysym that exists only at the shifted level forces Shift even when the caller did not ask
    // for it.
    shift = shift || needsShift;
    auto fake = [this](uint8_t type, uint8_t detail) {
        xcb_test_fake_input(m_x.Connection(), type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    // Modifiers are pressed before the key and released after it, in reverse order, so the key
    // event is seen with Control and Shift held.
    if (control)
        fake(XCB_KEY_PRESS, controlCode);
    if (shift)
        fake(XCB_KEY_PRESS, shiftCode);
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    if (shift)
        fake(XCB_KEY_RELEASE, shiftCode);
    if (control)
        fake(XCB_KEY_RELEASE, controlCode);
    // The fake events are only buffered until this flush sends them.
    xcb_flush(m_x.Connection());
    return true;
}

bool XSession::Type(const std::string &text)
{
    for (const char c : text)
        if (!Key(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void XSession::Flush()
{
    if (m_x.Connection())
        xcb_flush(m_x.Connection());
}

double ProcessCpuSeconds(int pid)
{
    // /proc/PID/stat keeps the time of threads that have ended too (and of
    // children the program waited for), which a walk over the live threads
    // would miss.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // An unreadable file, for example a process that has exited, gives -1.
    if (!std::getline(stat, text))
        return -1;
    // The command name in parentheses can itself contain spaces and ')', so the last ')' marks
    // where it ends.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping ") " leaves the state field as the first token, which the loop numbers as 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime, stime, cutime, cstime are 14-17.
    for (int number = 3; number <= 17 && fields >> field; ++number)
        if (number >= 14)
            ticks += std::stod(field);
    // The fields are in clock ticks. For example, 250 ticks at 100 ticks per second gives 2.5
    // seconds.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double ProcessRssBytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}
