#pragma once

// Before a program starts Qt's GUI: which platform plugin can show a window
// here, found by connecting to the display the environment names. Qt ends
// the process with an abort when its platform fails to start; a program
// that asks first can say why and end in its own way.

#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace display_probe {

// The probe's own connection to the X server, kept open until Qt has made
// its own: a bare X server resets when its last client leaves, and a
// connection made during the reset fails.
class XConnection {
public:
    XConnection() = default;
    explicit XConnection(xcb_connection_t* connection)
        : m_connection(connection)
    {
    }
    XConnection(XConnection&& other) noexcept;
    XConnection& operator=(XConnection&& other) noexcept;
    XConnection(XConnection const&) = delete;
    XConnection& operator=(XConnection const&) = delete;
    ~XConnection();

    bool is_open() const { return m_connection != nullptr; }
    void close();

private:
    xcb_connection_t* m_connection = nullptr;
};

struct Platform {
    bool reachable = false;
    // The plugin to ask Qt for when QT_QPA_PLATFORM names none: "wayland" or
    // "xcb". Empty: QT_QPA_PLATFORM decides.
    std::string platform;
    // Why there is no window, when not reachable.
    std::string problem;
    // The environment names a platform that is not installed: worth telling
    // even when a window was not asked for by name.
    bool misconfigured = false;
    // Open when the platform is X.
    XConnection x;
};

// Looks at QT_SCALE_FACTOR (one no window can be shown at is refused as
// misconfigured), QT_QPA_PLATFORM ("name:options;fallback;..."), DISPLAY,
// WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM_PLUGIN_PATH and
// QT_PLUGIN_PATH, as Qt will. With `trust_named`, a QT_QPA_PLATFORM entry
// naming an installed plugin that needs no display (offscreen, vnc, ...) is
// taken; without, only an X or Wayland display counts.
Platform find_platform(bool trust_named);

// A value from outside (an environment variable, a path) as a message can
// quote it: control characters, which a terminal would act on, are written
// as escapes (\e, \x07, \u009b), and so are bytes that are no UTF-8; a
// backslash is doubled, so what is shown stays unambiguous.
std::string shown_value(std::string_view);

// A value from outside (an environment variable, a path) as a message can
// quote it: control characters, which a terminal would act on, are written
// as escapes (\e, \x07, \u009b), and so are bytes that are no UTF-8; a
// backslash is doubled, so what is shown stays unambiguous.
std::string shown_value(std::string_view);

// Whether one of `folders` holds a Qt platform plugin for `name` (in any
// case), found as Qt finds it: by the keys in the plugins' metadata.
bool platform_plugin_installed(std::string const& name, std::vector<std::string> const& folders);

}
