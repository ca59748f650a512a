#include "chafa_picture.h"

#include <gtest/gtest.h>

using namespace graphics;
using namespace graphics::displays;

TEST(NearestPaletteIndex, EveryPaletteColourMapsToItself)
{
    for (std::size_t i = 0; i < default_palette.size(); ++i) {
        Rgb const c = default_palette[i];
        EXPECT_EQ(nearest_palette_index((c.r << 16) | (c.g << 8) | c.b), i);
    }
    EXPECT_EQ(nearest_palette_index(0xF0F0F0), 15); // near white
    EXPECT_EQ(nearest_palette_index(0x101010), 0);  // near black
}

namespace {

ChafaPicture symbols_picture(bool unicode, Size cells)
{
    ChafaPicture picture({ PictureMode::symbols, unicode }, nullptr);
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
            EXPECT_EQ(column, 80);
            EXPECT_EQ(std::min(cell.foreground, cell.background), 0);
            EXPECT_EQ(std::max(cell.foreground, cell.background), 12);
        }
    }
    EXPECT_EQ(line_cells, 50);
}

TEST(ChafaSymbols, AsciiOnlyWithoutUnicode)
{
    Surface surface(640, 480);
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
