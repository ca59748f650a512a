#pragma once

#include "terminal_query.h"

#include <optional>
#include <string>

namespace graphics::displays {

enum class PictureMode { symbols, sixel, kitty };

struct TerminalCapabilities {
    PictureMode mode = PictureMode::symbols;
    bool unicode = false; // block and line symbols, or plain ASCII ones
    // Only what the Linux console's fonts have (TERM=linux): of the blocks
    // and lines, the box-drawing lines, the full block and two shades.
    bool console_font = false;
};

// Whether the terminal named by TERM can place the cursor: not when TERM is
// missing, empty or "dumb".
bool can_address_cursor(char const* term);

// Whether the locale variables (LC_ALL, then LC_CTYPE, then LANG) ask for UTF-8.
bool locale_is_utf8(char const* lc_all, char const* lc_ctype, char const* lang);

// What the terminal in this environment can show, from libchafa's database
// of terminals. Pixel modes also need the size of a cell in pixels.
TerminalCapabilities detect_capabilities(char** environment, bool cell_pixels_known);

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
