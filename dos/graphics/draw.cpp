/*
 * Draws one-pixel outlines in integer arithmetic. Lines gather each row's run and hand it to the
 * surface as one span, rectangles are four such lines, and circles set single pixels. Clipping is
 * left to the surface.
 */
#include "draw.h"

#include <cstdlib>

namespace graphics {

void draw_line(Surface& surface, int x1, int y1, int x2, int y2, std::uint8_t colour)
{
    int const dx = std::abs(x2 - x1);
    int const dy = -std::abs(y2 - y1);
    int const step_x = x1 < x2 ? 1 : -1;
    int const step_y = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    // The pixels of one row go in at once: their damage is one span.
    int row_start = x1;
    // Going left, x1 ends below row_start, hence the min and max; the + 1 takes in the last pixel
    // of the half-open span.
    auto end_row
        = [&] { surface.set_span(y1, std::min(row_start, x1), std::max(row_start, x1) + 1, colour); };
    for (;;) {
        if (x1 == x2 && y1 == y2) {
            end_row();
            return;
        }
        // Both tests need the error from before either step. From (0,0) to (4,2) the rows get
        // columns 0, 1 to 2 and 3 to 4.
        int const twice = 2 * error;
        bool const across = twice >= dy;
        bool const down = twice <= dx;
        // Must run before x1 and y1 move, since end_row reads both.
        if (down)
            end_row();
        if (across) {
            error += dy;
            x1 += step_x;
        }
        if (down) {
            error += dx;
            y1 += step_y;
            row_start = x1;
        }
    }
}

void draw_rectangle(Surface& surface, int left, int top, int right, int bottom, std::uint8_t colour)
{
    draw_line(surface, left, top, right, top, colour);
    draw_line(surface, right, top, right, bottom, colour);
    draw_line(surface, right, bottom, left, bottom, colour);
    draw_line(surface, left, bottom, left, top, colour);
}

void draw_circle(Surface& surface, int cx, int cy, int radius, std::uint8_t colour)
{
    if (radius < 0)
        return;
    auto plot8 = [&](int x, int y) {
        surface.set(cx + x, cy + y, colour);
        surface.set(cx - x, cy + y, colour);
        surface.set(cx + x, cy - y, colour);
        surface.set(cx - x, cy - y, colour);
        surface.set(cx + y, cy + x, colour);
        surface.set(cx - y, cy + x, colour);
        surface.set(cx + y, cy - x, colour);
        surface.set(cx - y, cy - x, colour);
    };
    // Radius 3 plots (3,0), (3,1) and (2,2), then y passes x.
    int x = radius;
    int y = 0;
    int error = 1 - radius;
    while (y <= x) {
        plot8(x, y);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

}
