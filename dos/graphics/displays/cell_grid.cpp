/*
 * Turns the difference between two character grids into terminal output. encode_changes walks the
 * rows in order, skips cells that already match, and for the others emits a cursor move if needed,
 * a colour change if needed, then the symbol in UTF-8. It tracks the cursor and colours its own
 * output has set, starting from unknown, so each returned string stands on its own and does not
 * depend on where an earlier one left the terminal.
 */
#include "cell_grid.h"

#include <algorithm>
#include <array>

namespace graphics::displays {

CellGrid::CellGrid(int columns, int rows)
    : m_columns(columns)
    , m_rows(rows)
    , m_cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
{
}

int ansi_colour(std::uint8_t palette_index)
{
    // Palette order is blue, green, red bits; ANSI order is red, green, blue.
    static constexpr std::array<int, 16> ansi { 0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15 };
    // Brightness is the same bit in both orders, so only the low three are rearranged: palette 1
    // gives 4, palette 9 gives 12. The mask keeps the index inside the table.
    return ansi[palette_index & 0x0F];
}

void append_utf8(std::string& out, char32_t symbol)
{
    auto const c = static_cast<std::uint32_t>(symbol);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2580 takes this branch and becomes the bytes E2 96 80.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += '?';
    }
}

namespace {

    // Sets the colours of the cell where they differ from those set (-1:
    // not known): only the foreground, only the background, or both.
    void append_colours(std::string& out, Cell const& cell, int set_fg, int set_bg)
    {
        bool const fg_differs = cell.foreground != set_fg;
        bool const bg_differs = cell.background != set_bg;
        if (!fg_differs && !bg_differs)
            return;
        int const fg = ansi_colour(cell.foreground);
        int const bg = ansi_colour(cell.background);
        out += "\x1b[";
        // Normal and bright colours use separate code ranges: ANSI 4 is 34 as foreground and 44 as
        // background, ANSI 12 is 94 and 104.
        if (fg_differs)
            out += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8);
        if (fg_differs && bg_differs)
            out += ';';
        if (bg_differs)
            out += std::to_string(bg < 8 ? 40 + bg : 100 + bg - 8);
        out += 'm';
    }

}

std::string encode_changes(
    CellGrid const* before, CellGrid const& after, int left, int top, int first_row, int end_row)
{
    // Grids of different sizes cannot be compared cell by cell, so a resize is treated as having
    // no earlier grid and everything is written.
    if (before && (before->columns() != after.columns() || before->rows() != after.rows()))
        before = nullptr;
    if (!before) {
        first_row = 0;
        end_row = after.rows();
    }
    // Clamping makes the default end_row, the largest int, mean the last row, and keeps at()
    // within the grid.
    first_row = std::max(first_row, 0);
    end_row = std::min(end_row, after.rows());

    std::string out;
    // Where the terminal's cursor is and which colours are set, as far as
    // this output knows; -1 means unknown, so the first use sets them.
    int cursor_column = -1;
    int cursor_row = -1;
    int colours_fg = -1;
    int colours_bg = -1;

    for (int row = first_row; row < end_row; ++row) {
        for (int column = 0; column < after.columns(); ++column) {
            Cell const& cell = after.at(column, row);
            if (before && before->at(column, row) == cell)
                continue;

            int const screen_column = left + column;
            int const screen_row = top + row;
            if (screen_row != cursor_row || screen_column != cursor_column) {
                // On the same row a relative move is enough: from column 5 to 8 it sends ESC[3C,
                // passing over the unchanged cells without erasing them. Otherwise the position is
                // absolute, and counts from 1.
                if (screen_row == cursor_row && screen_column > cursor_column) {
                    out += "\x1b[";
                    out += std::to_string(screen_column - cursor_column);
                    out += 'C';
                } else {
                    out += "\x1b[";
                    out += std::to_string(screen_row + 1);
                    out += ';';
                    out += std::to_string(screen_column + 1);
                    out += 'H';
                }
            }
            append_colours(out, cell, colours_fg, colours_bg);
            colours_fg = cell.foreground;
            colours_bg = cell.background;
            append_utf8(out, cell.symbol);
            cursor_row = screen_row;
            // Assumes each symbol is one column wide; a wider one would put the tracked cursor out
            // of step with the terminal's.
            cursor_column = screen_column + 1;
            // After the last column terminals differ (pending wrap): place
            // the cursor afresh next time.
            if (column == after.columns() - 1)
                cursor_row = cursor_column = -1;
        }
    }
    return out;
}

}
