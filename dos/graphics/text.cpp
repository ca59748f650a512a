/*
 * Measures text and draws it in either the bitmap or the stroked font. draw_text first sizes the
 * text as if it ran horizontally, then place() turns the anchor and justification into a box. Both
 * drawing routines work in coordinates relative to that box, and Placement::map alone deals with
 * the direction. Horizontal text is finally recorded on the surface as a TextMark too.
 */
#include "text.h"

#include "draw.h"

#include <cmath>

namespace graphics {

namespace {

    // Stroked glyphs are drawn at two thirds of a pixel per font unit at size 1,
    // which makes digits (21 units) 14 pixels tall.
    double stroke_scale(TextStyle const& style) { return 2.0 * style.size / 3.0; }

    // Adds the advances in font units, leaving the rounding to the caller so that it happens once
    // for the whole text.
    int stroke_units(std::string_view text)
    {
        auto const& font = fonts::triplex();
        int units = 0;
        for (char c : text) {
            auto const& g = font.glyph(c);
            units += g.right - g.left;
        }
        return units;
    }

    // Maps a point given relative to the text box's top-left corner, in
    // horizontal layout, onto the surface.
    struct Placement {
        int x, y; // the surface point of the box's top-left corner
        Direction direction;
        // The point the caller gave, which stays fixed when vertical text is turned.
        int anchor_x, anchor_y;

        void set(Surface& surface, int dx, int dy, std::uint8_t colour) const
        {
            auto [px, py] = map(dx, dy);
            surface.set(px, py, colour);
        }

        // With the box's corner on an anchor at (100,100), vertical text maps (10,0) to (100,90),
        // further up the line, and (0,3) to (103,100), so lower glyph rows lie further right.
        std::pair<int, int> map(int dx, int dy) const
        {
            if (direction == Direction::horizontal)
                return { x + dx, y + dy };
            // Turned a quarter left about the anchor.
            int const hx = x + dx - anchor_x;
            int const hy = y + dy - anchor_y;
            return { anchor_x + hy, anchor_y - hx };
        }
    };

    // Justifies the box before any turning, so for vertical text the horizontal setting acts along
    // the reading direction. A 32 by 16 box centred on (100,50) starts at (84,42).
    Placement place(int x, int y, int width, int height, TextStyle const& style, Justify const& justify)
    {
        int left = x;
        if (justify.horizontal == Horizontal::centre)
            left = x - width / 2;
        else if (justify.horizontal == Horizontal::right)
            left = x - width;

        int top = y;
        if (justify.vertical == Vertical::centre)
            top = y - height / 2;
        else if (justify.vertical == Vertical::bottom)
            top = y - height;

        return { left, top, style.direction, x, y };
    }

    void draw_bitmap(
        Surface& surface, Placement const& at, std::string_view text, int size, std::uint8_t colour)
    {
        auto const& font = fonts::vga8();
        int const cell = BitmapFont::cell * size;
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto const& rows = font.rows(text[i]);
            int const cell_left = static_cast<int>(i) * cell;
            for (int row = 0; row < BitmapFont::cell; ++row) {
                for (int column = 0; column < BitmapFont::cell; ++column) {
                    // Clear bits are skipped, so the background shows through between the strokes
                    // of a glyph.
                    if (!(rows[row] & (0x80 >> column)))
                        continue;
                    // Each font pixel becomes a block of size by size pixels, mapped one by one so
                    // that it turns with the text. At size 2, column 2 of the second character
                    // covers 20 and 21.
                    for (int sy = 0; sy < size; ++sy)
                        for (int sx = 0; sx < size; ++sx)
                            at.set(surface, cell_left + column * size + sx, row * size + sy, colour);
                }
            }
        }
    }

    void draw_stroked(Surface& surface, Placement const& at, std::string_view text, TextStyle const& style,
        std::uint8_t colour)
    {
        auto const& font = fonts::triplex();
        double const scale = stroke_scale(style);
        // Rounds a position measured from the box's edge, not a single advance, so rounding errors
        // don't add up along the text. At size 1, 20 units give 13 pixels and 21 give 14.
        auto to_pixels = [scale](int units) { return static_cast<int>(std::lround(units * scale)); };

        int pen = 0; // font units from the box's left edge
        for (char c : text) {
            auto const& g = font.glyph(c);
            // A glyph's first point must have pen_down false, or a line would run to it from the
            // surface's corner.
            int last_x = 0, last_y = 0;
            for (auto const& p : font.strokes(g)) {
                // Subtracting g.left puts the glyph's box at the pen, and subtracting cap_top puts
                // the tops of capitals on the box's top edge.
                auto [px, py] = at.map(to_pixels(pen + p.x - g.left), to_pixels(p.y - font.cap_top));
                if (p.pen_down)
                    draw_line(surface, last_x, last_y, px, py, colour);
                // Updated with the pen up as well, which is how a new stroke gets its starting
                // point.
                last_x = px;
                last_y = py;
            }
            pen += g.right - g.left;
        }
    }

}

int text_width(TextStyle const& style, std::string_view text)
{
    if (style.face == Face::bitmap)
        return BitmapFont::cell * style.size * static_cast<int>(text.size());
    return static_cast<int>(std::lround(stroke_units(text) * stroke_scale(style)));
}

int text_height(TextStyle const& style)
{
    if (style.face == Face::bitmap)
        return BitmapFont::cell * style.size;
    auto const& font = fonts::triplex();
    // Counts from cap top to baseline only; strokes below the baseline fall outside this height.
    return static_cast<int>(std::lround((font.baseline - font.cap_top) * stroke_scale(style)));
}

void draw_text(Surface& surface, int x, int y, std::string_view text, TextStyle const& style,
    Justify const& justify, std::uint8_t colour)
{
    int const width = text_width(style, text);
    int const height = text_height(style);
    auto const at = place(x, y, width, height, style, justify);
    if (style.face == Face::bitmap)
        draw_bitmap(surface, at, text, style.size, colour);
    else
        draw_stroked(surface, at, text, style, colour);
    // The mark's box is upright and unturned, so it fits horizontal text only.
    if (style.direction == Direction::horizontal && !text.empty()) {
        TextMark::Align const align = justify.horizontal == Horizontal::centre ? TextMark::Align::centre
            : justify.horizontal == Horizontal::right                          ? TextMark::Align::right
                                                                               : TextMark::Align::left;
        surface.add_text({ std::string(text), at.x, at.y, width, height, colour, align });
    }
}

}
