#include "layout.h"

#include <gtest/gtest.h>

using namespace graphics::displays;

TEST(WholeScale, LargestFactorThatFitsBothWays)
{
    struct Case {
        Size room;
        int scale;
    };
    Size const vga { 640, 480 };
    for (auto const& [room, scale] : {
             Case { { 1920, 1080 }, 2 }, // height limits
             Case { { 1280, 1024 }, 2 }, Case { { 1279, 1024 }, 1 }, // one pixel short of 2×
             Case { { 2560, 1440 }, 3 }, Case { { 3840, 2160 }, 4 }, Case { { 640, 480 }, 1 },
             Case { { 300, 200 }, 1 }, // too small: unscaled, never 0
         })
        EXPECT_EQ(whole_scale(vga, room), scale) << room.width << "x" << room.height;
}

TEST(FitInCells, KeepsThePictureUndistortedAndCentred)
{
    struct Case {
        Size cells;
        Size cell_pixels;
        CellBox box;
    };
    Size const vga { 640, 480 };
    for (auto const& [cells, cell_pixels, box] : {
             // Cells twice as tall as wide (size unknown): 4:3 needs 8:3 cells.
             Case { { 160, 50 }, {}, { 13, 0, 133, 50 } },
             Case { { 80, 24 }, {}, { 8, 0, 64, 24 } },
             // A wide but low terminal limits the height; a tall one the width.
             Case { { 80, 100 }, {}, { 0, 35, 80, 30 } },
             // Known cell pixels: 10 × 20 here, so the same as unknown.
             Case { { 80, 24 }, { 10, 20 }, { 8, 0, 64, 24 } },
             // Square cells.
             Case { { 80, 24 }, { 10, 10 }, { 24, 0, 32, 24 } },
             Case { { 1, 1 }, {}, { 0, 0, 1, 1 } },
         })
        EXPECT_EQ(fit_in_cells(vga, cells, cell_pixels), box) << cells.width << "x" << cells.height;
}

TEST(FitInCells, NoCellsGiveAnEmptyBox) { EXPECT_EQ(fit_in_cells({ 640, 480 }, { 0, 24 }, {}), CellBox {}); }
