#include "display_request.h"

#include <string_view>

namespace graphics::displays {

DisplayRequest parse_display_request(std::string const& variable, char const* value)
{
    if (!value || !*value)
        return { { DisplayKind::window, DisplayKind::terminal }, false, {} };
    std::string_view const chosen = value;
    if (chosen == "window")
        return { { DisplayKind::window }, true, {} };
    if (chosen == "terminal")
        return { { DisplayKind::terminal }, true, {} };
    return { {}, false,
        variable + "=\"" + std::string(chosen) + "\" names no display; use " + variable + "=window or "
            + variable + "=terminal" };
}

}
