#pragma once

#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QWindow;
struct xcb_connection_t;

namespace forms {

// Sends rectangles of a window's pixels to its X window itself, through the
// connection Qt keeps: one PutImage each, which the server takes without an
// answer. Qt's own flush of a backing store kept without shared memory sends
// the pixels to a pixmap of its own and copies them from there, setting a
// clip first: three requests and more of Qt's code a time.
class WindowPixels {
public:
    // For a window Qt shows on an X server whose pixels are 32-bit
    // 0x00RRGGBB words in this machine's byte order (the common 24-bit
    // visuals), as Qt's 32-bit images hold them; none for other servers, visuals
    // and platforms.
    static std::unique_ptr<WindowPixels> open(QWindow& window);

    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // Whether it still sends to this window (Qt may have made it anew).
    bool isFor(const QWindow& window) const;
    // The image's pixels in `rect` (the image's own pixels, which are the
    // window's) to the same place of the window; split where one request
    // would be too large for the server.
    void put(const QImage& image, const QRect& rect);
    // Sends what was put.
    void flush();

private:
    WindowPixels(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth,
        std::uint32_t maxRequestBytes);

    xcb_connection_t* m_connection;
    std::uint32_t m_window;
    std::uint32_t m_gc;
    std::uint8_t m_depth;
    std::uint32_t m_maxRequestBytes;
    std::vector<std::uint32_t> m_rows; // one request's rows, without gaps
};

}
