/*
 * Checks the parser cell by cell, then the redraw cost against sums worked out by hand. The cost
 * tests build both screens with parse_capture, so a parsing error can show up there as a wrong
 * byte count.
 */
#include "screen_cells.h"

#include <gtest/gtest.h>

namespace {

using peers::parse_capture;
using peers::Style;

TEST(ScreenCells, ParsesColoursCharactersAndLines)
{
    // Each line starts in the default style; missing cells are blank.
    auto const screen
        = parse_capture("\x1b[31mA\x1b[44m\xe2\x96\x88\n\x1b[38;5;200;48;2;1;2;3mx\x1b[0my\n", 4, 3);
    ASSERT_EQ(screen.cells.size(), 12u);
    EXPECT_EQ(screen.at(0, 0).text, "A");
    EXPECT_EQ(screen.at(0, 0).style, (Style { "31", "", 0 }));
    EXPECT_EQ(screen.at(1, 0).text, "\xe2\x96\x88");
    EXPECT_EQ(screen.at(1, 0).style, (Style { "31", "44", 0 }));
    // Red on blue was still in force when the line ended, yet cells that received no character
    // keep the default style.
    EXPECT_EQ(screen.at(2, 0).text, " ");
    EXPECT_EQ(screen.at(2, 0).style, Style {});
    // Two extended colours in one sequence: the second is found only if the first consumed exactly
    // its own arguments.
    EXPECT_EQ(screen.at(0, 1).style, (Style { "38;5;200", "48;2;1;2;3", 0 }));
    EXPECT_EQ(screen.at(1, 1).text, "y");
    EXPECT_EQ(screen.at(1, 1).style, Style {});
    EXPECT_EQ(screen.at(0, 2), peers::ScreenCell {});
}

// "def" must not wrap onto row 1, and "zzz" lies on the fourth line, past the two rows kept.
TEST(ScreenCells, DropsWhatLiesOutsideTheScreen)
{
    auto const screen = parse_capture("abcdef\n\n\nzzz\n", 3, 2);
    EXPECT_EQ(screen.at(2, 0).text, "c");
    EXPECT_EQ(screen.at(0, 1).text, " ");
}

TEST(ScreenCells, CountsTheLeastOutputForTheChangedCells)
{
    struct Case {
        char const* what;
        char const* before;
        char const* after;
        std::size_t cells;
        // Written in the table as a sum in output order: moves, SGR sequences, characters. For the
        // long gap, the 9 columns after x cost 4 bytes to step over, against 9 to rewrite and 7
        // for an absolute move.
        std::size_t bytes;
    };
    // Screens of 12 x 3, the terminal in the default style to begin with.
    Case const cases[] = {
        { "nothing changed", "ab\ncd", "ab\ncd", 0, 0 },
        { "one cell: move and character", "", "\n    x", 1, 6 + 1 },
        { "a run: one move", "", "\n    xyz", 3, 6 + 3 },
        { "a run at the first column", "", "\nxy", 2, 4 + 2 },
        { "a short gap is written again", "\n    a b", "\n    x y", 2, 6 + 1 + 1 + 1 },
        { "a long gap is stepped over", "\nx         y", "\na         b", 2, 4 + 1 + 4 + 1 },
        { "a colour", "", "\n\x1b[31mx", 1, 4 + 5 + 1 },
        { "the colour is kept along a run", "", "\n\x1b[31mxx\x1b[32mx", 3, 4 + 5 + 2 + 5 + 1 },
        { "a reset is shorter than undoing each attribute", "\n\x1b[1;4;31mab", "\n\x1b[1;4;31mA\x1b[0mB", 2,
            4 + 9 + 1 + 4 + 1 },
        { "only the style changed", "\nx", "\n\x1b[7mx", 1, 4 + 4 + 1 },
        { "characters count in bytes", "", "\xe2\x96\x88", 1, 4 + 3 },
        { "rows apart: a move each", "a\n\nb", "A\n\nB", 2, 4 + 1 + 4 + 1 },
    };
    for (auto const& c : cases) {
        // Fresh for each case, as changed_cells leaves its final style in it.
        Style style;
        auto const redraw
            = peers::changed_cells(parse_capture(c.before, 12, 3), parse_capture(c.after, 12, 3), style);
        EXPECT_EQ(redraw.cells, c.cells) << c.what;
        EXPECT_EQ(redraw.bytes, c.bytes) << c.what;
    }
}

TEST(ScreenCells, CarriesTheTerminalStyleToTheNextRedraw)
{
    Style style;
    auto const blank = parse_capture("", 4, 1);
    auto const red = parse_capture("\x1b[31mx", 4, 1);
    auto const redder = parse_capture("\x1b[31my", 4, 1);
    EXPECT_EQ(peers::changed_cells(blank, red, style).bytes, 4u + 5 + 1);
    EXPECT_EQ(style, (Style { "31", "", 0 }));
    // The terminal is still red from the first redraw, so the 5 bytes of ESC [ 31 m are not paid
    // again.
    EXPECT_EQ(peers::changed_cells(red, redder, style).bytes, 4u + 1);
}

}
