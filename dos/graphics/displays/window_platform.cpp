/*
 * Decides whether a Qt window could appear here by trying the display connections before any Qt
 * application is started. A set QT_QPA_PLATFORM rules the outcome: its first installed entry is
 * picked and then checked as X, Wayland or something else. Otherwise Wayland is tried first and X
 * second. The answer carries either the platform to use or a problem text built from the
 * environment. Nothing is cached, so each call connects anew.
 */
#include "window_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace graphics::displays {

namespace {

    // An unset variable and one set to nothing both come back as an empty string, and the callers
    // treat them alike.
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
        // xcb_connect returns an object even when connecting fails, so the error has to be asked
        // for, and the object must be disconnected in either case.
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
        // A bare name is a socket inside the runtime folder: wayland-0 with /run/user/1000 becomes
        // /run/user/1000/wayland-0. An absolute path is used as it stands.
        if (path.front() != '/') {
            std::string const runtime = environment("XDG_RUNTIME_DIR");
            if (runtime.empty())
                return false;
            path = runtime + "/" + path;
        }
        sockaddr_un address {};
        // The path must leave room for its terminating zero, which the copy below takes along; a
        // path as long as the array is already too long.
        if (path.size() >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Only shows that something accepts connections on the socket; no Wayland message is
        // exchanged.
        bool const ok = ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    bool qt_has_plugin(char const* name_part)
    {
        QDir const platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
        // Matches any part of the file name, so "wayland" also finds libqwayland-generic.so.
        return !platforms.entryList({ QString("*%1*").arg(name_part) }, QDir::Files).isEmpty();
    }

    // Keeps empty pieces: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece.
    // Callers that cannot use an empty piece must skip it.
    std::vector<std::string> split(std::string const& text, char separator)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            std::size_t const end = text.find(separator, start);
            // For the last piece end is npos, and substr cuts the oversized length down to what is
            // left.
            parts.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

    // Where Qt looks for platform plugins: its own folder and the ones the
    // environment adds.
    std::vector<std::string> platform_plugin_folders()
    {
        std::vector<std::string> folders;
        for (std::string const& folder : split(environment("QT_QPA_PLATFORM_PLUGIN_PATH"), ':'))
            if (!folder.empty())
                folders.push_back(folder);
        // These entries are general plugin folders, with platform plugins in a subfolder, while
        // the entries of the variable above name the platform folder itself.
        for (std::string const& folder : split(environment("QT_PLUGIN_PATH"), ':'))
            if (!folder.empty())
                folders.push_back(folder + "/platforms");
        folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
        return folders;
    }

    std::string lower(std::string text)
    {
        // tolower is undefined for negative values other than EOF, hence the detour through
        // unsigned char.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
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

// Qt reads the keys from the files without loading them; most plugins are
// also named after their key (libqxcb.so), but not all
// (libqwayland-generic.so is "wayland").
bool platform_plugin_installed(std::string const& name, std::vector<std::string> const& folders)
{
    // The name becomes part of a file name below, so a slash would lead the lookup out of the
    // folder.
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    QString const key = QString::fromStdString(name);
    for (std::string const& folder : folders) {
        QDir const dir(QString::fromStdString(folder));
        // The cheap check by file name comes first; only when it fails is the metadata of the
        // folder's libraries read.
        if (QFileInfo(dir.filePath("libq" + key + ".so")).isFile())
            return true;
        for (QString const& file : dir.entryList({ "*.so" }, QDir::Files)) {
            // A library without such metadata yields empty JSON values all along this chain, so it
            // simply contributes no keys.
            QJsonArray const keys = QPluginLoader(dir.filePath(file))
                                        .metaData()
                                        .value("MetaData")
                                        .toObject()
                                        .value("Keys")
                                        .toArray();
            for (QJsonValue const& each : keys)
                if (each.toString().compare(key, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

WindowPlatform find_window_platform(bool forced)
{
    std::string const chosen = environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        // "name:options;fallback;...": Qt passes over the names it has no
        // plugin for; the first one it has decides.
        std::vector<std::string> const folders = platform_plugin_folders();
        // For "foo;XCB:opt" with no foo plugin installed, foo is passed over and name becomes
        // "xcb", without its options.
        std::string name;
        for (std::string const& entry : split(chosen, ';')) {
            // Qt matches the names in any case.
            std::string const candidate = lower(entry.substr(0, entry.find(':')));
            if (platform_plugin_installed(candidate, folders)) {
                name = candidate;
                break;
            }
        }
        if (name.empty()) {
            std::string where;
            for (std::string const& folder : folders)
                where += (where.empty() ? "" : ", ") + folder;
            return { false, {},
                "QT_QPA_PLATFORM=" + chosen + " names no Qt platform plugin installed here (looked in "
                    + where + ")",
                true };
        }
        if (name == "xcb") {
            // In this whole branch the returned platform stays empty, so that Qt reads
            // QT_QPA_PLATFORM itself, with its options and fallbacks.
            if (x_display_connects())
                return { true, {}, {} };
            return { false, {}, "no X display for QT_QPA_PLATFORM=xcb: " + describe_environment() };
        }
        // A prefix test, so variants such as wayland-egl are checked the same way.
        if (name.rfind("wayland", 0) == 0) {
            if (wayland_display_connects() && qt_has_plugin("wayland"))
                return { true, {}, {} };
            return { false, {},
                "no Wayland display for QT_QPA_PLATFORM=" + chosen + ": " + describe_environment() };
        }
        // For other plugins there is no connection to try, so only the caller's explicit wish for
        // a window makes them count.
        if (forced)
            return { true, {}, {} };
        return { false, {}, "QT_QPA_PLATFORM=" + chosen + " shows no window on a display" };
    }
    // With no variable to guide Qt, the platform that answered is named in the result.
    if (wayland_display_connects() && qt_has_plugin("wayland"))
        return { true, "wayland", {} };
    if (x_display_connects())
        return { true, "xcb", {} };
    return { false, {}, "no graphical display is reachable (" + describe_environment() + ")" };
}

}
