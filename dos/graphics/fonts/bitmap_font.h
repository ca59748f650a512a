#pragma once

#include <array>
#include <cstdint>

namespace graphics {

// An 8 × 8 bitmap font for printable ASCII (32..126): eight rows per glyph,
// the leftmost pixel in the highest bit.
struct BitmapFont {
    static constexpr int cell = 8;
    static constexpr char first_char = ' ';
    static constexpr char last_char = '~';

    std::array<std::array<std::uint8_t, cell>, last_char - first_char + 1> glyphs;

    // The rows of a character; characters outside the font get the space.
    std::array<std::uint8_t, cell> const& rows(char c) const
    {
        auto const u = static_cast<unsigned char>(c);
        if (u < static_cast<unsigned char>(first_char) || u > static_cast<unsigned char>(last_char))
            return glyphs[0];
        return glyphs[u - static_cast<unsigned char>(first_char)];
    }
};

}
