#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace graphics::displays {

// One character cell of the terminal: a symbol drawn in a foreground colour
// on a background colour, both colour numbers of the 16-colour palette.
struct Cell {
    char32_t symbol = U' ';
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool operator==(Cell const&) const = default;
};

class CellGrid {
public:
    CellGrid(int columns, int rows);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    Cell const& at(int column, int row) const { return m_cells[index(column, row)]; }
    void set(int column, int row, Cell cell) { m_cells[index(column, row)] = cell; }

    bool operator==(CellGrid const&) const = default;

private:
    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns)
            + static_cast<std::size_t>(column);
    }

    int m_columns;
    int m_rows;
    std::vector<Cell> m_cells;
};

// The ANSI colour (0..7 normal, 8..15 bright) that shows a palette colour:
// the two orders differ (palette 1 is blue, ANSI 1 is red).
int ansi_colour(std::uint8_t palette_index);

// The output that turns what the terminal shows from `before` into `after`,
// the grid's top-left cell at screen column `left`, row `top` (from 0).
// Only cells that differ are written; with no `before`, all of them. With
// `before`, only the rows [first_row, end_row) are looked at: the caller
// knows the others equal.
std::string encode_changes(CellGrid const* before, CellGrid const& after, int left, int top,
    int first_row = 0, int end_row = std::numeric_limits<int>::max());

void append_utf8(std::string& out, char32_t symbol);

}
