#include "terminal_capabilities.h"

#include "chafa_handles.h"

#include <cstring>
#include <string_view>

namespace graphics::displays {

bool can_address_cursor(char const* term) { return term && *term && std::string_view(term) != "dumb"; }

bool locale_is_utf8(char const* lc_all, char const* lc_ctype, char const* lang)
{
    // The first one set decides, as in setlocale.
    char const* name = nullptr;
    for (char const* candidate : { lc_all, lc_ctype, lang }) {
        if (candidate && *candidate) {
            name = candidate;
            break;
        }
    }
    if (!name)
        return false;
    std::string lowered;
    for (char const* c = name; *c; ++c)
        lowered += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    return lowered.find("utf-8") != std::string::npos || lowered.find("utf8") != std::string::npos;
}

TerminalCapabilities detect_capabilities(char** environment, bool cell_pixels_known)
{
    TerminalCapabilities caps;
    auto const value = [environment](char const* name) -> char const* {
        std::size_t const length = std::strlen(name);
        for (char** entry = environment; entry && *entry; ++entry)
            if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
                return *entry + length + 1;
        return nullptr;
    };
    caps.unicode = locale_is_utf8(value("LC_ALL"), value("LC_CTYPE"), value("LANG"));

    TermInfoHandle const info = detected_term_info(environment);
    if (cell_pixels_known && info) {
        if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
            caps.mode = PictureMode::kitty;
        else if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS))
            caps.mode = PictureMode::sixel;
    }
    return caps;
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
    return "symbols";
}

}
