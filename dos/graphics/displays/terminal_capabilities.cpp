/*
 * Works out, from environment variables, libchafa's terminal database and the terminal's own
 * replies, which picture mode to draw in and how sixel images are layered. choose_capabilities
 * ties it together: a forced mode wins, then a multiplexer means symbols, then replies decide, and
 * the database is the fallback. Each path starts from in_text, which fills the locale, font and
 * layering fields from the environment, and then at most changes the mode or the layering. Nothing
 * is kept between calls, so the result depends only on the arguments.
 */
#include "terminal_capabilities.h"

#include "chafa_handles.h"

#include <cstring>
#include <string_view>

namespace graphics::displays {

// The null test must come first, since a string_view cannot be built from a null pointer.
bool can_address_cursor(char const* term) { return term && *term && std::string_view(term) != "dumb"; }

bool locale_is_utf8(char const* lc_all, char const* lc_ctype, char const* lang)
{
    // The first one set decides, as in setlocale.
    char const* name = nullptr;
    // An empty variable counts as unset: with LC_ALL="" and LANG="en_US.UTF-8", LANG decides.
    for (char const* candidate : { lc_all, lc_ctype, lang }) {
        if (candidate && *candidate) {
            name = candidate;
            break;
        }
    }
    if (!name)
        return false;
    std::string lowered;
    // Lowers ASCII letters by hand, so the result does not depend on the locale in force; "UTF-8"
    // and "utf8" both match below.
    for (char const* c = name; *c; ++c)
        lowered += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return lowered.find("utf-8") != std::string::npos || lowered.find("utf8") != std::string::npos;
}

namespace {

    // Returns a pointer into the environment entry itself, not a copy, or null when the name is
    // absent. Testing for '=' right after the name keeps "LANG" from matching "LANGUAGE=de".
    char const* value(char** environment, char const* name)
    {
        std::size_t const length = std::strlen(name);
        for (char** entry = environment; entry && *entry; ++entry)
            if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
                return *entry + length + 1;
        return nullptr;
    }

    bool unicode_in(char** environment)
    {
        return locale_is_utf8(
            value(environment, "LC_ALL"), value(environment, "LC_CTYPE"), value(environment, "LANG"));
    }

    // The Linux console (linux, linux-16color, ...), whose fonts lack most
    // block symbols.
    bool console_font_in(char** environment)
    {
        char const* term = value(environment, "TERM");
        return term && std::string_view(term).starts_with("linux");
    }

    TerminalCapabilities in_text(char** environment, PictureMode mode)
    {
        // Positional: the order must follow the fields of TerminalCapabilities.
        return { mode, unicode_in(environment), console_font_in(environment),
            sixel_layering_in(environment) };
    }

}

SixelLayering sixel_layering_in(char** environment)
{
    auto const set = [environment](char const* name) {
        char const* v = value(environment, name);
        return v && *v;
    };
    char const* term = value(environment, "TERM");
    // Tested before Konsole's variable, so mlterm wins where both are present.
    if (set("MLTERM") || (term && std::string_view(term).starts_with("mlterm")))
        return SixelLayering::replaces_cells;
    if (set("KONSOLE_VERSION"))
        return SixelLayering::paints_bands;
    return SixelLayering::keeps_unset;
}

std::optional<SixelLayering> sixel_layering_told(TerminalReplies const& replies)
{
    // mlterm answers type 24; Konsole type 1, version 115, always.
    if (replies.terminal_type == 24)
        return SixelLayering::replaces_cells;
    if (replies.terminal_type == 1 && replies.terminal_version == 115)
        return SixelLayering::paints_bands;
    // Nothing, rather than keeps_unset, so that the caller's value from the environment stands.
    return std::nullopt;
}

TerminalCapabilities detect_capabilities(char** environment, bool cell_pixels_known)
{
    TerminalCapabilities caps = in_text(environment, PictureMode::symbols);

    TermInfoHandle const info = detected_term_info(environment);
    // Without a terminal description or a cell size the mode stays symbols. Kitty is preferred
    // where both sequences are known.
    if (cell_pixels_known && info) {
        if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
            caps.mode = PictureMode::kitty;
        else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS))
            caps.mode = PictureMode::sixel;
    }
    return caps;
}

bool inside_multiplexer(char** environment)
{
    auto const set = [environment](char const* name) {
        char const* v = value(environment, name);
        return v && *v;
    };
    // The empty string stands in for a missing TERM, as a null pointer may not become a
    // string_view.
    std::string_view const term = value(environment, "TERM") ? value(environment, "TERM") : "";
    return set("TMUX") || set("STY") || term.starts_with("screen") || term.starts_with("tmux");
}

TerminalCapabilities choose_capabilities(char** environment, std::optional<PictureMode> forced,
    TerminalReplies const* replies, bool cell_pixels_known)
{
    std::optional<SixelLayering> const told = replies ? sixel_layering_told(*replies) : std::nullopt;
    // A forced mode skips the multiplexer and cell size checks; the caller must make sure a pixel
    // mode has a cell size.
    if (forced) {
        TerminalCapabilities caps = in_text(environment, *forced);
        caps.sixel_layering = told.value_or(caps.sixel_layering);
        return caps;
    }
    if (inside_multiplexer(environment))
        return in_text(environment, PictureMode::symbols);
    if (!replies)
        return detect_capabilities(environment, cell_pixels_known);
    TerminalCapabilities caps = in_text(environment, PictureMode::symbols);
    caps.sixel_layering = told.value_or(caps.sixel_layering);
    // A terminal that speaks kitty's graphics but does not edit an image in
    // place would get a whole image every tick: sixel serves it better.
    if (cell_pixels_known && replies->kitty && (replies->kitty_edits || !replies->sixel))
        caps.mode = PictureMode::kitty;
    else if (cell_pixels_known && replies->sixel)
        caps.mode = PictureMode::sixel;
    return caps;
}

std::optional<PictureMode> picture_mode_named(std::string_view name)
{
    // Compares with describe(), so the two stay in step; the match is exact and case-sensitive. A
    // new mode must be added to this list too.
    for (PictureMode const mode : { PictureMode::symbols, PictureMode::sixel, PictureMode::kitty })
        if (name == describe(mode))
            return mode;
    return std::nullopt;
}

std::string describe(PictureMode mode)
{
    switch (mode) {
    case PictureMode::symbols:
        return "symbols";
    case PictureMode::sixel:
        return "sixel";
    case PictureMode::kitty:
        return "kitty";
    }
    // Reached only by a value outside the enumerators.
    return "symbols";
}

}
