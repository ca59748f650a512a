/*
 * Works out whether a Qt program can show a window here, and with which platform plugin, by
 * connecting to the displays the environment names. find_platform drives the rest: it refuses a
 * bad scale factor, gathers the plugin folders, then either picks a platform itself or walks the
 * entries of QT_QPA_PLATFORM. An entry counts only if its plugin is found, and an X or Wayland
 * entry also only if its display answers. A successful X connection travels out inside the
 * returned Platform, while a Wayland one is closed at once. Values from the environment pass
 * through shown_value before they enter a message composed here.
 */
#include "display_probe.h"
#include "process_start.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace display_probe {

// The source is left null, so exactly one object disconnects the connection. find_platform relies
// on this when it moves its local XConnection into the result.
XConnection::XConnection(XConnection&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

XConnection& XConnection::operator=(XConnection&& other) noexcept
{
    // Without this test a self-move would close the connection and then store null over it.
    if (this != &other) {
        close();
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

XConnection::~XConnection() { close(); }

// The member is nulled as the connection is handed to xcb_disconnect, so a second close, or the
// destructor after an explicit one, does nothing.
void XConnection::close()
{
    if (m_connection)
        xcb_disconnect(std::exchange(m_connection, nullptr));
}

namespace {

    // Unset and set-but-empty both come back as an empty string, so callers need a single test for
    // the two.
    std::string environment(char const* name)
    {
        char const* value = std::getenv(name);
        return value ? value : "";
    }

    // xcb reads DISPLAY itself: local and TCP displays, the authority file.
    XConnection connect_x()
    {
        if (environment("DISPLAY").empty())
            return {};
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection); // xcb hands out an error object even then
            return {};
        }
        return XConnection(connection);
    }

    // WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or an absolute path.
    bool wayland_connects()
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
        // Equality is refused too, because the copy below takes the terminating null: with a
        // sun_path of 108 bytes, the longest path accepted is 107.
        if (path.size() >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Nothing is sent; that something accepts the connection is the whole answer, so the
        // descriptor is closed on success and failure alike.
        bool const ok = ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    // Empty parts are kept: "a;;b" gives "a", "", "b", and an empty text gives one empty part.
    // Callers have to skip those themselves.
    std::vector<std::string> split(std::string const& text, char separator)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            std::size_t const end = text.find(separator, start);
            // For the last part end is npos, so the count is huge and substr cuts it to what
            // remains.
            parts.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

    // Where Qt looks for platform plugins: the folders the environment adds,
    // then its own.
    std::vector<std::string> platform_plugin_folders()
    {
        // Entries of the first variable are used as they are, those of the second get "/platforms"
        // added. An empty entry must be dropped, or it would turn into "/platforms" at the root.
        std::vector<std::string> folders;
        for (std::string const& folder : split(environment("QT_QPA_PLATFORM_PLUGIN_PATH"), ':'))
            if (!folder.empty())
                folders.push_back(folder);
        for (std::string const& folder : split(environment("QT_PLUGIN_PATH"), ':'))
            if (!folder.empty())
                folders.push_back(folder + "/platforms");
        folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
        return folders;
    }

    std::string lower(std::string text)
    {
        // The cast to unsigned char matters: std::tolower is undefined for the negative values a
        // plain char can hold.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Makes no connection attempt of its own; it only puts the variables into words, for example
    // "cannot connect to DISPLAY=:1, WAYLAND_DISPLAY=wayland-0".
    std::string describe_environment()
    {
        std::string const display = environment("DISPLAY");
        std::string const wayland = environment("WAYLAND_DISPLAY");
        if (display.empty() && wayland.empty())
            return "neither DISPLAY nor WAYLAND_DISPLAY is set";
        std::string text;
        if (!display.empty())
            text += "DISPLAY=" + shown_value(display);
        if (!wayland.empty())
            text += std::string(text.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + shown_value(wayland);
        return "cannot connect to " + text;
    }

    // A prefix test, so "wayland-egl" counts as well. It is case-sensitive and expects a name
    // already passed through lower.
    bool is_wayland(std::string const& name) { return name.rfind("wayland", 0) == 0; }

}

// Qt reads the keys from the files without loading them; most plugins are
// also named after their key (libqxcb.so), but not all
// (libqwayland-generic.so is "wayland").
bool platform_plugin_installed(std::string const& name, std::vector<std::string> const& folders)
{
    // The name becomes part of a file name below, and a slash would make that path point outside
    // the folder.
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    QString const key = QString::fromStdString(name);
    for (std::string const& folder : folders) {
        QDir const dir(QString::fromStdString(folder));
        // The cheap test comes first; a miss decides nothing, since the metadata of each library
        // is still read.
        if (QFileInfo(dir.filePath("libq" + key + ".so")).isFile())
            return true;
        for (QString const& file : dir.entryList({ "*.so" }, QDir::Files)) {
            // A library without Qt plugin metadata yields empty objects all the way down, hence no
            // keys and no match.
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

std::string shown_value(std::string_view value)
{
    static char const hex[] = "0123456789abcdef";
    std::string shown;
    // Writes hex digits from the highest down: code 0x07 with two digits uses shifts 4 and 0 and
    // gives "07".
    auto const escape = [&](char const* prefix, unsigned code, int digits) {
        shown += prefix;
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            shown += hex[(code >> shift) & 0xF];
    };
    for (std::size_t at = 0; at < value.size();) {
        auto const byte = static_cast<unsigned char>(value[at]);
        if (byte < 0x80) {
            if (byte == 0x1b)
                shown += "\\e";
            else if (byte == '\\')
                shown += "\\\\";
            else if (byte < 0x20 || byte == 0x7f)
                escape("\\x", byte, 2);
            else
                shown += static_cast<char>(byte);
            ++at;
            continue;
        }
        // A UTF-8 sequence is kept whole, unless it is a C1 control.
        std::size_t const length = byte >= 0xF5 ? 0
            : byte >= 0xF0                      ? 4
            : byte >= 0xE0                      ? 3
            : byte >= 0xC2                      ? 2
                                                : 0;
        // The length is checked before any following byte is read. A text ending in E2 82 lacks
        // its third byte, so it comes out as \xe2 and, a round later, \x82.
        bool whole = length > 0 && at + length <= value.size();
        for (std::size_t i = 1; whole && i < length; ++i)
            whole = (static_cast<unsigned char>(value[at + i]) & 0xC0) == 0x80;
        if (!whole) {
            escape("\\x", byte, 2);
            // Only the bad byte is consumed, so a valid character right after it is still shown:
            // C3 41 becomes \xc3 and then A.
            ++at;
            continue;
        }
        auto const second = static_cast<unsigned char>(value[at + 1]);
        if (byte == 0xC2 && second < 0xA0)
            escape("\\u", second, 4);
        else
            shown.append(value.substr(at, length));
        at += length;
    }
    return shown;
}

Platform find_platform(bool trust_named)
{
    // Qt would show its window at that scale, too small or too large to see.
    if (std::string problem = scale_factor_problem(); !problem.empty())
        return { false, {}, std::move(problem), true, {} };
    std::vector<std::string> const folders = platform_plugin_folders();
    std::string const chosen = environment("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        if (wayland_connects() && platform_plugin_installed("wayland", folders))
            return { true, "wayland", {}, false, {} };
        if (XConnection x = connect_x(); x.is_open())
            return { true, "xcb", {}, false, std::move(x) };
        return { false, {}, "no graphical display is reachable (" + describe_environment() + ")", false, {} };
    }

    // "name:options;fallback;...": Qt passes over the names it has no plugin
    // for, and over X and Wayland when their display does not answer; the
    // first that starts decides. It matches the names in any case.
    bool installed = false, x_tried = false, wayland_tried = false;
    // Each entry ends in one of two ways: it returns a verdict, or it is passed over for the next.
    // Only a missing plugin or a display that does not answer lets the search go on.
    for (std::string const& entry : split(chosen, ';')) {
        std::string const name = lower(entry.substr(0, entry.find(':')));
        if (!platform_plugin_installed(name, folders))
            continue;
        installed = true;
        if (name == "xcb") {
            if (XConnection x = connect_x(); x.is_open())
                return { true, {}, {}, false, std::move(x) };
            x_tried = true;
        } else if (is_wayland(name)) {
            if (wayland_connects())
                return { true, {}, {}, false, {} };
            wayland_tried = true;
        } else if (trust_named) {
            return { true, {}, {}, false, {} };
        } else {
            // Ends the search even if a later entry names xcb: for "offscreen;xcb" Qt would start
            // offscreen and never reach the fallback.
            return { false, {}, "QT_QPA_PLATFORM=" + shown_value(chosen) + " shows no window on a display",
                false, {} };
        }
    }
    if (!installed) {
        std::string where;
        for (std::string const& folder : folders)
            where += (where.empty() ? "" : ", ") + shown_value(folder);
        return { false, {},
            "QT_QPA_PLATFORM=" + shown_value(chosen)
                + " names no Qt platform plugin installed here (looked in " + where + ")",
            true, {} };
    }
    // Reached only when some plugin was installed and every installed entry was X or Wayland
    // without an answer, so if X was not tried, Wayland was. "wayland;xcb" with both silent gives
    // "graphical".
    std::string const kind = x_tried && wayland_tried ? "graphical" : x_tried ? "X" : "Wayland";
    return { false, {},
        "no " + kind + " display for QT_QPA_PLATFORM=" + shown_value(chosen) + ": " + describe_environment(),
        false, {} };
}

}
