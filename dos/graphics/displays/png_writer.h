#pragma once

#include "layout.h"

#include "graphics/surface.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace graphics::displays {

// zlib's level and strategy for a compressed stream, and how many earlier
// places it tries at most for each match (zero: as many as the level does).
struct Compression {
    int level;
    int strategy;
    int chain = 0;
};

// `data` as a zlib stream; empty when zlib fails.
std::string zlib_stream(std::string_view data, Compression);

// A PNG image of palette colours, made pixel by pixel: every pixel starts
// as palette entry 0 and only those set are touched, so a picture of few
// pixels set costs little to make. The rows are stored at the least bit
// depth that holds the palette (1, 2, 4 or 8 bits a pixel) and unfiltered:
// a small palette packs many pixels into a byte, which compresses better
// than any filter does on pictures of thin lines.
class PalettePng {
public:
    // A picture of `size` pixels whose palette will hold `colours` entries
    // (1 to 256).
    PalettePng(Size size, int colours);

    int depth() const { return m_depth; }

    // Pixel (x, y) takes palette entry `index` (below the palette's size);
    // each pixel is set at most once.
    void set(int x, int y, std::uint8_t index)
    {
        int const bit = x * m_depth;
        m_rows[static_cast<std::size_t>(y) * m_stride + 1 + static_cast<std::size_t>(bit >> 3)]
            |= static_cast<std::uint8_t>(index << (8 - m_depth - (bit & 7)));
    }

    // The PNG file: `palette` (as many colours as promised), its first
    // `clear` entries fully transparent; empty when compression fails.
    std::string file(std::span<Rgb const> palette, int clear, Compression) const;

private:
    Size m_size;
    int m_depth;
    std::size_t m_stride; // a row's bytes, its filter byte first
    std::vector<std::uint8_t> m_rows;
};

}
