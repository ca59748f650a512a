/*
 * Works out how a picture fits a space, in pixels by a whole factor or in terminal cells by its
 * aspect; plain arithmetic without state.
 */
#include "layout.h"

#include <algorithm>
#include <cmath>

namespace graphics::displays {

int whole_scale(Size picture, Size room)
{
    if (picture.width <= 0 || picture.height <= 0)
        return 1;
    return std::max(1, std::min(room.width / picture.width, room.height / picture.height));
}

// Full width is tried first, then height. A 320 × 200 picture in 80 × 24 cells of 8 × 16 pixels
// gives 25 rows, too many, so 24 rows and 77 columns, starting at column 1.
CellBox fit_in_cells(Size picture, Size cells, Size cell_pixels)
{
    if (cells.width <= 0 || cells.height <= 0 || picture.width <= 0 || picture.height <= 0)
        return {};
    // Work in doubles: the picture's aspect in cell units.
    double const cell_w = cell_pixels.width > 0 ? cell_pixels.width : 1.0;
    double const cell_h = cell_pixels.height > 0 ? cell_pixels.height : 2.0;
    double const rows_per_column = (picture.height / cell_h) / (picture.width / cell_w);

    int columns = cells.width;
    int rows = static_cast<int>(std::lround(columns * rows_per_column));
    if (rows > cells.height) {
        rows = cells.height;
        columns = static_cast<int>(std::lround(rows / rows_per_column));
    }
    columns = std::clamp(columns, 1, cells.width);
    rows = std::clamp(rows, 1, cells.height);
    return { (cells.width - columns) / 2, (cells.height - rows) / 2, columns, rows };
}

}
