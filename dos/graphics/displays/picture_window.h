#pragma once

#include "layout.h"
#include "x_window_pixels.h"

#include "graphics/surface.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace graphics::displays {

// A window that shows an indexed picture scaled by a whole factor, centred on
// black, and queues the keys typed into it. It paints at once, without
// waiting for Qt's update timer: one wake-up a picture fewer. On an X server
// it puts the pixels into the window itself (no backing store, so no round
// trip before each paint); elsewhere it paints Qt's backing store and
// flushes it.
class PictureWindow final : public QWindow {
public:
    PictureWindow(Size picture, std::deque<int>& keys);

    // Repaints the damage of the picture. The window keeps the surface to
    // paint it whole when it is exposed or resized, until the next call.
    void show_picture(Surface const&, Damage const&);

    int scale() const;
    // Whether it puts its pixels on the X server itself (once shown).
    bool puts_pixels() const { return m_x != nullptr; }

    // Called when the window system first shows the window, if set.
    std::function<void()> on_exposed;

protected:
    void exposeEvent(QExposeEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;

private:
    QPoint origin() const;
    // Once the window exists: puts pixels itself where it can.
    void choose_painting();
    void paint_all();
    // The rectangles of the window, each painted whole, put on the X server.
    void put_rects(std::vector<QRect> const&);
    // The window's pixels [left, right) of row y: the picture's, black
    // around it.
    void window_row(int y, int left, int right, int k, QPoint at, QRgb* out) const;
    // Between these the backing store is painted, through m_image or
    // m_painter, then flushed.
    void begin_paint(QRegion const&);
    void end_paint(QRegion const&);
    // The picture's pixels [left, right) of row y as k × k squares.
    void paint_span(int y, int left, int right, int k, QPoint at);

    // What one more rectangle of damage costs, as picture pixels of area.
    // Measured on Xvfb at twice the size: 16 to 64 cost least together with
    // the X server; 256 and more repaint several times what changed.
    static constexpr long band_overhead = 64;
    // The same where the pixels go through the connection: each costs the
    // area's bytes, so rectangles stay close to the changes. 2 to 16 cost
    // about the same on Xvfb; from 32 on, a tick's bytes fill the socket and
    // the program waits for the server.
    static constexpr long put_overhead = 8;
    // The most pixels one put carries: the room it needs stays small.
    static constexpr int max_put_pixels = 1 << 16;

    Size m_picture;
    std::deque<int>& m_keys;
    Surface const* m_surface = nullptr; // the picture shown
    bool m_painting_chosen = false;
    std::unique_ptr<XWindowPixels> m_x; // when it puts pixels itself
    std::vector<QRgb> m_put; // the pixels of one put
    std::optional<QBackingStore> m_store; // otherwise
    QImage* m_image = nullptr;
    // The backing store's pixels while painting straight into them.
    QRgb* m_bits = nullptr;
    qsizetype m_stride = 0; // in pixels
    std::optional<QPainter> m_painter;
    std::vector<QRect> m_rects; // a paint's rectangles, and room to band them
    std::vector<QRect> m_banded;
};

// The region the rectangles cover, made at once from bands of it (joining
// them one by one costs a pass over the region each).
QRegion region_of(std::vector<QRect> const& rects, std::vector<QRect>& room);

// The DOS keyboard's codes for a key without text: 0 then the scan code.
// 0 when the key has none (modifier keys alone).
int scan_code(int qt_key);

}
