/*
 * Checks how a palette picture becomes a grid of coloured symbols. Each test paints a Surface,
 * converts it through a ChafaPicture set to a given number of cells, and looks at the symbols and
 * the two colours of the cells. The first tests pin down exact colours and shapes, then lines are
 * followed from cell to cell. The last ones compare update_symbols, which works on an existing
 * grid and the surface's damage, with a full conversion by symbols.
 */
#include "chafa_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

using namespace graphics;
using namespace graphics::displays;

TEST(NearestPaletteIndex, EveryPaletteColourMapsToItself)
{
    for (std::size_t i = 0; i < default_palette.size(); ++i) {
        Rgb const c = default_palette[i];
        EXPECT_EQ(nearest_palette_index((c.r << 16) | (c.g << 8) | c.b), i);
    }
    EXPECT_EQ(nearest_palette_index(0xF0F0F0), 15); // near white
    EXPECT_EQ(nearest_palette_index(0x101010), 0); // near black
}

namespace {

ChafaPicture symbols_picture(bool unicode, Size cells)
{
    // The number of cells set here is the size of the grids that the picture makes, and with the
    // surface it decides how many pixels a cell covers: 160 by 50 cells over 640 by 480 pixels are
    // 4 by 9.6 pixels each.
    ChafaPicture picture({ PictureMode::symbols, unicode });
    picture.set_geometry(cells, {});
    return picture;
}

}

TEST(ChafaSymbols, FlatAreasKeepTheirExactPaletteColour)
{
    // Sixteen bands of 40 pixels, each the width of 10 cells of 4 pixels.
    Surface surface(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            surface.set(x, y, static_cast<std::uint8_t>(x / 40));

    for (bool const unicode : { true, false }) {
        ChafaPicture picture = symbols_picture(unicode, { 160, 50 });
        CellGrid const grid = picture.symbols(surface);
        ASSERT_EQ(grid.columns(), 160);
        for (int band = 0; band < 16; ++band) {
            // A cell well inside the band: one colour, whatever the symbol.
            Cell const cell = grid.at(band * 10 + 5, 25);
            EXPECT_EQ(int(cell.background), band) << "unicode " << unicode;
            // A space shows nothing of its foreground, so that colour only counts for other
            // symbols.
            if (cell.symbol != U' ') {
                EXPECT_EQ(int(cell.foreground), band) << "unicode " << unicode;
            }
        }
    }
}

TEST(ChafaSymbols, AThinLineIsDrawnInItsOwnColourNotABlend)
{
    // A one-pixel light red vertical line on black: cells it crosses show it
    // in colour 12 on colour 0, not in some dark red mixture.
    Surface surface(640, 480);
    for (int y = 0; y < 480; ++y)
        surface.set(321, y, 12);

    ChafaPicture picture = symbols_picture(true, { 160, 50 });
    CellGrid const grid = picture.symbols(surface);
    int line_cells = 0;
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            Cell const cell = grid.at(column, row);
            if (cell.symbol == U' ' && cell.background == 0)
                continue;
            ++line_cells;
            // Cells are 4 pixels wide, so x = 321 lies in column 321 / 4 = 80, one pixel in from
            // the cell's left edge.
            EXPECT_EQ(column, 80);
            // Taking the smaller and the larger colour lets the line be either the symbol's ink or
            // the background around it.
            EXPECT_EQ(std::min(cell.foreground, cell.background), 0);
            EXPECT_EQ(std::max(cell.foreground, cell.background), 12);
        }
    }
    EXPECT_EQ(line_cells, 50);
}

TEST(ChafaSymbols, ABlockSymbolShowsWhereInACellItsSecondColourLies)
{
    // Cells of exactly 8 × 8 pixels; in cell (10, 10) some of its pixels
    // are yellow on black, the rest of the picture black.
    struct Case {
        int left, top, right, bottom; // within the cell, right and bottom exclusive
        char32_t symbol;
        std::uint8_t foreground, background;
    };
    // The commoner colour is expected as the background, and black where both cover 32 of the 64
    // pixels. With three quarters yellow, the symbol is therefore the black lower quarter on
    // yellow. A cell of one colour is a space with that colour in both places.
    for (auto const& [left, top, right, bottom, symbol, foreground, background] : {
             Case { 0, 4, 8, 8, U'\u2584', 14, 0 }, // lower half
             Case { 0, 7, 8, 8, U'\u2581', 14, 0 }, // lower eighth: a line at the bottom
             Case { 0, 0, 8, 1, U'\u2594', 14, 0 }, // upper eighth
             Case { 0, 0, 8, 4, U'\u2580', 14, 0 }, // upper half
             Case { 0, 0, 4, 8, U'\u258C', 14, 0 }, // left half
             Case { 0, 0, 1, 8, U'\u258F', 14, 0 }, // left eighth
             Case { 7, 0, 8, 8, U'\u2595', 14, 0 }, // right eighth
             Case { 0, 0, 4, 4, U'\u2598', 14, 0 }, // upper left quadrant
             Case { 4, 4, 8, 8, U'\u2597', 14, 0 }, // lower right quadrant
             Case { 0, 0, 8, 6, U'\u2582', 0, 14 }, // three quarters from the top: yellow commoner
             Case { 0, 0, 8, 8, U' ', 14, 14 }, // all of it
         }) {
        Surface surface(640, 480);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                surface.set(80 + x, 80 + y, 14);
        CellGrid const grid = symbols_picture(true, { 80, 60 }).symbols(surface);
        Cell const cell = grid.at(10, 10);
        EXPECT_EQ(cell, (Cell { symbol, foreground, background }))
            << left << "," << top << "-" << right << "," << bottom << ": U+" << std::hex
            << unsigned(cell.symbol);
        // The neighbour to the right must stay plain black, even when the yellow reaches the
        // shared edge.
        EXPECT_EQ(grid.at(11, 10), (Cell { U' ', 0, 0 }));
    }
}

TEST(ChafaSymbols, AsciiOnlyWithoutUnicode)
{
    Surface surface(640, 480);
    // The colour changes every 3 pixels across and every 5 down, so each cell of 8 by 20 pixels
    // holds several colours and cannot be converted as a flat area.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            surface.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 5) % 16));
    ChafaPicture picture = symbols_picture(false, { 80, 24 });
    CellGrid const grid = picture.symbols(surface);
    for (int row = 0; row < grid.rows(); ++row)
        for (int column = 0; column < grid.columns(); ++column) {
            char32_t const symbol = grid.at(column, row).symbol;
            EXPECT_TRUE(symbol >= 0x20 && symbol < 0x7F) << std::hex << unsigned(symbol);
        }
}

namespace {

void draw_line(Surface& surface, int x0, int y0, int x1, int y1, std::uint8_t colour)
{
    // Bresenham's line for every direction: dy is kept negative so that a single error term serves
    // both axes. From (0, 0) to (3, 1) the error starts at 3 - 1 = 2 and the points are (0, 0),
    // (1, 0), (2, 1) and (3, 1).
    int const dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int const dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
        // Points outside the surface are skipped but still walked through, so a line may start or
        // end beyond the edges.
        if (x0 >= 0 && y0 >= 0 && x0 < surface.width() && y0 < surface.height())
            surface.set(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        // Both tests use the error from before either step; that is what allows a diagonal move in
        // one pass.
        int const twice = 2 * error;
        if (twice >= dy)
            error += dy, x0 += sx;
        if (twice <= dx)
            error += dx, y0 += sy;
    }
}

}

// A hand of one pixel shows in every cell along it: the cells that show its
// colour are one piece, at every slope and at sizes from the smallest up.
TEST(ChafaSymbols, AOnePixelLineStaysWhole)
{
    for (Size const cells : { Size { 64, 24 }, Size { 133, 50 }, Size { 40, 12 }, Size { 20, 5 } }) {
        ChafaPicture picture = symbols_picture(true, cells);
        for (int hand = 0; hand < 24; ++hand) {
            SCOPED_TRACE(testing::Message() << cells.width << "x" << cells.height << ", hand " << hand);
            Surface surface(640, 480);
            // Steps of 15 degrees, shifted by 0.1 radian so that no hand runs exactly along an
            // axis or a diagonal.
            double const angle = hand * M_PI / 12 + 0.1;
            draw_line(surface, 319, 239, 319 + static_cast<int>(std::lround(199 * std::sin(angle))),
                239 - static_cast<int>(std::lround(199 * std::cos(angle))), 14);
            CellGrid const grid = picture.symbols(surface);
            auto shows = [&](int column, int row) {
                Cell const cell = grid.at(column, row);
                // A space with foreground 14 does not count, since none of that colour would be
                // seen.
                return cell.background == 14 || (cell.symbol != U' ' && cell.foreground == 14);
            };
            // The pieces of cells that show it, 8-connected.
            std::vector<char> seen(static_cast<std::size_t>(cells.width * cells.height), 0);
            int pieces = 0;
            for (int row = 0; row < cells.height; ++row)
                for (int column = 0; column < cells.width; ++column) {
                    if (!shows(column, row) || seen[static_cast<std::size_t>(row * cells.width + column)])
                        continue;
                    ++pieces;
                    std::vector<std::pair<int, int>> todo { { column, row } };
                    // Cells are marked when they are put on the list, not when they are taken off,
                    // so none is listed twice.
                    seen[static_cast<std::size_t>(row * cells.width + column)] = 1;
                    while (!todo.empty()) {
                        auto const [c, r] = todo.back();
                        todo.pop_back();
                        for (int dr = -1; dr <= 1; ++dr)
                            for (int dc = -1; dc <= 1; ++dc) {
                                int const nc = c + dc, nr = r + dr;
                                if (nc < 0 || nr < 0 || nc >= cells.width || nr >= cells.height)
                                    continue;
                                auto const at = static_cast<std::size_t>(nr * cells.width + nc);
                                if (!seen[at] && shows(nc, nr)) {
                                    seen[at] = 1;
                                    todo.push_back({ nc, nr });
                                }
                            }
                    }
                }
            // No piece would mean that the line vanished, and more than one that it has a gap.
            EXPECT_EQ(pieces, 1);
        }
    }
}

TEST(ChafaSymbols, ConvertingOnlyTheChangedCellsGivesTheWholeConversion)
{
    // Cell boxes that divide the picture evenly, unevenly, coarsely, and
    // finer than its pixels across.
    struct Case {
        Size cells;
        bool unicode;
    };
    // At 64 by 24 a cell is exactly 10 by 20 pixels; at 133 across it is about 4.8 pixels wide, so
    // cell edges fall inside pixels; at 700 across it is narrower than one pixel.
    for (auto const& [cells, unicode] : {
             Case { { 133, 50 }, true },
             Case { { 133, 50 }, false },
             Case { { 64, 24 }, true },
             Case { { 97, 37 }, true },
             Case { { 97, 37 }, false },
             Case { { 19, 7 }, true },
             Case { { 700, 9 }, true },
         }) {
        SCOPED_TRACE(
            testing::Message() << cells.width << "x" << cells.height << (unicode ? " unicode" : " ascii"));
        ChafaPicture incremental = symbols_picture(unicode, cells);
        ChafaPicture whole = symbols_picture(unicode, cells);
        // The seed depends only on the case, so a failing frame comes up again when the same build
        // is rerun.
        std::mt19937 random(cells.width * 31 + cells.height + unicode);
        // Gives 0 to n - 1; n must be above zero.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

        Surface surface(640, 480);
        for (int x = 0; x < 640; x += 7)
            draw_line(surface, x, 0, 639 - x, 479, static_cast<std::uint8_t>(1 + x % 15));
        // This full conversion is the grid that the frames below keep updating; nothing converts
        // it afresh later.
        CellGrid grid = incremental.symbols(surface);
        ASSERT_EQ(grid, whole.symbols(surface));

        for (int frame = 0; frame < 12; ++frame) {
            // Cleared before the drawing, so that the damage handed over below covers this frame's
            // changes and not those already in the grid.
            surface.clear_damage();
            switch (frame % 4) {
            case 0: // hands from the centre, the old one erased
                for (int hand = 0; hand < 3; ++hand) {
                    double const angle = pick(3600) * M_PI / 1800;
                    // At most 239 pixels, which from the centre at (319, 239) just stays inside
                    // the picture's rows.
                    int const length = 60 + pick(180);
                    draw_line(surface, 319, 239, 319 + static_cast<int>(length * std::sin(angle)),
                        239 - static_cast<int>(length * std::cos(angle)),
                        static_cast<std::uint8_t>(pick(16)));
                }
                break;
            case 1: // a short line anywhere, the edges included
                draw_line(
                    surface, pick(640), pick(480), pick(640), pick(40), static_cast<std::uint8_t>(pick(16)));
                break;
            case 2: // one pixel on a cell's edge or a picture corner
                surface.set(frame % 8 ? pick(640) : 639, frame % 8 ? pick(480) : 479,
                    static_cast<std::uint8_t>(pick(16)));
                break;
            case 3: // a filled block
            {
                // Even the furthest block stays inside the picture: columns end at 599 + 39 = 638
                // and rows at 439 + 39 = 478.
                int const left = pick(600), top = pick(440);
                for (int y = top; y < top + 1 + pick(40); ++y)
                    draw_line(surface, left, y, left + pick(40), y, static_cast<std::uint8_t>(pick(16)));
                break;
            }
            }
            // The grid carries over from frame to frame, so a cell wrongly left out of one update
            // also shows up in later frames unless it is converted again.
            incremental.update_symbols(grid, surface, surface.damage());
            CellGrid const expected = whole.symbols(surface);
            // Stops at the first difference, because the following frames build on this grid.
            ASSERT_EQ(grid, expected) << "frame " << frame;
        }
    }
}

TEST(ChafaSymbols, AGridOfAnotherSizeIsConvertedWhole)
{
    Surface surface(640, 480);
    draw_line(surface, 0, 0, 639, 479, 14);
    ChafaPicture picture = symbols_picture(true, { 64, 24 });
    // 80 columns do not fit the picture's 64, so no cell of this grid can be kept; the update has
    // to replace it, its size included.
    CellGrid grid(80, 24);
    picture.update_symbols(grid, surface, surface.damage());
    EXPECT_EQ(grid, symbols_picture(true, { 64, 24 }).symbols(surface));
    // And a picture of another size than the one before.
    grid = picture.symbols(surface);
    Surface const smaller(320, 200);
    // Here the grid already has the right 64 by 24 cells and only the surface's size differs, so
    // the grid's size alone cannot tell that everything must be converted. The diagonal of the
    // earlier picture has to be gone, as the smaller surface has nothing drawn on it.
    picture.update_symbols(grid, smaller, smaller.damage());
    EXPECT_EQ(grid, symbols_picture(true, { 64, 24 }).symbols(smaller));
}
