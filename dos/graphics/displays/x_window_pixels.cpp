/*
 * Sends 32-bit pixels straight to a Qt window's X server over the connection Qt already holds.
 * Opening succeeds only if the server's pixel layout equals QRgb in memory, so put can pass the
 * caller's pixels on without converting them. The object owns its graphics context but borrows the
 * connection and the window, so it must be destroyed while that connection is still open. Callers
 * size their strips with rows_per_put, send them with put and finish with flush.
 */
#include "x_window_pixels.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace graphics::displays {

namespace {

    template <typename Reply> using ReplyOf = std::unique_ptr<Reply, decltype(&std::free)>;
    // xcb allocates replies with malloc, so they must be released with free, not delete.
    template <typename Reply> ReplyOf<Reply> owned(Reply* reply) { return { reply, &std::free }; }

    // Whether the server takes pixels of this depth as 32-bit words.
    bool words_of_32_bits(xcb_setup_t const* setup, std::uint8_t depth)
    {
        // Depth and storage size differ: 24-bit colour is commonly stored in 32 bits. A scanline
        // pad of at most 32 means rows of whole words need no filler between them.
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == depth)
                return it.data->bits_per_pixel == 32 && it.data->scanline_pad <= 32;
        return false;
    }

    // The result points into the connection's setup data, so it must not be freed and lasts only
    // as long as the connection.
    xcb_visualtype_t const* visual_of(xcb_setup_t const* setup, xcb_visualid_t id)
    {
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
                 xcb_depth_next(&depth))
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                     xcb_visualtype_next(&visual))
                    if (visual.data->visual_id == id)
                        return visual.data;
        return nullptr;
    }

}

std::unique_ptr<XWindowPixels> XWindowPixels::open(QWindow& window)
{
#if QT_CONFIG(xcb)
    auto const* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* const connection = x11 ? x11->connection() : nullptr;
#else
    xcb_connection_t* const connection = nullptr; // a Qt without X
#endif
    // The handle is checked before winId is called, because winId would otherwise create the
    // native window as a side effect.
    if (!connection || xcb_connection_has_error(connection) || !window.handle())
        return nullptr;
    auto const id = static_cast<xcb_window_t>(window.winId());

    // Waits for the server's answer; a failed request gives a null reply, caught below.
    auto const geometry
        = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    auto const attributes = owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!geometry || !attributes)
        return nullptr;
    xcb_setup_t const* const setup = xcb_get_setup(connection);
    constexpr auto host_order
        = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    xcb_visualtype_t const* const visual = visual_of(setup, attributes->visual);
    // QRgb holds 0xAARRGGBB in the host's byte order, so byte order, word size and all three
    // colour masks have to agree; any mismatch would show wrong colours or garbled rows.
    if (setup->image_byte_order != host_order || !words_of_32_bits(setup, geometry->depth) || !visual
        || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xFF0000u
        || visual->green_mask != 0x00FF00u || visual->blue_mask != 0x0000FFu)
        return nullptr;

    xcb_gcontext_t const gc = xcb_generate_id(connection);
    std::uint32_t const no_exposures = 0;
    xcb_create_gc(connection, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    // In 4-byte units; larger than 65535 only with the big-requests
    // extension, which Qt has asked for already.
    std::uint32_t const max_request = xcb_get_maximum_request_length(connection);
    // Multiplies in 64 bits, as the byte count could overflow 32, and caps the result at 1 GiB. A
    // limit of 65535 units gives 262140 bytes.
    return std::unique_ptr<XWindowPixels>(new XWindowPixels(connection, id, gc, geometry->depth,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(max_request) * 4, 1u << 30))));
}

XWindowPixels::XWindowPixels(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc,
    std::uint8_t depth, std::uint32_t max_request_bytes)
    : m_connection(connection)
    , m_window(window)
    , m_gc(gc)
    , m_depth(depth)
    , m_max_request_bytes(max_request_bytes)
{
}

XWindowPixels::~XWindowPixels()
{
    // Freeing only queues a request; the flush gets it to the server. The connection itself is
    // left open for Qt.
    xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
}

int XWindowPixels::rows_per_put(int width) const
{
    // The request's own fields, then its pixels.
    constexpr std::uint32_t header = 24;
    if (width <= 0)
        return 0;
    auto const row = static_cast<std::uint32_t>(width) * 4;
    // With a limit of 262140 bytes and a width of 640, a row takes 2560 bytes and 102 rows fit. A
    // positive width gives at least 1.
    return static_cast<int>(std::max<std::uint32_t>(1, (m_max_request_bytes - header) / row));
}

// Expects width times height pixels with no gap between rows. It does not split the request, so
// the height must stay within rows_per_put, and position and size must fit 16 bits.
void XWindowPixels::put(QRect const& rect, QRgb const* pixels)
{
    if (rect.isEmpty())
        return;
    auto const bytes
        = static_cast<std::uint32_t>(rect.width()) * static_cast<std::uint32_t>(rect.height()) * 4;
    xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
        static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rect.height()),
        static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()), 0, m_depth, bytes,
        reinterpret_cast<std::uint8_t const*>(pixels));
}

// Until this is called, requests from put may still wait in xcb's buffer.
void XWindowPixels::flush() { xcb_flush(m_connection); }

}
