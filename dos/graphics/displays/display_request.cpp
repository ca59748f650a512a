#include "display_request.h"

#include <string_view>

namespace graphics::displays {

DisplayRequest parse_display_request(char const* clock_display)
{
    if (!clock_display || !*clock_display)
        return { { DisplayKind::window, DisplayKind::terminal }, false, {} };
    std::string_view const value = clock_display;
    if (value == "window")
        return { { DisplayKind::window }, true, {} };
    if (value == "terminal")
        return { { DisplayKind::terminal }, true, {} };
    return { {}, false,
        "CLOCK_DISPLAY=\"" + std::string(value)
            + "\" names no display; use CLOCK_DISPLAY=window or CLOCK_DISPLAY=terminal" };
}

}
