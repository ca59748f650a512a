#pragma once

#include "damage.h"
#include "downscaler.h"
#include "encoder.h"

#include <string>
#include <vector>

namespace graphics::displays {

// The picture as sixel images in its 16 palette colours, made at the size in
// pixels of its box of cells, so that no terminal scales it. A change sends
// only the pixels its damage reaches, in as few tight images as costs the
// terminal least (mostly one); every other pixel of an image is left
// unset, so the terminal keeps what it shows there. Where a terminal does
// not keep those (see SixelLayering), a change sends whole cells instead,
// every pixel set, or (Konsole) the whole picture.
class SixelPicture final : public Encoder {
public:
    explicit SixelPicture(SixelLayering layering = SixelLayering::keeps_unset)
        : m_layering(layering)
    {
    }

    void set_geometry(CellBox box, Size cell_pixels) override;
    std::string frame(Surface const&, Damage const* damage) override;

    // The rectangle of the box's cells as one image, every pixel set, to
    // print with the cursor at its top-left cell.
    std::string image(Surface const&, PixelRect cells);

    // The rectangles of the box's cells (left, top, columns, rows) that the
    // damage reaches.
    std::vector<PixelRect> changed(Surface const&, Damage const&);

    // The rectangles of the box's pixels (from the top-left of a cell to the
    // last pixel reached) that frame() sends for the damage, each as an
    // image of its own.
    std::vector<PixelRect> images(Surface const&, Damage const&);

    // The picture at the box's size, as frame() makes it.
    Downscaler const& scaler(Surface const&);

private:
    // Appends the image of `rect` (pixels of the box, from a cell's corner)
    // that sets the pixels of `reached` within it.
    void append_image(std::string& out, Surface const&, PixelRect rect, Damage const& reached);
    std::vector<PixelRect> images_of(Damage const& reached) const;

    SixelLayering m_layering;
    CellBox m_box;
    Size m_cell_pixels;
    Downscaler m_scaler;
    // A row's pixels from column x of an image, at m_pixels[at].
    struct Piece {
        int y;
        int x;
        std::size_t at;
        std::size_t count;
    };
    std::vector<Piece> m_pieces;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_row;
    std::vector<std::uint8_t> m_bits;
};

}
