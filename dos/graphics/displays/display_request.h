#pragma once

#include "terminal_capabilities.h"

#include <optional>
#include <string>
#include <vector>

namespace graphics::displays {

enum class DisplayKind { window, terminal };

// The displays to try, in order, for the value of the environment variable
// that chooses one (null when it is not set): window, terminal, or the
// terminal with its picture mode chosen too (terminal:symbols, terminal:sixel,
// terminal:kitty). An unknown value gives no displays and a message naming
// the variable.
struct DisplayRequest {
    std::vector<DisplayKind> order;
    bool forced = false;
    std::string problem;
    std::optional<PictureMode> picture; // none: the terminal is asked
};

DisplayRequest parse_display_request(std::string const& variable, char const* value);

}
