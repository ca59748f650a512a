#include "terminal_capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace graphics::displays;

TEST(TerminalCapabilities, OnlyACursorAddressingTerminalWillDo)
{
    EXPECT_FALSE(can_address_cursor(nullptr));
    EXPECT_FALSE(can_address_cursor(""));
    EXPECT_FALSE(can_address_cursor("dumb"));
    for (char const* term :
        { "xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "unknown-thing" })
        EXPECT_TRUE(can_address_cursor(term)) << term;
}

TEST(TerminalCapabilities, TheFirstLocaleVariableSetDecidesOnUtf8)
{
    struct Case {
        char const* lc_all;
        char const* lc_ctype;
        char const* lang;
        bool utf8;
    };
    for (auto const& [lc_all, lc_ctype, lang, utf8] : {
             Case { nullptr, nullptr, "en_US.UTF-8", true },
             Case { nullptr, nullptr, "C.utf8", true },
             Case { nullptr, "de_DE.UTF-8", "C", true },
             Case { "C", "de_DE.UTF-8", "en_US.UTF-8", false },
             Case { "", "", "en_GB.UTF-8", true },
             Case { nullptr, nullptr, "C", false },
             Case { nullptr, nullptr, nullptr, false },
             Case { nullptr, nullptr, "en_US.ISO-8859-1", false },
         })
        EXPECT_EQ(locale_is_utf8(lc_all, lc_ctype, lang), utf8)
            << (lc_all ? lc_all : "-") << " " << (lc_ctype ? lc_ctype : "-") << " " << (lang ? lang : "-");
}

namespace {

TerminalCapabilities detect(std::vector<std::string> variables, bool cell_pixels_known)
{
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    return detect_capabilities(environment.data(), cell_pixels_known);
}

}

TEST(TerminalCapabilities, PixelsWhereTheTerminalHasThemAndItsCellSizeIsKnown)
{
    struct Case {
        std::vector<std::string> environment;
        bool cell_pixels_known;
        PictureMode mode;
    };
    for (auto const& [environment, known, mode] : {
             Case { { "TERM=mlterm" }, true, PictureMode::sixel },
             Case { { "TERM=mlterm" }, false, PictureMode::symbols },
             Case { { "TERM=xterm-kitty" }, true, PictureMode::kitty },
             Case { { "TERM=xterm-256color" }, true, PictureMode::symbols },
             Case { { "TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0" }, true, PictureMode::symbols },
             Case { { "TERM=screen", "TMUX=/tmp/tmux-0/default,1,0" }, true, PictureMode::symbols },
             Case { { "TERM=no-such-terminal" }, true, PictureMode::symbols },
         })
        EXPECT_EQ(describe(detect(environment, known).mode), describe(mode)) << environment.front();
}

TEST(TerminalCapabilities, UnicodeSymbolsFollowTheLocale)
{
    EXPECT_TRUE(detect({ "TERM=xterm", "LANG=en_US.UTF-8" }, false).unicode);
    EXPECT_FALSE(detect({ "TERM=xterm", "LANG=C" }, false).unicode);
    EXPECT_FALSE(detect({ "TERM=xterm" }, false).unicode);
}
