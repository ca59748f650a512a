/*
 * Checks how environment variables and a terminal's replies decide on cursor addressing, UTF-8,
 * the picture mode and the way sixel images are laid. No terminal is opened: environments are
 * built as arrays of strings and replies are given as literal text. The earlier tests go by the
 * variables alone through detect(), and the last two pass parsed replies to choose_capabilities(),
 * first with the mode left open and then with sixel forced.
 */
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
    // The last name belongs to no known terminal: a name that is merely unknown is accepted,
    // unlike a missing or empty one.
    for (char const* term :
        { "xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "unknown-thing" })
        EXPECT_TRUE(can_address_cursor(term)) << term;
}

TEST(TerminalCapabilities, TheFirstLocaleVariableSetDecidesOnUtf8)
{
    // A null pointer stands for a variable that is not set, an empty string for one set to
    // nothing.
    struct Case {
        char const* lc_all;
        char const* lc_ctype;
        char const* lang;
        bool utf8;
    };
    // The order is LC_ALL, LC_CTYPE, LANG, and the first one with a value settles it alone. With
    // "C", "de_DE.UTF-8", "en_US.UTF-8" the answer is false, because LC_ALL is "C" and the other
    // two are not consulted. Empty values are passed over, so "", "", "en_GB.UTF-8" gives true.
    // The spelling "utf8" counts as well as "UTF-8".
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

// Takes the strings by value because the environment array needs pointers to writable characters.
// Those pointers are good only until this function returns.
TerminalCapabilities detect(std::vector<std::string> variables, bool cell_pixels_known)
{
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back(variable.data());
    // As in environ, a null pointer marks the end of the array.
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
    // The two mlterm rows differ only in whether the cell size is known: without it, a terminal
    // that has sixel still gets symbols. TERM comes first in each list, since front() labels a
    // failure.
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
    // The cell size is left unknown in these three, so the result rests on the locale alone. With
    // no locale variable at all, the answer is no Unicode.
    EXPECT_TRUE(detect({ "TERM=xterm", "LANG=en_US.UTF-8" }, false).unicode);
    EXPECT_FALSE(detect({ "TERM=xterm", "LANG=C" }, false).unicode);
    EXPECT_FALSE(detect({ "TERM=xterm" }, false).unicode);
}

// What mlterm 3.9 and Konsole 22.12 answer to the query, word for word, and
// what is drawn there: sixel in both (Konsole takes kitty's images but not
// edits of them), laid as each terminal lays sixel images.
TEST(TerminalCapabilities, RealTerminalsAnswersChooseSixelLaidTheirWay)
{
    struct Case {
        std::vector<std::string> environment;
        std::string_view answer;
        SixelLayering layering;
    };
    // The replies and the variables can each identify the terminal. A plain xterm-256color whose
    // reply holds "[>1;115;0c" is laid as Konsole, by the reply alone. The reply "[>41;379;0c"
    // gives keeps_unset for a bare xterm but paints_bands once KONSOLE_VERSION is set. The Konsole
    // rows also accept a kitty image, yet expect sixel, as no reply says that an edit was taken.
    for (auto const& [variables, answer, layering] :
        {
            Case { { "TERM=mlterm", "MLTERM=3.9.0" }, "\x1b[6;19;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
                SixelLayering::replaces_cells },
            Case { { "TERM=mlterm" }, "\x1b[6;19;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
                SixelLayering::replaces_cells },
            Case { { "TERM=xterm-256color", "KONSOLE_VERSION=221203", "COLORTERM=truecolor" },
                "\x1b_Gi=31;OK\x1b\\\x1b[6;17;8t\x1b[?62;1;4c", SixelLayering::paints_bands },
            Case { { "TERM=xterm" }, "\x1b[?63;1;2;4;6;9;15;16;22;28c", SixelLayering::keeps_unset },
            // The same with the secondary attributes, which tell mlterm and
            // Konsole where their variables are gone (over ssh, sudo).
            Case { { "TERM=mlterm", "MLTERM=3.9.0" },
                "\x1b[6;19;10t\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
                SixelLayering::replaces_cells },
            Case { { "TERM=xterm-256color" }, "\x1b[6;19;10t\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
                SixelLayering::replaces_cells },
            Case { { "TERM=xterm-256color", "KONSOLE_VERSION=221203", "COLORTERM=truecolor" },
                "\x1b_Gi=31;OK\x1b\\\x1b[6;17;8t\x1b[>1;115;0c\x1b[?62;1;4c", SixelLayering::paints_bands },
            Case { { "TERM=xterm-256color" }, "\x1b_Gi=31;OK\x1b\\\x1b[6;17;8t\x1b[>1;115;0c\x1b[?62;1;4c",
                SixelLayering::paints_bands },
            Case { { "TERM=xterm" }, "\x1b[>41;379;0c\x1b[?63;1;2;4;6;9;15;16;22;28c",
                SixelLayering::keeps_unset },
            // Type 1 with another version is not Konsole; an answer that
            // tells neither leaves the variables to decide.
            Case { { "TERM=xterm-256color" }, "\x1b[>1;4000;0c\x1b[?62;4c", SixelLayering::keeps_unset },
            Case { { "TERM=xterm-256color", "KONSOLE_VERSION=221203" }, "\x1b[>41;379;0c\x1b[?62;4c",
                SixelLayering::paints_bands },
            Case { { "TERM=mlterm" }, "\x1b[>0;10;1c\x1b[?62;4c", SixelLayering::replaces_cells },
        }) {
        SCOPED_TRACE(variables.front());
        // The loop's bindings are const, so the strings are copied to get writable pointers. The
        // copies have to outlive the call that reads the array.
        std::vector<std::string> copies = variables;
        std::vector<char*> environment;
        for (auto& variable : copies)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        TerminalReplies const replies = parse_replies(answer);
        // Stops here if the text was not recognised as an answer, so that a right layering found
        // from the variables alone cannot hide it.
        ASSERT_TRUE(replies.answered);
        // Each of them also gives its size in pixels (TIOCGWINSZ).
        TerminalCapabilities const caps
            = choose_capabilities(environment.data(), std::nullopt, &replies, true);
        // The mode was left open with nullopt, so sixel here is the function's own choice.
        EXPECT_EQ(describe(caps.mode), "sixel");
        EXPECT_EQ(caps.sixel_layering, layering);
    }
}

// Sixel asked for by name is laid as the answering terminal lays it too.
TEST(TerminalCapabilities, ForcedSixelIsLaidAsTheAnswerTells)
{
    // The array below points into this string, so it stays in scope for both calls.
    std::string term = "TERM=xterm-256color";
    char* environment[] = { term.data(), nullptr };
    TerminalReplies const konsole = parse_replies("\x1b[>1;115;0c\x1b[?62;1;4c");
    // TERM names an xterm and no variable tells of Konsole, so paints_bands can only come from the
    // reply.
    EXPECT_EQ(choose_capabilities(environment, PictureMode::sixel, &konsole, false).sixel_layering,
        SixelLayering::paints_bands);
    // The same environment without replies falls back to keeps_unset, which shows that the reply
    // made the difference above.
    EXPECT_EQ(choose_capabilities(environment, PictureMode::sixel, nullptr, true).sixel_layering,
        SixelLayering::keeps_unset);
}
