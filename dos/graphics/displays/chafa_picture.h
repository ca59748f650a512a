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

    PictureMode mode() const { return m_caps.mode; }
    // Block symbols chosen by the clock itself (else chafa chooses from a
    // smaller set of symbols).
    bool own_blocks() const { return m_caps.unicode && !m_caps.console_font; }

private:
    void prepare_scale(Surface const&);
    void scale_cells(Surface const&, int column, int row, int columns, int rows);
    ChafaCanvas* canvas_for(int columns, int rows);
    void convert_cells(CellGrid&, Surface const&, int column, int row, int columns, int rows);
    // Unicode: one cell from its own pixels, a block symbol by table.
    Cell block_cell(Surface const&, int column, int row);
    // A cell's length split into eighths, for each pixel along it: how much
    // of the pixel falls into each eighth (in 1/8 pixel; nonzero only in
    // [first, last)) and into the first half.
    struct Axis {
        std::vector<std::array<int, 8>> parts;
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> last;
        std::vector<int> half;
        long long half_total = 0;
    };
    Axis const& axis(int length);
    void update_blocks(CellGrid&, Surface const&, Damage const&);

    TerminalCapabilities m_caps;
    CanvasConfigHandle m_config;
    CanvasHandle m_canvas;
    Size m_cells;
    Size m_source; // the size of the picture last converted whole
    std::vector<char> m_marks;
    std::vector<long long> m_column_ink;
    std::vector<Axis> m_axes; // by cell length, made once each
    // ASCII: the picture scaled to exactly 8 × 8 pixels a cell, which
    // chafa then takes 1:1, so any block of cells converts on its own.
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
