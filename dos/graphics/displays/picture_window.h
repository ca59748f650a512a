#pragma once

#include "layout.h"

#include "graphics/surface.h"

#include <QImage>
#include <QRasterWindow>

#include <deque>
#include <functional>
#include <vector>

namespace graphics::displays {

// A window that shows an indexed picture scaled by a whole factor, centred on
// black, and queues the keys typed into it.
class PictureWindow final : public QRasterWindow {
public:
    PictureWindow(Size picture, std::deque<int>& keys);

    // Copies in what changed since the last picture and repaints only that.
    void show_picture(Surface const&);

    int scale() const;

    // Called when the window system first shows the window, if set.
    std::function<void()> on_exposed;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool event(QEvent*) override;

private:
    QPoint origin() const;
    // Makes the scaled picture k times the picture; true when it was made anew.
    bool scale_picture(int k);
    void paint_span(int y, int left, int right);

    // What one more rectangle of damage costs, as picture pixels of area.
    // Measured on Xvfb at twice the size: 16 to 64 cost least together with
    // the X server; 256 and more repaint several times what changed.
    static constexpr long band_overhead = 64;

    Size m_picture;
    std::deque<int>& m_keys;
    std::vector<std::uint8_t> m_last; // the picture shown, as indices
    QImage m_scaled; // the same, scaled by the window's factor
};

// The DOS keyboard's codes for a key without text: 0 then the scan code.
// 0 when the key has none (modifier keys alone).
int scan_code(int qt_key);

}
