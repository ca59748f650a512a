#pragma once

#include <QRect>
#include <QRgb>

#include <cstdint>
#include <memory>

class QWindow;
struct xcb_connection_t;

namespace graphics::displays {

// Puts pixels straight into a window of an X server, through the connection
// Qt keeps to it. Unlike a shared-memory backing store there is nothing to
// wait for before the next paint: the request carries its pixels, so a paint
// costs no round trip and wakes no other thread.
class XWindowPixels {
public:
    // For the window when Qt shows it on an X server whose pixels are
    // 32-bit 0xAARRGGBB words in this machine's byte order (the common
    // 24- and 32-bit visuals); none for other servers, visuals and platforms.
    static std::unique_ptr<XWindowPixels> open(QWindow&);

    ~XWindowPixels();
    XWindowPixels(XWindowPixels const&) = delete;
    XWindowPixels& operator=(XWindowPixels const&) = delete;

    // The most rows `width` pixels wide that one request carries.
    int rows_per_put(int width) const;
    // The rectangle's pixels, row after row with no gap, into the window;
    // at most rows_per_put(rect.width()) rows.
    void put(QRect const& rect, QRgb const* pixels);
    // Sends what was put.
    void flush();

private:
    XWindowPixels(xcb_connection_t*, std::uint32_t window, std::uint32_t gc, std::uint8_t depth,
        std::uint32_t max_request_bytes);

    xcb_connection_t* m_connection;
    std::uint32_t m_window;
    std::uint32_t m_gc;
    std::uint8_t m_depth;
    std::uint32_t m_max_request_bytes;
};

}
