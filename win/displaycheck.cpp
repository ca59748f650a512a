/*
 * Decides which Qt platform can start by trying real connections instead of trusting that a
 * variable is set. A platform named in the environment is checked and then left to Qt; with none
 * named, Wayland is tried first and X second. Each probe opens its own connection and closes it at
 * once, so nothing is kept for Qt to reuse. When nothing is reachable, the result carries a
 * sentence that says which variables were tried.
 */
#include "displaycheck.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace displaycheck {

namespace {

    // Unset and empty both come back as an empty string, so callers need only one test.
    std::string variable(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

    // xcb reads DISPLAY itself: local and TCP displays, the authority file.
    bool xconnects()
    {
        if (variable("DISPLAY").empty())
            return false;
        // xcb_connect reports failure through a connection object in an error state, so the error
        // has to be asked for, and even a failed connection has to be released.
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool ok = connection && xcb_connection_has_error(connection) == 0;
        if (connection)
            xcb_disconnect(connection);
        return ok;
    }

    // WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or an absolute path.
    bool waylandconnects()
    {
        std::string path = variable("WAYLAND_DISPLAY");
        if (path.empty())
            return false;
        if (path.front() != '/') {
            const std::string runtime = variable("XDG_RUNTIME_DIR");
            if (runtime.empty())
                return false;
            path = runtime + "/" + path;
        }
        sockaddr_un address {};
        // The terminating zero must fit too: a path as long as sun_path is refused, one a byte
        // shorter is copied whole.
        if (path.size() >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Being accepted by the socket is the whole test; no Wayland message is exchanged.
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    // A compositor may be running while Qt has no Wayland plugin installed, so callers ask for
    // both. The wildcard accepts any plugin file with "wayland" in its name.
    bool haswaylandplugin()
    {
        const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        return !platforms.entryList({ QStringLiteral("*wayland*") }, QDir::Files).isEmpty();
    }

    // Qt's platform plugins are libq<name>.so in its plugin folder or in
    // QT_QPA_PLATFORM_PLUGIN_PATH; a name with no plugin would make Qt abort.
    bool hasplugin(const std::string& name)
    {
        QStringList folders { QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms") };
        const std::string extra = variable("QT_QPA_PLATFORM_PLUGIN_PATH");
        if (!extra.empty())
            folders.prepend(QString::fromStdString(extra));
        const QString file = QStringLiteral("libq") + QString::fromStdString(name) + QStringLiteral(".so");
        for (const QString& folder : folders)
            if (QDir(folder).exists(file))
                return true;
        return false;
    }

    // With DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 this gives "cannot connect to DISPLAY=:0,
    // WAYLAND_DISPLAY=wayland-0"; an empty variable is left out.
    std::string whatisset()
    {
        const std::string display = variable("DISPLAY");
        const std::string wayland = variable("WAYLAND_DISPLAY");
        if (display.empty() && wayland.empty())
            return "neither DISPLAY nor WAYLAND_DISPLAY is set";
        std::string text = "cannot connect to ";
        if (!display.empty())
            text += "DISPLAY=" + display;
        if (!wayland.empty())
            text += (display.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
        return text;
    }

}

Choice choose()
{
    const std::string named = variable("QT_QPA_PLATFORM");
    if (!named.empty()) {
        // "name:options;fallback;...": the first entry is tried first; a
        // fallback can still save the start, so only a lone xcb or wayland
        // is checked.
        if (named.find(';') != std::string::npos)
            return { true, {}, {} };
        // Options after the colon are cut off: "vnc:size=800x600" is looked up as "vnc". Without a
        // colon, find gives npos and the whole text is the name.
        const std::string name = named.substr(0, named.find(':'));
        // When X does answer, control goes on to the plugin check below, so xcb needs both a
        // display and its plugin.
        if (name == "xcb" && !xconnects())
            return { false, {}, "no X display for QT_QPA_PLATFORM=" + named + ": " + whatisset() };
        // Matches by prefix, so variants such as "wayland-egl" get the same check.
        if (name.rfind("wayland", 0) == 0) {
            if (!(waylandconnects() && haswaylandplugin()))
                return { false, {}, "no Wayland display for QT_QPA_PLATFORM=" + named + ": " + whatisset() };
            return { true, {}, {} };
        }
        if (!hasplugin(name))
            return { false, {}, "QT_QPA_PLATFORM=" + named + " names no installed Qt platform" };
        return { true, {}, {} };
    }
    // Wayland comes before X, so a session that offers both gets "wayland".
    if (waylandconnects() && haswaylandplugin())
        return { true, "wayland", {} };
    if (xconnects())
        return { true, "xcb", {} };
    return { false, {}, whatisset() };
}

}
