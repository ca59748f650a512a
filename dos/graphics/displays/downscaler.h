#pragma once

#include "damage.h"
#include "layout.h"

#include "graphics/surface.h"

#include <vector>

namespace graphics::displays {

// The picture at another size in pixels, in its own palette colours. Made
// smaller, a pixel takes the commonest colour other than black among the
// pixels it covers, black only where all are: a one-pixel line stays whole
// at any size. Made larger, a pixel takes the colour of the one under its
// centre, so lines stay one pixel of the picture wide, sharp.
class Downscaler {
public:
    Downscaler() = default;
    Downscaler(Size source, Size target);

    Size source() const { return m_source; }
    Size target() const { return m_target; }

    // One pixel of the result.
    std::uint8_t pixel(Surface const&, int x, int y) const;
    // The pixels of `rect` of the result, row by row, into `out`.
    void scale(Surface const&, PixelRect rect, std::vector<std::uint8_t>& out) const;

    // The pixels of the result that the source's damage reaches.
    Damage reached(Damage const&) const;

private:
    // For each pixel of the result along one axis, the source pixels
    // [first, last) it is made of; for each source pixel, the pixels
    // [left, right) of the result made with it.
    struct Axis {
        std::vector<Span> from;
        std::vector<Span> to;
    };
    static Axis axis(int source, int target);

    Size m_source;
    Size m_target;
    Axis m_across;
    Axis m_down;
    bool m_across_single = false; // each pixel across from one source pixel
    mutable std::vector<std::uint8_t> m_folded; // scale()'s room for a row
};

}
