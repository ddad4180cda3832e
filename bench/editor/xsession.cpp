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

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kControlL = 0xffe3;

} // namespace

XSession::XSession()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        m_error = "cannot connect to the X display";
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

    // Maps of top-level windows.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (auto error = own(xcb_request_check(m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask)))) {
        m_error = "cannot listen to the root window";
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (damage && damage->present) {
        auto version = own(xcb_damage_query_version_reply(m_connection,
            xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
        m_hasDamage = version != nullptr;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        m_error = "the X server has no XTest extension";
    loadKeymap();
}

XSession::~XSession()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t XSession::atom(const char *name) const
{
    auto reply = own(xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

void XSession::handle(void *raw)
{
    const auto *event = static_cast<xcb_generic_event_t *>(raw);
    const auto now = Clock::now();
    const uint8_t type = event->response_type & 0x7f;
    if (m_hasDamage && type == m_damageEvent) {
        m_paints.push_back(now);
        return;
    }
    switch (type) {
    case XCB_MAP_NOTIFY: {
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if (map->event == m_root && !map->override_redirect)
            m_mapped.push_back(map->window);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto window = reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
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
    if (!m_connection)
        return;
    xcb_flush(m_connection);
    bool any = false;
    while (auto event = own(xcb_poll_for_event(m_connection))) {
        handle(event.get());
        any = true;
    }
    if (any || wait.count() <= 0)
        return;
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(wait.count())) > 0)
        while (auto event = own(xcb_poll_for_event(m_connection)))
            handle(event.get());
}

std::string XSession::Title(std::uint32_t window) const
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

bool XSession::isNormalMapped(std::uint32_t window) const
{
    auto attributes = own(xcb_get_window_attributes_reply(m_connection,
        xcb_get_window_attributes(m_connection, window), nullptr));
    if (!attributes || attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    auto reply = own(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) == 0)
        return true;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == m_typeNormal;
}

std::uint32_t XSession::FindWindow(const std::vector<std::string> &titleParts)
{
    for (auto it = m_mapped.rbegin(); it != m_mapped.rend(); ++it) {
        const std::string title = Title(*it);
        const bool all = std::all_of(titleParts.begin(), titleParts.end(),
                                     [&title](const std::string &part) { return title.find(part) != std::string::npos; });
        if (all && isNormalMapped(*it))
            return *it;
    }
    return 0;
}

std::uint32_t XSession::NewestOtherWindow(std::uint32_t besides) const
{
    for (auto it = m_mapped.rbegin(); it != m_mapped.rend(); ++it)
        if (*it != besides)
            return *it;
    return 0;
}

bool XSession::WatchPainting(std::uint32_t window)
{
    if (!m_hasDamage)
        return false;
    const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
    auto error = own(xcb_request_check(m_connection, xcb_damage_create_checked(m_connection, damage, window,
        XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)));
    return error == nullptr;
}

std::optional<Clock::time_point> XSession::FirstPaintAfter(Clock::time_point when) const
{
    auto it = std::lower_bound(m_paints.begin(), m_paints.end(), when);
    if (it == m_paints.end())
        return std::nullopt;
    return *it;
}

void XSession::Focus(std::uint32_t window)
{
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void XSession::PointerInto(std::uint32_t window)
{
    auto geometry = own(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry)
        return;
    xcb_warp_pointer(m_connection, XCB_NONE, window, 0, 0, 0, 0, static_cast<int16_t>(geometry->width / 2),
                     static_cast<int16_t>(geometry->height / 2));
    xcb_flush(m_connection);
}

void XSession::loadKeymap()
{
    if (!m_connection)
        return;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_minKeycode = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto reply = own(xcb_get_keyboard_mapping_reply(m_connection,
        xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr));
    if (!reply)
        return;
    m_keysymsPerCode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    m_keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
}

std::uint8_t XSession::keycodeOf(std::uint32_t keysym, bool &needsShift) const
{
    if (m_keysymsPerCode == 0)
        return 0;
    for (int level = 0; level < std::min(2, m_keysymsPerCode); ++level)
        for (size_t code = 0; code * m_keysymsPerCode < m_keymap.size(); ++code)
            if (m_keymap[code * m_keysymsPerCode + level] == keysym) {
                needsShift = level == 1;
                return static_cast<uint8_t>(m_minKeycode + code);
            }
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
    shift = shift || needsShift;
    auto fake = [this](uint8_t type, uint8_t detail) {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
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
    xcb_flush(m_connection);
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
    if (m_connection)
        xcb_flush(m_connection);
}

double ProcessCpuSeconds(int pid)
{
    // /proc/PID/stat keeps the time of threads that have ended too (and of
    // children the program waited for), which a walk over the live threads
    // would miss.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime, stime, cutime, cstime are 14-17.
    for (int number = 3; number <= 17 && fields >> field; ++number)
        if (number >= 14)
            ticks += std::stod(field);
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
