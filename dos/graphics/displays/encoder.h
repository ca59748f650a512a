#pragma once

#include "layout.h"
#include "terminal_capabilities.h"

#include "graphics/surface.h"

#include <memory>
#include <string>

namespace graphics::displays {

// Turns pictures into what a terminal shows them with, in one kind of
// picture (block symbols, ASCII, sixel, kitty), chosen once.
class Encoder {
public:
    virtual ~Encoder() = default;

    // Where pictures go: a box of cells on the screen, and the size of one
    // cell in pixels (0 × 0 where not known). What was shown is forgotten.
    virtual void set_geometry(CellBox box, Size cell_pixels) = 0;

    // The output that shows the surface in the box. With damage, the
    // screen shows the frame before and only what changed is written;
    // without, everything is.
    virtual std::string frame(Surface const&, Damage const* damage) = 0;
};

// The encoder for the terminal's kind of picture; `kitty_edits`: a kitty
// terminal that changes an image it holds in place.
std::unique_ptr<Encoder> make_encoder(TerminalCapabilities, bool kitty_edits);

// The sequence that puts the cursor at a cell of the screen (from 0).
std::string cursor_to(int column, int row);

}
