#include "terminal_query.h"

#include <gtest/gtest.h>

using namespace graphics::displays;

TEST(TerminalQuery, RepliesArePickedOutAndTheRestAreKeys)
{
    struct Case {
        char const* name;
        std::string input;
        bool answered;
        bool sixel;
        bool kitty;
        Size cell_pixels;
        std::string keys;
        std::string unfinished = {};
    };
    for (auto const& [name, input, answered, sixel, kitty, cell_pixels, keys, unfinished] : {
             Case { "xterm -ti vt340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true, true, false, {}, "" },
             Case { "xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false, {}, "" },
             Case { "kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;9t\x1b[?62;c", true, false, true, { 9, 20 }, "" },
             Case { "graphics refused", "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?62;4c", true, true, false, {}, "" },
             // The class (first number) is not an attribute.
             Case { "class 4", "\x1b[?4;1c", true, false, false, {}, "" },
             Case { "keys around", "a\x1b[?62;4cb", true, true, false, {}, "ab" },
             Case { "an arrow key", "\x1b[A\x1b[?62;c", true, false, false, {}, "\x1b[A" },
             Case { "Escape pressed", "\x1b\x1b[?62;c", true, false, false, {}, "\x1b" },
             Case { "nothing", "", false, false, false, {}, "" },
             Case { "cut short", "a\x1b[?62;4", false, false, false, {}, "a", "\x1b[?62;4" },
             Case { "kitty cut short", "\x1b_Gi=31;O", false, false, false, {}, "", "\x1b_Gi=31;O" },
             Case { "Escape last", "a\x1b", false, false, false, {}, "a", "\x1b" },
             Case { "Escape, then a letter", "\x1bx", false, false, false, {}, "\x1bx" },
             Case { "no cell size", "\x1b[6;0;0t\x1b[?62;c", true, false, false, {}, "" },
         }) {
        TerminalReplies const replies = parse_replies(input);
        EXPECT_EQ(replies.answered, answered) << name;
        EXPECT_EQ(replies.sixel, sixel) << name;
        EXPECT_EQ(replies.kitty, kitty) << name;
        EXPECT_EQ(replies.cell_pixels, cell_pixels) << name;
        EXPECT_EQ(replies.keys, keys) << name;
        EXPECT_EQ(replies.unfinished, unfinished) << name;
    }
}
