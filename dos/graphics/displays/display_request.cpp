/*
 * Checks the variable's text against the known forms in turn; the first fit gives the order that
 * open_display walks.
 */
#include "display_request.h"

#include <display_probe.h>

#include <string_view>

namespace graphics::displays {

DisplayRequest parse_display_request(std::string const& variable, char const* value)
{
    // An empty value counts as unset; as nothing is forced, a display that is simply absent is
    // skipped without a message.
    if (!value || !*value)
        return { { DisplayKind::window, DisplayKind::terminal }, false, {}, {} };
    std::string_view const chosen = value;
    if (chosen == "window")
        return { { DisplayKind::window }, true, {}, {} };
    if (chosen == "terminal")
        return { { DisplayKind::terminal }, true, {}, {} };
    constexpr std::string_view terminal_with = "terminal:";
    if (chosen.starts_with(terminal_with)) {
        // An unknown mode falls through to the message below, not to a plain terminal.
        if (auto const mode = picture_mode_named(chosen.substr(terminal_with.size())))
            return { { DisplayKind::terminal }, true, {}, mode };
    }
    // With an empty order open_display tries nothing and returns just this text.
    return { {}, false,
        variable + "=\"" + display_probe::shown_value(chosen) + "\" names no display; use " + variable
            + "=window or " + variable + "=terminal (or terminal:symbols, terminal:sixel, terminal:kitty)",
        {} };
}

}
