#pragma once

#include "cell_grid.h"
#include "chafa_handles.h"
#include "layout.h"
#include "terminal_capabilities.h"

#include "graphics/surface.h"

#include <string>
#include <vector>

namespace graphics::displays {

// Turns an indexed picture into terminal output with libchafa: cells of
// symbols in palette colours, or sixel / kitty image data.
class ChafaPicture {
public:
    // `term_info` is needed for the pixel modes; symbols do without.
    ChafaPicture(TerminalCapabilities, TermInfoHandle term_info);

    // The box of cells to fill and the size of one cell in pixels.
    void set_geometry(Size cells, Size cell_pixels);

    CellGrid symbols(Surface const&);
    // Image data to print with the cursor at the box's top-left cell.
    std::string pixels(Surface const&);

    PictureMode mode() const { return m_caps.mode; }

private:
    void load(Surface const&);

    TerminalCapabilities m_caps;
    TermInfoHandle m_term_info;
    CanvasHandle m_canvas;
    Size m_cells;
    std::vector<std::uint8_t> m_rgba;
};

// The commonest and second commonest colour of a rectangle of the picture
// (right and bottom exclusive); both the same when it has one colour.
struct CellColours {
    std::uint8_t most = 0;
    std::uint8_t second = 0;
};
CellColours cell_colours(Surface const&, int left, int top, int right, int bottom);

// The palette colour nearest to a packed 0xRRGGBB value.
std::uint8_t nearest_palette_index(std::uint32_t rgb);

}
