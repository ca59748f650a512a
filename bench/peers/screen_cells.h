#pragma once

// Terminal screens as captured by `tmux capture-pane -p -e` (text with SGR
// colour sequences), and what it costs at the least to turn one into the next
// by rewriting only the cells that changed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

// The look of a cell: colours as SGR parameter texts ("31", "38;5;200",
// "" for the default) and the other attributes as bits.
struct Style {
    std::string foreground;
    std::string background;
    std::uint32_t flags = 0;
    bool operator==(Style const&) const = default;
};

struct ScreenCell {
    std::string text = " "; // the UTF-8 bytes of the cell's character
    Style style;
    bool operator==(ScreenCell const&) const = default;
};

struct Screen {
    int columns = 0;
    int rows = 0;
    std::vector<ScreenCell> cells; // row by row

    ScreenCell const& at(int column, int row) const
    {
        return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }
};

// Reads a capture of a `columns` × `rows` screen. Lines and rows past the
// size are dropped, missing cells are blank; characters are taken as one
// cell wide.
Screen parse_capture(std::string_view capture, int columns, int rows);

struct Redraw {
    std::size_t cells = 0; // cells that differ
    std::size_t bytes = 0; // the least output that rewrites them
};

// The output needed to turn `before` into `after` (same size) when only the
// cells that differ are written: a cursor move to each run of changed cells
// (or a forward step, or rewriting a short gap, whichever is shortest), an SGR
// sequence where the style changes, and each cell's character. The terminal's
// style is carried from cell to cell and from `style` on, which is updated.
Redraw changed_cells(Screen const& before, Screen const& after, Style& style);

}
