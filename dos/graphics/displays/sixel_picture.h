#pragma once

#include "damage.h"
#include "layout.h"

#include "graphics/surface.h"

#include <string>
#include <vector>

namespace graphics::displays {

// The picture as sixel images in its 16 palette colours, scaled to a box of
// cells whose pixel size is known. Any band of whole cell rows can be sent on
// its own, so a change costs only the rows of cells it reaches.
class SixelPicture {
public:
    void set_geometry(Size picture, Size cells, Size cell_pixels);

    // The cell rows [first, first + count) as one image, to print with the
    // cursor at the first of those rows, in the box's first column.
    std::string band(Surface const&, int first, int count) const;

    // The runs of cell rows, as (first, count), that the damage reaches.
    struct Rows {
        int first = 0;
        int count = 0;
        bool operator==(Rows const&) const = default;
    };
    std::vector<Rows> changed(Damage const&) const;

    Size cells() const { return m_cells; }

private:
    // For each scaled pixel along an axis, the source pixels [first, last) it covers.
    struct Reach {
        int first = 0;
        int last = 0;
    };
    static std::vector<Reach> reach(int source, int scaled);

    Size m_picture;
    Size m_cells;
    Size m_cell_pixels;
    std::vector<Reach> m_across;
    std::vector<Reach> m_down;
};

}
