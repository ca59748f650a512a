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

    // What one more rectangle of damage costs, as pixels of area.
    static constexpr long band_overhead = 256;

    Size m_picture;
    std::deque<int>& m_keys;
    QImage m_image;
    std::vector<std::uint8_t> m_last;
};

// The DOS keyboard's codes for a key without text: 0 then the scan code.
// 0 when the key has none (modifier keys alone).
int scan_code(int qt_key);

}
