#pragma once

#include "damage.h"
#include "downscaler.h"
#include "encoder.h"

#include <string>
#include <vector>

namespace graphics::displays {

// The picture as sixel images in its 16 palette colours, made at the size in
// pixels of its box of cells, so that no terminal scales it. A change costs
// the rectangles of cells it reaches, each sent as an image of its own.
class SixelPicture final : public Encoder {
public:
    void set_geometry(CellBox box, Size cell_pixels) override;
    std::string frame(Surface const&, Damage const* damage) override;

    // The rectangle of the box's cells as one image, to print with the
    // cursor at its top-left cell.
    std::string image(Surface const&, PixelRect cells);

    // The rectangles of the box's cells (left, top, columns, rows) that the
    // damage reaches, as frame() sends them.
    std::vector<PixelRect> changed(Surface const&, Damage const&);

    // The picture at the box's size, as frame() makes it.
    Downscaler const& scaler(Surface const&);

private:
    CellBox m_box;
    Size m_cell_pixels;
    Downscaler m_scaler;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_bits;
};

}
