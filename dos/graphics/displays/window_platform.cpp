#include "window_platform.h"

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace graphics::displays {

namespace {

std::string environment(char const* name)
{
    char const* value = std::getenv(name);
    return value ? value : "";
}

bool x_display_connects()
{
    if (environment("DISPLAY").empty())
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool const ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

bool wayland_display_connects()
{
    std::string path = environment("WAYLAND_DISPLAY");
    if (path.empty())
        return false;
    if (path.front() != '/') {
        std::string const runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool const ok = ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool qt_has_plugin(char const* name_part)
{
    QDir const platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({ QString("*%1*").arg(name_part) }, QDir::Files).isEmpty();
}

std::string describe_environment()
{
    std::string const display = environment("DISPLAY");
    std::string const wayland = environment("WAYLAND_DISPLAY");
    if (display.empty() && wayland.empty())
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string text;
    if (!display.empty())
        text += "DISPLAY=" + display;
    if (!wayland.empty())
        text += std::string(text.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
    return "cannot connect to " + text;
}

}

WindowPlatform find_window_platform(bool forced)
{
    std::string const chosen = environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        // "name:options;fallback": the first entry decides.
        std::string const first = chosen.substr(0, chosen.find(';'));
        std::string const name = first.substr(0, first.find(':'));
        if (name == "xcb") {
            if (x_display_connects())
                return { true, {}, {} };
            return { false, {}, "no X display for QT_QPA_PLATFORM=xcb: " + describe_environment() };
        }
        if (name.rfind("wayland", 0) == 0) {
            if (wayland_display_connects() && qt_has_plugin("wayland"))
                return { true, {}, {} };
            return { false, {}, "no Wayland display for QT_QPA_PLATFORM=" + chosen + ": " + describe_environment() };
        }
        if (forced)
            return { true, {}, {} };
        return { false, {}, "QT_QPA_PLATFORM=" + chosen + " shows no window on a display" };
    }
    if (wayland_display_connects() && qt_has_plugin("wayland"))
        return { true, "wayland", {} };
    if (x_display_connects())
        return { true, "xcb", {} };
    return { false, {}, "no graphical display is reachable (" + describe_environment() + ")" };
}

}
