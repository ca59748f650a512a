#pragma once

#include "cell_grid.h"

#include <string>

// Just enough of a terminal to replay what the cell encoder writes: cursor
// placement (CSI row;col H, CSI n C), clearing (CSI 2 J), colours (SGR 0,
// 30-37, 40-47, 90-97, 100-107) and UTF-8 text. Anything else fails the replay.
class VirtualTerminal {
public:
    VirtualTerminal(int columns, int rows);

    // False on a sequence it does not know or a write outside the screen.
    bool replay(std::string const& output);

    graphics::displays::Cell const& at(int column, int row) const { return m_screen.at(column, row); }
    graphics::displays::CellGrid const& screen() const { return m_screen; }
    int cells_written() const { return m_written; }

private:
    graphics::displays::CellGrid m_screen;
    int m_column = 0;
    int m_row = 0;
    int m_fg = 7;
    int m_bg = 0;
    int m_written = 0;
};
