#pragma once

#include "downscaler.h"
#include "layout.h"
#include "terminal_capabilities.h"

#include "graphics/surface.h"

#include <optional>
#include <string>
#include <vector>

// Just enough of a terminal to read back what the pixel encoders write:
// kitty graphics commands (a whole image and frame edits, zlib or PNG, base64)
// and sixel images, each into a picture of palette colour numbers.
struct KittyCommand {
    std::string keys; // "a=f,r=1,...", from the first chunk
    std::string data; // the decoded, uncompressed payload
};
// Every command in `output`, chunks joined; nothing when it is malformed.
std::optional<std::vector<KittyCommand>> read_kitty(std::string const& output);
// The value of one key of a command, or -1.
long kitty_key(KittyCommand const&, char const* key);
// Applies a whole image (a=T) or an edit (a=f) to `picture`: 24-bit RGB, or
// a PNG of palette colours whose transparent pixels an edit blends away.
bool apply_kitty(KittyCommand const&, graphics::Surface& picture);

// Paints one sixel image onto `picture` with its top-left at (left, top),
// as a terminal of that layering does: pixels no colour sets are left alone
// with a transparent background (P2 = 1), and black within the raster size
// otherwise; or black to the end of the raster's last band, nothing painted
// below it (paints_bands); or the terminal's background (white) in every
// cell of `cell` pixels that the image reaches (replaces_cells). False when
// it is malformed or its colour registers are not palette colours.
bool apply_sixel(std::string const& image, graphics::Surface& picture, int left, int top,
    graphics::displays::SixelLayering = graphics::displays::SixelLayering::keeps_unset,
    graphics::displays::Size cell = {});
// Paints the sixel images of a terminal's output onto the pixels of `box`
// (cells of `cell` pixels): each one where the cursor move before it
// places it.
bool apply_sixel_output(std::string const& output, graphics::Surface& picture,
    graphics::displays::CellBox box, graphics::displays::Size cell,
    graphics::displays::SixelLayering = graphics::displays::SixelLayering::keeps_unset);

// The picture at the size the pixel encoders make it, by their downscaler.
graphics::Surface scaled(graphics::displays::Downscaler const&, graphics::Surface const&);
