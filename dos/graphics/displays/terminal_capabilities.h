#pragma once

#include "terminal_query.h"

#include <optional>
#include <string>

namespace graphics::displays {

enum class PictureMode { symbols, sixel, kitty };

// How a terminal lays a sixel image over what its cells show.
enum class SixelLayering {
    // The pixels an image leaves unset keep what was there (xterm).
    keeps_unset,
    // An image takes over every cell it reaches: what those cells showed
    // is gone, its unset pixels included (mlterm).
    replaces_cells,
    // The pixels an image leaves unset are painted black, its height in
    // whole bands of six rows, and the cursor goes to the start of the row
    // after the one below the image (Konsole).
    paints_bands,
};

struct TerminalCapabilities {
    PictureMode mode = PictureMode::symbols;
    bool unicode = false; // block and line symbols, or plain ASCII ones
    // Only what the Linux console's fonts have (TERM=linux): of the blocks
    // and lines, the box-drawing lines, the full block and two shades.
    bool console_font = false;
    SixelLayering sixel_layering = SixelLayering::keeps_unset;
};

// Whether the terminal named by TERM can place the cursor: not when TERM is
// missing, empty or "dumb".
bool can_address_cursor(char const* term);

// Whether the locale variables (LC_ALL, then LC_CTYPE, then LANG) ask for UTF-8.
bool locale_is_utf8(char const* lc_all, char const* lc_ctype, char const* lang);

// What the terminal in this environment can show, from libchafa's database
// of terminals. Pixel modes also need the size of a cell in pixels.
TerminalCapabilities detect_capabilities(char** environment, bool cell_pixels_known);

// How the terminal in this environment lays sixel images, known by the
// variables the terminals that do not keep unset pixels set themselves.
SixelLayering sixel_layering_in(char** environment);

// The same from the terminal's secondary device attributes, where they
// tell one of those terminals (which they do where the variables are lost,
// as over ssh or sudo); nothing where they do not.
std::optional<SixelLayering> sixel_layering_told(TerminalReplies const&);

// Whether the terminal is one a multiplexer (tmux, GNU screen) makes: those
// pass no pixels through, whatever the terminal around them has.
bool inside_multiplexer(char** environment);

// The mode to draw in: `forced` when given; inside a multiplexer symbols;
// else what the terminal said when asked (`replies`, null when it was not
// asked or did not answer); else libchafa's database. Pixel modes, unless
// forced, need the size of a cell in pixels.
TerminalCapabilities choose_capabilities(char** environment, std::optional<PictureMode> forced,
    TerminalReplies const* replies, bool cell_pixels_known);

std::string describe(PictureMode);
// The mode a name (symbols, sixel, kitty) stands for.
std::optional<PictureMode> picture_mode_named(std::string_view);

}
