/*
 * Looks up one text setting among those the desktop publishes on the X server. One function asks
 * the server for the window that owns the settings and fetches its property as bytes; the other
 * parses such bytes without touching X, entry by entry, until a text with the wanted name turns
 * up. Failures of either kind end as an empty optional, so a caller cannot tell them apart.
 * Nothing is cached: a full lookup sends four requests and waits for each answer.
 */
#include "xsettings.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace forms {

namespace {

    // Reads the settings' wire form from front to back; every read is
    // checked against the end, so malformed data ends the reading.
    class Reader {
    public:
        Reader(const QByteArray& data, bool bigEndian)
            : m_data(data)
            , m_bigEndian(bigEndian)
        {
        }

        bool skip(qsizetype count)
        {
            // Comparing with what remains, rather than adding to the position, cannot overflow.
            if (count < 0 || m_data.size() - m_at < count)
                return false;
            m_at += count;
            return true;
        }

        std::optional<std::uint32_t> number(int bytes)
        {
            if (m_data.size() - m_at < bytes)
                return std::nullopt;
            std::uint32_t value = 0;
            for (int i = 0; i < bytes; ++i) {
                // The most significant byte is taken first in either order. For the little-endian
                // bytes 34 12 (hex), the index runs backwards, reading 12 and then 34, which gives
                // 0x1234. The result holds 32 bits, so at most four bytes may be asked for.
                const auto byte = static_cast<std::uint8_t>(m_data[m_at + (m_bigEndian ? i : bytes - 1 - i)]);
                value = (value << 8) | byte;
            }
            m_at += bytes;
            return value;
        }

        std::optional<QByteArray> bytes(std::uint32_t count)
        {
            // The count comes from the data and can be close to 4 GB, so it is compared in 64 bits
            // before anything is cast or copied.
            if (static_cast<std::uint64_t>(m_data.size() - m_at) < count)
                return std::nullopt;
            QByteArray out = m_data.mid(m_at, static_cast<qsizetype>(count));
            m_at += static_cast<qsizetype>(count);
            return out;
        }

        // Past the padding that brings `length` up to a multiple of four.
        bool pad(std::uint32_t length) { return skip(static_cast<qsizetype>((4 - length % 4) % 4)); }

    private:
        // Held by reference, so the data must outlive the reader.
        const QByteArray& m_data;
        bool m_bigEndian;
        qsizetype m_at = 0;
    };

    // These values are the type bytes of the wire form and must not be renumbered.
    enum SettingType : std::uint8_t { Integer = 0, Text = 1, Colour = 2 };

    template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

    xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name)
    {
        // The 0 asks the server to create the atom if it does not exist yet, so no atom here means
        // that the request failed.
        const Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection,
                xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
                nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // The screen number of DISPLAY (":0.1" is screen 1).
    int screenNumber()
    {
        const QByteArray display = qgetenv("DISPLAY");
        const qsizetype colon = display.lastIndexOf(':');
        // Searching from the last colon passes over dots in a host name: "my.host:0.1" gives 1,
        // and "my.host:0" has no dot left and gives 0.
        const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
        if (colon < 0 || dot < 0)
            return 0;
        bool ok = false;
        const int number = display.mid(dot + 1).toInt(&ok);
        return ok && number >= 0 ? number : 0;
    }

}

std::optional<QString> xsettingsText(const QByteArray& settings, const QByteArray& name)
{
    if (settings.isEmpty())
        return std::nullopt;
    // The first byte gives the byte order: X's LSBFirst (0) or MSBFirst (1).
    const char order = settings[0];
    if (order != 0 && order != 1)
        return std::nullopt;
    Reader in(settings, order == 1);
    // The reader starts again at the order byte, so the skip covers it and its three padding
    // bytes. The serial is only tested for being there; a serial of zero passes.
    if (!in.skip(4) || !in.number(4)) // byte order and padding, serial
        return std::nullopt;
    const auto count = in.number(4);
    if (!count)
        return std::nullopt;
    // A count larger than the data can hold needs no check of its own, since the first read past
    // the end returns.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = in.number(1);
        const auto nameLength = in.skip(1) ? in.number(2) : std::nullopt;
        if (!type || !nameLength)
            return std::nullopt;
        const auto settingName = in.bytes(*nameLength);
        // A name of 10 bytes is followed by 2 of padding; missing these would put every later read
        // out of step.
        if (!settingName || !in.pad(*nameLength) || !in.number(4)) // last-change serial
            return std::nullopt;
        switch (*type) {
        // Entries of other types are stepped over by size without comparing names, so an integer
        // with the wanted name is not a match.
        case Integer:
            if (!in.skip(4))
                return std::nullopt;
            break;
        case Text: {
            const auto length = in.number(4);
            const auto value = length ? in.bytes(*length) : std::nullopt;
            if (!value || !in.pad(*length))
                return std::nullopt;
            // Compared only once the value and its padding have been read, so a text cut short is
            // refused even if its name matches. Entries after the match are not looked at.
            if (*settingName == name)
                return QString::fromUtf8(*value);
            break;
        }
        case Colour:
            // A colour is four 16-bit channels.
            if (!in.skip(8))
                return std::nullopt;
            break;
        default:
            return std::nullopt; // a type of unknown size: the rest cannot be read
        }
    }
    return std::nullopt;
}

std::optional<QString> desktopSetting(const QByteArray& name)
{
    // On another platform, such as Wayland, Qt has no X11 interface to give and the pointer is
    // null.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_atom_t selection = atom(connection, "_XSETTINGS_S" + QByteArray::number(screenNumber()));
    const xcb_atom_t property = atom(connection, "_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return std::nullopt;
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    // The owner may still vanish before the next request; that one then fails and its null reply
    // is handled below.
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // Settings are a few kilobytes; a megabyte is more than any desktop has.
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, owner->owner, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256 * 1024),
            nullptr),
        &std::free);
    // A property that does not exist comes back with format 0, so this test covers it too. The
    // length requested above counts 4-byte units.
    if (!reply || reply->format != 8)
        return std::nullopt;
    // The value points into the reply; this constructor copies it.
    const QByteArray settings(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
    return xsettingsText(settings, name);
}

}
