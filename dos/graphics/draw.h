#pragma once

#include "surface.h"

#include <cstdint>

namespace graphics {

// One-pixel primitives. Each replaces the pixels it touches with the colour;
// what falls outside the surface is clipped away.

// From the first point to the second, Bresenham's way: drawing the same line
// again touches exactly the same pixels, so drawing it in black erases it.
void draw_line(Surface&, int x1, int y1, int x2, int y2, std::uint8_t colour);

// The outline of the rectangle with these corners, both included.
void draw_rectangle(Surface&, int left, int top, int right, int bottom, std::uint8_t colour);

// A midpoint circle outline, symmetric in all eight octants.
void draw_circle(Surface&, int cx, int cy, int radius, std::uint8_t colour);

}
