/*
 * Checks encode_changes, which turns a cell grid and the grid shown before it into terminal escape
 * sequences. Where the resulting screen matters, the output is replayed on a VirtualTerminal,
 * whose cells and count of cells written are then compared; where economy of output matters, the
 * string itself is compared. A null earlier grid stands for a first frame.
 */
#include "cell_grid.h"

#include "virtual_terminal.h"

#include <gtest/gtest.h>

using namespace graphics::displays;

namespace {

// A small picture of cells in a few colours and symbols.
CellGrid sample(int columns, int rows, int seed)
{
    CellGrid grid(columns, rows);
    char32_t const symbols[] = { U' ', U'▀', U'▄', U'█', U'─', U'x' };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // 7 leaves 1 modulo 6, so the symbol moves on by one per column and by three per row,
            // and neighbouring cells differ: column 2, row 1, seed 0 gives 17 % 6 = 5, an x.
            int const n = (column * 7 + row * 3 + seed) % 6;
            grid.set(column, row,
                Cell { symbols[n], static_cast<std::uint8_t>((column + seed) % 16),
                    static_cast<std::uint8_t>(row % 16) });
        }
    return grid;
}

}

TEST(CellEncoding, AFirstFrameWritesEveryCellInPlace)
{
    CellGrid const picture = sample(12, 5, 0);
    VirtualTerminal terminal(20, 8);
    ASSERT_TRUE(terminal.replay(encode_changes(nullptr, picture, 3, 2)));
    EXPECT_EQ(terminal.cells_written(), 12 * 5);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 12; ++column)
            EXPECT_EQ(terminal.at(column + 3, row + 2), picture.at(column, row)) << column << "," << row;
}

TEST(CellEncoding, ALaterFrameWritesOnlyChangedCellsAndEndsUpTheSame)
{
    CellGrid const before = sample(12, 5, 0);
    CellGrid after = before;
    after.set(0, 0, Cell { U'█', 12, 0 }); // first cell
    after.set(5, 2, Cell { U'▄', 15, 1 }); // two apart in one row
    after.set(7, 2, Cell { U'▄', 15, 1 });
    after.set(11, 4, Cell { U'x', 9, 4 }); // last cell
    after.set(6, 3, before.at(6, 3)); // "changed" to itself

    VirtualTerminal terminal(20, 8);
    ASSERT_TRUE(terminal.replay(encode_changes(nullptr, before, 3, 2)));
    int const first = terminal.cells_written();
    // The changes only make sense on a terminal that already shows the earlier frame at the same
    // offset. Its count of cells runs on, hence the subtraction below.
    ASSERT_TRUE(terminal.replay(encode_changes(&before, after, 3, 2)));
    EXPECT_EQ(terminal.cells_written() - first, 4);

    VirtualTerminal fresh(20, 8);
    ASSERT_TRUE(fresh.replay(encode_changes(nullptr, after, 3, 2)));
    EXPECT_EQ(terminal.screen(), fresh.screen());
}

TEST(CellEncoding, AnUnchangedFrameWritesNothing)
{
    CellGrid const picture = sample(12, 5, 1);
    EXPECT_EQ(encode_changes(&picture, picture, 0, 0), "");
}

TEST(CellEncoding, AGridOfAnotherSizeIsWrittenWhole)
{
    CellGrid const before = sample(12, 5, 0);
    CellGrid const after = sample(10, 5, 0);
    VirtualTerminal terminal(20, 8);
    // A cell of sample does not depend on the grid's width, so the ten shared columns are equal in
    // both grids; a count of 50 shows that they were written all the same.
    ASSERT_TRUE(terminal.replay(encode_changes(&before, after, 0, 0)));
    EXPECT_EQ(terminal.cells_written(), 10 * 5);
}

TEST(CellEncoding, NeighbouringChangesShareOneCursorMoveAndOneColour)
{
    CellGrid before(8, 1);
    CellGrid after = before;
    for (int column = 2; column < 6; ++column)
        after.set(column, 0, Cell { U'█', 12, 0 });
    // Terminal positions count from 1, so column 2 of row 0 is addressed as 1;3.
    EXPECT_EQ(encode_changes(&before, after, 0, 0), "\x1b[1;3H\x1b[91;40m████");
}

TEST(CellEncoding, AColourChangeWritesOnlyThePartThatChanged)
{
    CellGrid before(4, 1);
    CellGrid after = before;
    after.set(0, 0, Cell { U'▀', 12, 0 });
    after.set(1, 0, Cell { U'▀', 14, 0 }); // a new foreground only
    after.set(2, 0, Cell { U'▀', 14, 1 }); // a new background only
    after.set(3, 0, Cell { U'▀', 12, 4 }); // both
    std::string const out = encode_changes(&before, after, 0, 0);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[91;40m▀\x1b[93m▀\x1b[44m▀\x1b[91;41m▀");
    VirtualTerminal terminal(4, 1);
    ASSERT_TRUE(terminal.replay(out));
    EXPECT_EQ(terminal.screen(), after);
}

TEST(CellEncoding, PaletteColoursBecomeTheirAnsiColours)
{
    struct Case {
        std::uint8_t palette;
        char const* sgr;
    };
    // Palette 1 blue, 4 red, 6 brown (ANSI yellow), 8 dark grey, 12 light red, 14 yellow.
    for (auto const& [palette, sgr] : { Case { 0, "30;40" }, Case { 1, "34;44" }, Case { 4, "31;41" },
             Case { 6, "33;43" }, Case { 7, "37;47" }, Case { 8, "90;100" }, Case { 12, "91;101" },
             Case { 14, "93;103" }, Case { 15, "97;107" } }) {
        CellGrid grid(1, 1);
        grid.set(0, 0, Cell { U'x', palette, palette });
        // The palette and ANSI swap the bits of red and blue, and palette colours from 8 up take
        // the bright codes: 12 is 8 + 4, light red, hence 91 and 101.
        EXPECT_EQ(encode_changes(nullptr, grid, 0, 0), std::string("\x1b[1;1H\x1b[") + sgr + "mx")
            << int(palette);
    }
}
