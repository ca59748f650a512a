#pragma once

#include "damage.h"
#include "layout.h"

#include "graphics/surface.h"

#include <string>
#include <vector>

namespace graphics::displays {

// The picture as one image that a terminal speaking kitty's graphics protocol
// keeps: sent once whole, zlib-compressed at its own pixel size and scaled by
// the terminal to a box of cells; afterwards only the parts that changed are
// written into it in place, so the terminal never shows it half sent or gone.
class KittyImage {
public:
    // The number the image has in the terminal, and the sequence that drops it.
    static constexpr unsigned id = 0x1D0C;
    static std::string forget();

    // The whole picture, placed with the cursor at the box's top-left cell
    // (which the cursor does not leave). It replaces an image sent before.
    static std::string whole(Surface const&, Size cells);

    // Whether the terminal is kitty itself, which edits an image it holds
    // (since 0.20). Others that speak its graphics may lack that and would
    // keep showing the first picture: they get the whole image again.
    static bool edits_known(char** environment);

    // The damaged pixels written into the image sent before, in bands of
    // rows each as wide as its changes.
    static std::string changes(Surface const&, Damage const&);

    // The rectangles changes() writes for this damage.
    static std::vector<PixelRect> bands(Damage const&);

    // One rectangle of the picture as a frame edit.
    static std::string edit(Surface const&, PixelRect);
};

// Standard base64 with padding.
std::string base64(std::string_view);

}
