#pragma once

#include "cell_grid.h"
#include "chafa_handles.h"
#include "damage.h"
#include "downscaler.h"
#include "layout.h"
#include "terminal_capabilities.h"

#include "graphics/surface.h"

#include <array>
#include <string>
#include <vector>

namespace graphics::displays {

// Turns an indexed picture into cells of symbols in palette colours: Unicode
// block symbols chosen by a table, ASCII ones by libchafa. (The pixel modes
// have encoders of their own.)
class ChafaPicture {
public:
    explicit ChafaPicture(TerminalCapabilities);

    // The box of cells to fill and the size of one cell in pixels.
    void set_geometry(Size cells, Size cell_pixels);

    // Every cell converted afresh.
    CellGrid symbols(Surface const&);
    // Converts again only the cells of `grid` that the damage reaches.
    // `grid` holds the cells of the picture before it (from symbols() or
    // this); the result equals symbols(surface).
    void update_symbols(CellGrid& grid, Surface const& surface, Damage const& damage);
    // Block symbols: the cells the last conversion made afresh (rows of
    // cells, spans of columns); the others were left as they stood.
    Damage const& converted_cells() const { return m_converted_cells; }

    PictureMode mode() const { return m_caps.mode; }
    // Block symbols chosen by the clock itself (else chafa chooses from a
    // smaller set of symbols).
    bool own_blocks() const { return m_caps.unicode && !m_caps.console_font; }

private:
    void prepare_scale(Surface const&);
    void scale_cells(Surface const&, int column, int row, int columns, int rows);
    ChafaCanvas* canvas_for(int columns, int rows);
    void convert_cells(CellGrid&, Surface const&, int column, int row, int columns, int rows);
    // Unicode: a row of cells made by the downscaler at 8 × 16 parts a
    // cell, each a block symbol chosen from its parts by table.
    void convert_blocks(CellGrid&, Surface const&, int column, int row, int columns);
    static Cell block_cell(std::uint8_t const* parts, std::size_t stride);
    void update_blocks(CellGrid&, Surface const&, Damage const&);

    TerminalCapabilities m_caps;
    CanvasConfigHandle m_config;
    CanvasHandle m_canvas;
    Size m_cells;
    Size m_source; // the size of the picture last converted whole
    std::vector<char> m_marks;
    Damage m_converted_cells;
    // The picture scaled to a few pixels a cell: block symbols are chosen
    // from 8 × 16 of them; chafa takes 8 × 8 of them 1:1 for ASCII, so any
    // block of cells converts on its own.
    Downscaler m_scaler;
    std::vector<std::uint8_t> m_indices;
    std::vector<std::uint8_t> m_scaled; // as RGBA
    // Canvases for blocks of cells, by their size, the latest used first.
    struct SizedCanvas {
        Size cells;
        CanvasHandle canvas;
    };
    std::vector<SizedCanvas> m_block_canvases;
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
