#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace graphics {

// One point of a stroked glyph in font units (x right, y down). A point with
// pen_down false starts a new stroke there; the others continue the stroke.
struct StrokePoint {
    std::int8_t x;
    std::int8_t y;
    bool pen_down;
};

struct StrokeGlyph {
    std::int8_t left; // where the glyph's box starts, relative to its own origin
    std::int8_t right; // where it ends; right - left is the advance
    std::uint16_t first; // index of its first point in the font's point table
    std::uint16_t count;
};

// A stroked font for printable ASCII (32..126). Capitals and digits stand
// between cap_top and baseline.
struct StrokeFont {
    std::span<StrokeGlyph const> glyphs;
    std::span<StrokePoint const> points;
    int cap_top;
    int baseline;

    static constexpr char first_char = ' ';
    static constexpr char last_char = '~';

    // The glyph of a character; characters outside the font get the space.
    StrokeGlyph const& glyph(char c) const
    {
        auto const u = static_cast<unsigned char>(c);
        if (u < static_cast<unsigned char>(first_char) || u > static_cast<unsigned char>(last_char))
            return glyphs[0];
        return glyphs[u - static_cast<unsigned char>(first_char)];
    }

    std::span<StrokePoint const> strokes(StrokeGlyph const& g) const
    {
        return points.subspan(g.first, g.count);
    }
};

}
