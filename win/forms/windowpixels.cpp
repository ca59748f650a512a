/*
 * Copies rectangles of a 32-bit image straight into an X window. Opening compares the server's
 * pixel layout with the image's and gives null on any mismatch, so putting can copy rows without
 * converting them. Putting packs the rows into a buffer kept between calls and queues one or more
 * requests, which are certain to leave only at a flush. The object owns its graphics context but
 * not the connection or the window, so it must be destroyed while the connection is still open.
 */
#include "windowpixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace forms {

namespace {

    // xcb returns replies allocated with malloc, so they need free rather than delete.
    template <typename Reply> struct FreeReply {
        void operator()(Reply* reply) const { std::free(reply); }
    };
    template <typename Reply> using Owned = std::unique_ptr<Reply, FreeReply<Reply>>;

    // PutImage's own fields before its pixels.
    constexpr std::uint32_t putHeader = 24;

    bool pixelsAreWords(const xcb_setup_t* setup, std::uint8_t depth)
    {
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
            // A depth of 24 may be stored in 24 or 32 bits a pixel, so the format has to be looked
            // up. With padding to 32 bits or less, rows of 4-byte pixels need no filler: 3 pixels
            // make 12 bytes.
            if (format.data->depth == depth)
                return format.data->bits_per_pixel == 32 && format.data->scanline_pad <= 32;
        }
        return false;
    }

    bool isRgbVisual(const xcb_setup_t* setup, xcb_visualid_t id)
    {
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
                 xcb_depth_next(&depth)) {
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                     xcb_visualtype_next(&visual)) {
                    // Visual ids are unique on the server, so the first match settles the answer.
                    if (visual.data->visual_id == id) {
                        return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                            && visual.data->red_mask == 0xFF0000u && visual.data->green_mask == 0x00FF00u
                            && visual.data->blue_mask == 0x0000FFu;
                    }
                }
            }
        }
        return false;
    }

}

std::unique_ptr<WindowPixels> WindowPixels::open(QWindow& window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // The handle is tested before winId() is called, because winId() would create a native window
    // where there is none.
    if (!connection || xcb_connection_has_error(connection) || !window.handle())
        return nullptr;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Asked once, when the window first takes a put.
    const Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!geometry || !attributes)
        return nullptr;
    // The setup data belongs to the connection and must not be freed.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    constexpr auto hostOrder
        = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != hostOrder || geometry->depth != 24
        || !pixelsAreWords(setup, geometry->depth) || !isRgbVisual(setup, attributes->visual))
        return nullptr;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // In 4-byte units; past 65535 with the big-requests extension, which Qt
    // has asked for.
    const std::uint64_t longest = std::uint64_t(xcb_get_maximum_request_length(connection)) * 4;
    // The limit is multiplied out in 64 bits and then capped at 16 MiB, which keeps it within 32
    // bits and bounds the row buffer. The constructor is private, so std::make_unique cannot be
    // used here.
    return std::unique_ptr<WindowPixels>(new WindowPixels(connection, id, gc, geometry->depth,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(longest, 1u << 24))));
}

WindowPixels::WindowPixels(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc,
    std::uint8_t depth, std::uint32_t maxRequestBytes)
    : m_connection(connection)
    , m_window(window)
    , m_gc(gc)
    , m_depth(depth)
    , m_maxRequestBytes(maxRequestBytes)
{
}

WindowPixels::~WindowPixels()
{
    xcb_free_gc(m_connection, m_gc);
    // Without a flush the request to free the context could sit in the output buffer until
    // something else sends it.
    xcb_flush(m_connection);
}

bool WindowPixels::isFor(const QWindow& window) const
{
    return window.handle() && static_cast<std::uint32_t>(window.winId()) == m_window;
}

void WindowPixels::put(const QImage& image, const QRect& rect)
{
    // Cutting the rectangle to the image keeps the copy below from reading outside its pixels.
    const QRect shown = rect & image.rect();
    if (shown.isEmpty() || image.depth() != 32)
        return;
    const auto width = static_cast<std::uint32_t>(shown.width());
    const auto rowBytes = width * 4;
    const qsizetype stride = image.bytesPerLine();
    // With a limit of 262140 bytes and rows 1000 pixels wide, (262140 - 24) / 4000 gives 65 rows,
    // so 200 rows go as 65, 65, 65 and 5. At least one row is taken, or the loop would not
    // advance.
    const auto rowsPerPut
        = static_cast<int>(std::max<std::uint32_t>(1, (m_maxRequestBytes - putHeader) / rowBytes));
    for (int top = shown.top(); top <= shown.bottom(); top += rowsPerPut) {
        const int rows = std::min(rowsPerPut, shown.bottom() + 1 - top);
        // Grown, never shrunk: resizing fills what it adds.
        const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
        if (m_rows.size() < words)
            m_rows.resize(words);
        // Rows walked by their stride: constScanLine() checks its argument.
        const uchar* from = image.constBits() + top * stride + shown.left() * 4;
        // The image's rows lie a full stride apart, while the request wants them packed. For a
        // rectangle 100 pixels wide in an image with a stride of 3200 bytes, 400 bytes are copied
        // and the source moves on by 3200.
        for (int y = 0; y < rows; ++y, from += stride)
            std::memcpy(&m_rows[static_cast<std::size_t>(y) * width], from, rowBytes);
        // xcb has copied or written the data by the time this returns, so the next strip may reuse
        // the buffer. The depth passed must equal the window's, or the server rejects the request.
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
            static_cast<std::int16_t>(shown.left()), static_cast<std::int16_t>(top), 0, m_depth,
            rowBytes * static_cast<std::uint32_t>(rows),
            reinterpret_cast<const std::uint8_t*>(m_rows.data()));
    }
}

void WindowPixels::flush() { xcb_flush(m_connection); }

}
