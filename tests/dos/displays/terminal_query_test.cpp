/*
 * Feeds byte strings, as a terminal would send them, to the reply parser, and checks what it sorts
 * out of them: answers about graphics, cell size and terminal type, counted status answers, and
 * the remaining bytes as keys. Most tests are tables of cases run through parse_replies in one
 * call; those on split reads and status answers drive a ReplyReader directly, since it keeps state
 * from one take to the next. The cell size worked out from a window's size in pixels is checked
 * separately. Every loop passes the case name or its numbers to the checks, so a failure tells
 * which row broke.
 */
#include "terminal_query.h"

#include <gtest/gtest.h>

using namespace graphics::displays;

TEST(TerminalQuery, RepliesArePickedOutAndTheRestAreKeys)
{
    // A default Size means no usable cell size was reported. The last field has a default so that
    // only rows ending in the middle of a sequence need to give it.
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
    // The size report gives height before width, while Size holds width first: 6;20;9 is expected
    // as { 9, 20 }. Sixel follows from a 4 after the first number of the primary attributes, so
    // ?62;4 sets it and ?4;1 does not. Only the primary attributes set answered: a graphics reply
    // cut short leaves it false.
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
             Case { "one-pixel cells", "\x1b[6;1;1t\x1b[?62;c", true, false, false, { 1, 1 }, "" },
             Case { "cells no screen has", "\x1b[6;65535;65535t\x1b[?62;4c", true, true, false, {}, "" },
             Case { "cells just too tall", "\x1b[6;513;9t\x1b[?62;c", true, false, false, {}, "" },
             // Only the first few keys are kept, and a "reply" longer than any
             // real one is keys too: nothing grows with what arrives.
             Case { "a flood of c", std::string(100000, 'c'), false, false, false, {},
                 std::string(ReplyReader::kept_keys, 'c') },
             Case { "a reply too long", "\x1b[?" + std::string(1000, '1') + "c\x1b[?62;4c", true, true, false,
                 {}, ("\x1b[?" + std::string(1000, '1')).substr(0, ReplyReader::kept_keys) },
         }) {
        // An Escape at the very end is expected in unfinished, not in keys, because the next byte
        // may make it a reply; once an x follows, both bytes are keys.
        TerminalReplies const replies = parse_replies(input);
        EXPECT_EQ(replies.answered, answered) << name;
        EXPECT_EQ(replies.sixel, sixel) << name;
        EXPECT_EQ(replies.kitty, kitty) << name;
        EXPECT_EQ(replies.cell_pixels, cell_pixels) << name;
        EXPECT_EQ(replies.keys, keys) << name;
        EXPECT_EQ(replies.unfinished, unfinished) << name;
    }
}

TEST(TerminalQuery, TheCellSizeFromTheWindowIsOneAScreenCanHave)
{
    // An empty cell is the expected result wherever no believable size can be worked out.
    struct Case {
        int columns, rows, width, height;
        Size cell;
    };
    // Cell sizes are rounded down: 16384 / 200 is 81.92 and gives 81, and 16384 / 100 is 163.84
    // and gives 163. With 500 pixels over 1000 columns the result would be 0, so no size is
    // reported. The row with 0 columns and 0 rows must be turned away before any division.
    for (auto const& [columns, rows, width, height, cell] : {
             Case { 80, 24, 800, 480, { 10, 20 } }, Case { 80, 24, 0, 0, {} }, Case { 0, 0, 800, 480, {} },
             Case { 80, 24, 65535, 65535, {} }, // larger than any screen
             Case { 10, 10, 16384, 16384, {} }, // a screen, but cells of 1638 pixels
             Case { 200, 100, 16384, 16384, { 81, 163 } },
             Case { 1000, 1000, 500, 500, {} }, // cells under a pixel
         })
        EXPECT_EQ(cell_pixels_of_window(columns, rows, width, height), cell)
            << columns << "x" << rows << " cells, " << width << "x" << height << " px";
}

// The secondary device attributes tell which terminal answers; they come
// before the primary ones or not at all, and are never keys.
TEST(TerminalQuery, SecondaryAttributesTellTheTerminalAndAreNoKeys)
{
    // For type and version, -1 means not told. Zero cannot serve for that, as the "type only" row
    // has a terminal whose type is 0.
    struct Case {
        char const* name;
        std::string input;
        bool answered;
        int type, version;
        std::string keys;
    };
    // The first number after > is the type and the second the version, so >1;115;0 gives 1 and
    // 115. These attributes alone do not set answered; that still takes the primary ones.
    for (auto const& [name, input, answered, type, version, keys] : {
             Case { "Konsole 22.12", "\x1b_Gi=31;OK\x1b\\\x1b[6;17;8t\x1b[>1;115;0c\x1b[?62;1;4c", true, 1,
                 115, "" },
             Case { "mlterm 3.9", "\x1b[6;19;10t\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c", true, 24,
                 279, "" },
             Case { "xterm 379", "\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, 41, 379, "" },
             Case { "not answered", "\x1b[?62;4c", true, -1, -1, "" },
             Case { "type only", "\x1b[>0c\x1b[?62;c", true, 0, -1, "" },
             Case { "no primary after it", "\x1b[>1;115;0c", false, 1, 115, "" },
             Case { "keys around", "a\x1b[>24;279;0cb\x1b[?62;c", true, 24, 279, "ab" },
             // Only c ends them: another final byte after > is keys.
             Case { "other final byte", "\x1b[>1;2q\x1b[?62;c", true, -1, -1, "\x1b[>1;2q" },
             Case { "marker not first", "\x1b[1>c\x1b[?62;c", true, -1, -1, "\x1b[1>c" },
         }) {
        TerminalReplies const replies = parse_replies(input);
        EXPECT_EQ(replies.answered, answered) << name;
        EXPECT_EQ(replies.terminal_type, type) << name;
        EXPECT_EQ(replies.terminal_version, version) << name;
        EXPECT_EQ(replies.keys, keys) << name;
        // Holds also for the row without primary attributes: a complete secondary reply is used
        // up, not held back for more input.
        EXPECT_EQ(replies.unfinished, "") << name;
    }
}

// Replies come in as many reads as the terminal likes: cut anywhere, they
// read the same as in one piece.
TEST(TerminalQuery, RepliesSplitAcrossReadsReadTheSame)
{
    std::string const konsole = "\x1b_Gi=31;OK\x1b\\\x1b[6;17;8t\x1b[>1;115;0c\x1b[?62;1;4c";
    // Both ends are included, so at cut 0 and at the full length one of the two reads is empty,
    // which must change nothing.
    for (std::size_t cut = 0; cut <= konsole.size(); ++cut) {
        // A new reader for each cut, since replies gathered in an earlier round would hide one
        // lost in this round.
        ReplyReader reader;
        reader.take(std::string_view(konsole).substr(0, cut));
        reader.take(std::string_view(konsole).substr(cut));
        TerminalReplies const& replies = reader.replies();
        EXPECT_TRUE(replies.answered) << cut;
        EXPECT_TRUE(replies.kitty) << cut;
        EXPECT_TRUE(replies.sixel) << cut;
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        EXPECT_EQ(replies.cell_pixels, (Size { 8, 17 })) << cut;
        EXPECT_EQ(replies.terminal_type, 1) << cut;
        EXPECT_EQ(replies.terminal_version, 115) << cut;
        // Fails if the first half of a split reply was let through as typed keys before the rest
        // came.
        EXPECT_EQ(replies.keys, "") << cut;
    }
}

// Kitty edits only where the edit of the test image was answered OK.
TEST(TerminalQuery, ImageEditsAreTakenOnlyWhereTheTestEditWasAnsweredOk)
{
    // Image number 31 belongs to the graphics query and 32 to the test edit; the two answers are
    // told apart by that number alone.
    std::string const query_ok = "\x1b_Gi=31;OK\x1b\\";
    std::string const da1 = "\x1b[?62;4c";
    struct Case {
        char const* name;
        std::string replies;
        bool kitty, edits;
    };
    // A refusal outweighs an OK for the same image, even one that came first. A refused edit
    // leaves kitty itself true, as that rests on image 31.
    for (auto const& [name, replies, kitty, edits] : {
             Case { "kitty", query_ok + "\x1b_Gi=32;OK\x1b\\" + da1, true, true },
             Case { "edit refused", query_ok + "\x1b_Gi=32;ENOENT:no such frame\x1b\\" + da1, true, false },
             Case { "edit unanswered", query_ok + da1, true, false },
             Case { "transmission answered too",
                 query_ok + "\x1b_Gi=32;OK\x1b\\\x1b_Gi=32;EINVAL:bad\x1b\\" + da1, true, false },
             Case { "more keys in the reply", query_ok + "\x1b_Gi=32,r=1;OK\x1b\\" + da1, true, true },
             Case { "no graphics", da1, false, false },
         }) {
        TerminalReplies const parsed = parse_replies(replies);
        EXPECT_TRUE(parsed.answered) << name;
        EXPECT_EQ(parsed.kitty, kitty) << name;
        EXPECT_EQ(parsed.kitty_edits, edits) << name;
        EXPECT_EQ(parsed.keys, "") << name;
    }
}

// The answers to status requests come among keys, and are counted, not kept.
TEST(TerminalQuery, StatusAnswersAreCountedAndTheRestAreKeys)
{
    struct Case {
        char const* name;
        std::string input;
        int status;
        std::string keys;
    };
    // Only 0 and 3 before the n are shown to count; 5 and 12 leave the whole sequence among the
    // keys, byte for byte.
    for (auto const& [name, input, status, keys] : {
             Case { "ok", "\x1b[0n", 1, "" },
             Case { "malfunction, still an answer", "\x1b[3n", 1, "" },
             Case { "among keys", "a\x1b[0nb\x1b[0n", 2, "ab" },
             Case { "other numbers are no answer", "\x1b[5n\x1b[12n", 0, "\x1b[5n\x1b[12n" },
             Case { "Escape before it", "\x1b\x1b[0n", 1, "\x1b" },
         }) {
        ReplyReader reader;
        reader.take(input);
        EXPECT_EQ(reader.take_status(), status) << name;
        // Taking the count resets it, so a caller that asks again does not credit the same answer
        // twice.
        EXPECT_EQ(reader.take_status(), 0) << name << ": counted once";
        // The keys are still there after the count was taken twice: the two are handed out
        // independently.
        EXPECT_EQ(reader.take_keys(), keys) << name;
    }
}
