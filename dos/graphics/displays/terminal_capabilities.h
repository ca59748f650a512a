#pragma once

#include <string>

namespace graphics::displays {

enum class PictureMode { symbols, sixel, kitty };

struct TerminalCapabilities {
    PictureMode mode = PictureMode::symbols;
    bool unicode = false; // block and line symbols, or plain ASCII ones
};

// Whether the terminal named by TERM can place the cursor: not when TERM is
// missing, empty or "dumb".
bool can_address_cursor(char const* term);

// Whether the locale variables (LC_ALL, then LC_CTYPE, then LANG) ask for UTF-8.
bool locale_is_utf8(char const* lc_all, char const* lc_ctype, char const* lang);

// What the terminal in this environment can show, from libchafa's database
// of terminals. Pixel modes also need the size of a cell in pixels.
TerminalCapabilities detect_capabilities(char** environment, bool cell_pixels_known);

std::string describe(PictureMode);

}
