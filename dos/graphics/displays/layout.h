#pragma once

namespace graphics::displays {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(Size const&) const = default;
};

// The largest whole factor by which the picture still fits the room; at least
// 1, so a room smaller than the picture shows it unscaled and cut off.
int whole_scale(Size picture, Size room);

// A rectangle of terminal cells: first column and row (from 0) and extent.
struct CellBox {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
    bool operator==(CellBox const&) const = default;
};

// The largest box of cells that shows the picture undistorted, centred in a
// terminal of `cells`, given the pixel size of one cell.
CellBox fit_in_cells(Size picture, Size cells, Size cell_pixels);

}
