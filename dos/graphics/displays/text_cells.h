#pragma once

#include "cell_grid.h"
#include "layout.h"

#include "graphics/surface.h"

#include <string>
#include <vector>

namespace graphics::displays {

// Where a text stands in a box of cells: its first cell and its characters.
struct PlacedText {
    int column = 0;
    int row = 0;
    std::string text;
    std::uint8_t colour = 15;
    bool operator==(PlacedText const&) const = default;
};

// The surface's texts in a grid of `cells` over the whole picture, each on
// the row of its middle, as its alignment says: from the column of its left
// edge, about the column of its centre, or up to the column of its right
// edge. A text at a size where its characters are wider than its pixels
// (or on the outermost cells, where a frame along the picture's edges
// shows) is moved inwards by as few cells as keep it off them, and cut at
// the right where even that is too narrow; one that would then cover cells
// of a text below it moves up a row at a time until it covers none.
// Texts whose middle lies outside the picture are left out.
std::vector<PlacedText> place_texts(Surface const&, Size cells);

// Takes the texts' own pixels (of their colour, in their boxes and a pixel
// around) out of `target`, a copy of `picture` in the rows [top, bottom),
// in the commonest other colour of each box, so that the cells about a text
// written as characters show no glyph parts.
void erase_text_pixels(Surface& target, Surface const& picture, int top, int bottom);
// The same for a `target` that was erased so before and has since taken
// over `changed` from `picture`: only the texts whose box (with the pixel
// around it) that damage reaches, and the texts whose boxes overlap theirs,
// are erased again, in all of their boxes, as that box's commonest colour
// may be another now.
void erase_text_pixels(Surface& target, Surface const& picture, Damage const& changed);

// Writes the placed texts into the grid, each character in the text's
// colour on the commonest other colour of its cell's pixels. With `cells`
// (a row of it per row of cells, its spans columns), only the cells it
// holds are written: the others already hold what writing them would give.
void write_texts(CellGrid&, Surface const&, std::vector<PlacedText> const&, Damage const* cells = nullptr);

}
