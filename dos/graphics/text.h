#pragma once

#include "fonts/fonts.h"
#include "surface.h"

#include <cstdint>
#include <string_view>

namespace graphics {

enum class Face { bitmap, stroked };
enum class Direction { horizontal, vertical }; // vertical text reads upwards
enum class Horizontal { left, centre, right };
enum class Vertical { bottom, centre, top };

struct TextStyle {
    Face face = Face::bitmap;
    Direction direction = Direction::horizontal;
    int size = 1; // 1..10: bitmap cells are 8·size pixels, stroked digits 14·size pixels tall
};

struct Justify {
    Horizontal horizontal = Horizontal::left;
    Vertical vertical = Vertical::top;
};

// The text's extent along and across its direction, in pixels.
int text_width(TextStyle const&, std::string_view);
int text_height(TextStyle const&);

// Draws the text so that the anchor is the point of its box the justification
// names: its centre, its left edge at mid-height, and so on. A horizontal
// text is also recorded on the surface (see TextMark).
void draw_text(
    Surface&, int x, int y, std::string_view, TextStyle const&, Justify const&, std::uint8_t colour);

}
