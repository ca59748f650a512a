#include "chafa_picture.h"
#include "terminal_display.h"
#include "text_cells.h"

#include "keys.h"
#include "kitty_image.h"
#include "pixel_decoders.h"
#include "pty.h"
#include "steady_clock.h"
#include "virtual_terminal.h"

#include "graphics/draw.h"
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace graphics;
using namespace graphics::displays;

namespace {

// The environment decides what the terminal can do; these tests want the
// symbol mode of an ordinary xterm, whatever runs them.
class TerminalDisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (char const* name :
            { "TMUX", "STY", "KITTY_WINDOW_ID", "TERM_PROGRAM", "VTE_VERSION", "LC_ALL", "LC_CTYPE" })
            ::unsetenv(name);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
    }

    // The mode chosen by hand: the terminal is not asked.
    std::unique_ptr<TerminalDisplay> open_on(Pty& pty, PictureMode mode = PictureMode::symbols)
    {
        auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal(), mode);
        EXPECT_TRUE(opened.value) << opened.problem;
        return std::move(opened.value);
    }

    // The mode as the terminal and the environment decide it.
    std::unique_ptr<TerminalDisplay> open_on_asking(Pty& pty)
    {
        auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal());
        EXPECT_TRUE(opened.value) << opened.problem;
        return std::move(opened.value);
    }
};

Surface face()
{
    Surface surface(640, 480);
    for (int x = 0; x < 640; ++x) {
        surface.set(x, 0, 12);
        surface.set(x, 479, 12);
    }
    for (int y = 0; y < 480; ++y) {
        surface.set(0, y, 12);
        surface.set(639, y, 12);
    }
    for (int y = 100; y < 240; ++y)
        surface.set(320, y, 14);
    return surface;
}

// One row of the screen, anything beyond ASCII as '#'.
std::string row_of(VirtualTerminal const& screen, int row)
{
    std::string text;
    for (int column = 0; column < screen.screen().columns(); ++column) {
        char32_t const c = screen.at(column, row).symbol;
        text += c < 0x80 ? static_cast<char>(c) : '#';
    }
    return text;
}

// What the display should show for `surface` in `box`, drawn from scratch.
VirtualTerminal expected_screen(Surface const& surface, Size terminal, CellBox box)
{
    ChafaPicture picture({ PictureMode::symbols, true });
    picture.set_geometry({ box.columns, box.rows }, {});
    VirtualTerminal screen(terminal.width, terminal.height);
    screen.replay(encode_changes(nullptr, picture.symbols(surface), box.column, box.row));
    return screen;
}

}

TEST_F(TerminalDisplayTest, NeedsATerminalThatCanPlaceItsCursor)
{
    Pty pty(80, 24);
    ::setenv("TERM", "dumb", 1);
    auto const dumb = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal());
    EXPECT_FALSE(dumb.value);
    EXPECT_NE(dumb.problem.find("TERM=dumb"), std::string::npos) << dumb.problem;

    ::setenv("TERM", "xterm", 1);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    auto const piped = TerminalDisplay::open(640, 480, pty.terminal(), pipe_fds[1]);
    EXPECT_FALSE(piped.value);
    EXPECT_NE(piped.problem.find("not a terminal"), std::string::npos) << piped.problem;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    EXPECT_EQ(pty.take_output(), ""); // nothing was sent to the terminal
}

// The terminal is asked what it draws; a pty answers as the terminals do.
TEST_F(TerminalDisplayTest, ThePictureModeIsWhatTheTerminalSays)
{
    std::string const da1_sixel = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
    std::string const da1_plain = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    std::string const kitty_ok = "\x1b_Gi=31;OK\x1b\\";
    struct Case {
        char const* name;
        char const* term;
        std::string reply; // none: the terminal stays silent
        bool pixel_size; // the pty tells the size in pixels
        PictureMode mode;
    };
    for (auto const& [name, term, reply, pixel_size, mode] : {
             Case { "sixel", "xterm-256color", da1_sixel, true, PictureMode::sixel },
             Case { "no sixel", "xterm-256color", da1_plain, true, PictureMode::symbols },
             Case { "kitty", "xterm-kitty", kitty_ok + "\x1b[?62;c", true, PictureMode::kitty },
             Case { "kitty, cell told", "xterm-kitty", kitty_ok + "\x1b[6;20;10t\x1b[?62;c", false,
                 PictureMode::kitty },
             // Speaks kitty's graphics but refuses the test edit (as Konsole
             // does): sixel where it has it, else kitty's whole images.
             Case { "kitty without edits, sixel", "xterm-256color",
                 kitty_ok + "\x1b_Gi=32;EINVAL:no animation\x1b\\" + da1_sixel, true, PictureMode::sixel },
             Case { "kitty without edits", "xterm-256color", kitty_ok + "\x1b_Gi=32;EINVAL\x1b\\" + da1_plain,
                 true, PictureMode::kitty },
             Case { "kitty with edits and sixel", "xterm-256color",
                 kitty_ok + "\x1b_Gi=32;OK\x1b\\" + da1_sixel, true, PictureMode::kitty },
             Case { "sixel, no cell size", "xterm-256color", da1_sixel, false, PictureMode::symbols },
             // The answer counts over the name libchafa knows.
             Case { "mlterm without sixel", "mlterm", da1_plain, true, PictureMode::symbols },
             // Konsole over ssh: its variables are gone, its secondary attributes are not.
             Case { "Konsole", "xterm-256color", kitty_ok + "\x1b[6;17;8t\x1b[>1;115;0c\x1b[?62;1;4c", false,
                 PictureMode::sixel },
             Case { "silent", "xterm-256color", "", true, PictureMode::symbols },
             Case { "silent mlterm", "mlterm", "", true, PictureMode::sixel },
         }) {
        ::setenv("TERM", term, 1);
        Pty pty(80, 24);
        if (pixel_size)
            pty.set_size(80, 24, 800, 480);
        if (!reply.empty())
            pty.answer("\x1b[c", reply);
        auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal());
        ASSERT_TRUE(opened.value) << name << ": " << opened.problem;
        EXPECT_EQ(describe(opened.value->mode()), describe(mode)) << name;
        EXPECT_FALSE(opened.value->key_waiting()) << name << ": a reply was left as a key";
        EXPECT_NE(pty.take_output().find(terminal_query), std::string::npos) << name;
    }
}

// Inside tmux or screen nothing is asked: they pass no pixels here.
TEST_F(TerminalDisplayTest, AMultiplexerIsNotAskedAndGetsSymbols)
{
    for (auto const& [variable, value] : { std::pair { "TMUX", "/tmp/tmux-0/default,1,0" },
             std::pair { "STY", "1234.pts-0.host" }, std::pair { "TERM", "screen-256color" } }) {
        ::setenv(variable, value, 1);
        Pty pty(80, 24);
        pty.set_size(80, 24, 800, 480);
        pty.answer("\x1b[c", "\x1b[?63;1;2;4;6c");
        auto display = open_on_asking(pty);
        ASSERT_TRUE(display) << variable;
        EXPECT_EQ(display->mode(), PictureMode::symbols) << variable;
        EXPECT_EQ(pty.take_output().find("\x1b[c"), std::string::npos) << variable;
        ::unsetenv(variable);
        ::setenv("TERM", "xterm-256color", 1);
    }
}

// A key typed before the clock started is the shell's if the clock ends at
// once: the terminal is not asked, and nothing is read. A key typed while
// the terminal answers is read with the replies; it still ends the clock.
TEST_F(TerminalDisplayTest, KeysTypedAheadOrDuringTheQuestion)
{
    {
        Pty pty(80, 24);
        termios modes {};
        ::tcgetattr(pty.terminal(), &modes);
        modes.c_lflag &= static_cast<tcflag_t>(~ICANON); // so that a waiting key shows
        ::tcsetattr(pty.terminal(), TCSANOW, &modes);
        pty.type("k");
        pollfd in { pty.terminal(), POLLIN, 0 };
        ASSERT_EQ(::poll(&in, 1, 5000), 1);
        auto display = open_on_asking(pty);
        ASSERT_TRUE(display);
        EXPECT_EQ(pty.take_output().find("\x1b[c"), std::string::npos);
        display.reset();
        char key = 0;
        ASSERT_EQ(::read(pty.terminal(), &key, 1), 1);
        EXPECT_EQ(key, 'k');
    }
    {
        Pty pty(80, 24);
        pty.answer("\x1b[c", "q\x1b[?64;1;2c");
        auto display = open_on_asking(pty);
        ASSERT_TRUE(display);
        EXPECT_TRUE(display->key_waiting());
        EXPECT_EQ(display->take_key(), 'q');
        EXPECT_FALSE(display->key_waiting());
    }
}

// Over a slow link the replies come after the deadline: they are no keys,
// and an Escape key, which begins as a reply does, still is one.
TEST_F(TerminalDisplayTest, RepliesAfterTheDeadlineAreNoKeys)
{
    Pty pty(80, 24);
    auto display = open_on_asking(pty); // nobody answers in time
    ASSERT_TRUE(display);
    pty.type("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c");
    pty.type("k\x1b");
    auto const next_key = [&display] {
        for (int i = 0; i < 500 && !display->key_waiting(); ++i)
            ::usleep(10000);
        return display->take_key();
    };
    EXPECT_EQ(next_key(), 'k');
    EXPECT_EQ(next_key(), 0x1b);
    EXPECT_FALSE(display->key_waiting());
    display.reset();

    // Still waiting for the replies, an Escape alone is a key all the same.
    Pty silent(80, 24);
    auto waiting = open_on_asking(silent);
    ASSERT_TRUE(waiting);
    silent.type("\x1b");
    for (int i = 0; i < 500 && !waiting->key_waiting(); ++i)
        ::usleep(10000);
    EXPECT_EQ(waiting->take_key(), 0x1b);
}

TEST_F(TerminalDisplayTest, APixelModeChosenByHandNeedsTheCellSize)
{
    Pty pty(80, 24); // tells no pixel size, and does not answer
    auto const opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal(), PictureMode::sixel);
    EXPECT_FALSE(opened.value);
    EXPECT_NE(opened.problem.find("pixels"), std::string::npos) << opened.problem;
}

TEST_F(TerminalDisplayTest, AWaitingKeyStaysUntilTaken)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    EXPECT_FALSE(display->key_waiting());
    pty.type("ab");
    for (int i = 0; i < 500 && !display->key_waiting(); ++i)
        ::usleep(10000);
    EXPECT_TRUE(display->key_waiting());
    EXPECT_TRUE(display->key_waiting());
    EXPECT_EQ(display->take_key(), 'a');
    EXPECT_EQ(display->take_key(), 'b');
    EXPECT_FALSE(display->key_waiting());
}

TEST_F(TerminalDisplayTest, TheEndOfInputCountsAsAKey)
{
    Pty pty(80, 24);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ::close(pipe_fds[1]);
    auto opened = TerminalDisplay::open(640, 480, pipe_fds[0], pty.terminal());
    ASSERT_TRUE(opened.value) << opened.problem;
    EXPECT_TRUE(opened.value->key_waiting());
    EXPECT_EQ(opened.value->take_key(), key_end_of_input);
    opened.value.reset();
    ::close(pipe_fds[0]);
}

TEST_F(TerminalDisplayTest, WritesOnlyWhatChangedSinceTheLastFrame)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    EXPECT_EQ(pty.take_output(), enter_sequence);

    CellBox const box { 8, 0, 64, 24 };
    VirtualTerminal screen(80, 24);
    Surface surface = face();
    present(*display, surface);
    ASSERT_TRUE(screen.replay(pty.take_output()));
    EXPECT_EQ(screen.cells_written(), box.columns * box.rows);
    EXPECT_EQ(screen.screen(), expected_screen(surface, { 80, 24 }, box).screen());

    present(*display, surface);
    EXPECT_EQ(pty.take_output(), "");

    // A short line in a new colour touches a few cells only.
    for (int x = 100; x < 120; ++x)
        surface.set(x, 300, 10);
    present(*display, surface);
    int const before = screen.cells_written();
    ASSERT_TRUE(screen.replay(pty.take_output()));
    EXPECT_GT(screen.cells_written() - before, 0);
    EXPECT_LE(screen.cells_written() - before, 12);
    EXPECT_EQ(screen.screen(), expected_screen(surface, { 80, 24 }, box).screen());
}

TEST_F(TerminalDisplayTest, AnUnchangedPictureCostsNoOutputInPixelModeEither)
{
    Pty pty(80, 24);
    pty.set_size(80, 24, 800, 480);
    auto display = open_on(pty, PictureMode::sixel);
    ASSERT_TRUE(display);
    ASSERT_EQ(display->mode(), PictureMode::sixel);
    pty.take_output();

    Surface surface = face();
    present(*display, surface);
    EXPECT_NE(pty.take_output(), "");
    present(*display, surface);
    EXPECT_EQ(pty.take_output(), "");
    surface.set(10, 10, 14);
    present(*display, surface);
    EXPECT_NE(pty.take_output(), "");
}

TEST_F(TerminalDisplayTest, TextsAndLinesOverThemShowAsAFreshDrawingWould)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    pty.take_output();
    VirtualTerminal screen(80, 24);

    Surface surface = face();
    // Twice the size: wider in pixels than in characters.
    draw_text(surface, 320, 200, "Hello there", { Face::bitmap, Direction::horizontal, 2 },
        { Horizontal::centre, Vertical::centre }, 15);
    draw_text(surface, 100, 300, "1 2 3", { Face::stroked, Direction::horizontal, 1 },
        { Horizontal::left, Vertical::centre }, 14);
    for (int frame = 0; frame < 8; ++frame) {
        // A line sweeping through the texts and about them, in new colours.
        draw_line(
            surface, 320, 240, 40 + frame * 70, 190 + (frame % 3) * 55, static_cast<std::uint8_t>(1 + frame));
        present(*display, surface);
        ASSERT_TRUE(screen.replay(pty.take_output()));

        // Drawn from scratch: the symbols without the texts' pixels, the
        // texts over them.
        CellBox const box { 8, 0, 64, 24 };
        Surface bare = surface;
        erase_text_pixels(bare, surface, 0, 480);
        ChafaPicture picture({ PictureMode::symbols, true });
        picture.set_geometry({ box.columns, box.rows }, {});
        CellGrid grid = picture.symbols(bare);
        write_texts(grid, surface, place_texts(surface, { box.columns, box.rows }));
        VirtualTerminal fresh(80, 24);
        ASSERT_TRUE(fresh.replay(encode_changes(nullptr, grid, box.column, box.row)));
        ASSERT_EQ(screen.screen(), fresh.screen()) << "frame " << frame;
    }
    EXPECT_NE(row_of(screen, 10).find("Hello there"), std::string::npos) << row_of(screen, 10);
}

// A text's box recoloured a few rows at a time: once its commonest colour
// is another, the glyph pixels left out of the symbols take the new one in
// every row of the box, not only in the rows just drawn.
TEST_F(TerminalDisplayTest, ATextsBoxRecolouredByPartsShowsAsAFreshDrawingWould)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    pty.take_output();
    VirtualTerminal screen(80, 24);

    Surface surface = face();
    draw_text(surface, 320, 200, "Hello there", { Face::bitmap, Direction::horizontal, 2 },
        { Horizontal::centre, Vertical::centre }, 15);
    present(*display, surface);
    ASSERT_TRUE(screen.replay(pty.take_output()));
    TextMark const mark = surface.texts().front();
    // Blue under the text from its top down: a third, then past the half.
    for (int const upto : { mark.height / 3, 2 * mark.height / 3, mark.height + 1 }) {
        for (int y = mark.top - 1; y < mark.top + upto; ++y)
            for (int x = mark.left - 1; x <= mark.left + mark.width; ++x)
                if (surface.at(x, y) != 15)
                    surface.set(x, y, 1);
        present(*display, surface);
        ASSERT_TRUE(screen.replay(pty.take_output()));

        CellBox const box { 8, 0, 64, 24 };
        Surface bare = surface;
        erase_text_pixels(bare, surface, 0, 480);
        ChafaPicture picture({ PictureMode::symbols, true });
        picture.set_geometry({ box.columns, box.rows }, {});
        CellGrid grid = picture.symbols(bare);
        write_texts(grid, surface, place_texts(surface, { box.columns, box.rows }));
        VirtualTerminal fresh(80, 24);
        ASSERT_TRUE(fresh.replay(encode_changes(nullptr, grid, box.column, box.row)));
        ASSERT_EQ(screen.screen(), fresh.screen()) << "blue down to row " << upto << " of the text";
    }
}

TEST_F(TerminalDisplayTest, KittyGetsTheImageOnceThenOnlyEditsOfIt)
{
    ::setenv("TERM", "xterm-kitty", 1); // kitty itself, which edits images
    Pty pty(80, 24);
    pty.set_size(80, 24, 800, 480);
    auto display = open_on(pty, PictureMode::kitty);
    ASSERT_TRUE(display);
    ASSERT_EQ(display->mode(), PictureMode::kitty);
    pty.take_output();

    Surface surface = face();
    present(*display, surface);
    auto const first = read_kitty(pty.take_output());
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    // At the box's size in pixels: the terminal need not scale it.
    Size const size { int(kitty_key(first->front(), "s")), int(kitty_key(first->front(), "v")) };
    EXPECT_EQ(size.width, 10 * kitty_key(first->front(), "c"));
    EXPECT_EQ(size.height, 20 * kitty_key(first->front(), "r"));
    Downscaler const scaler({ 640, 480 }, size);
    Surface shown(size.width, size.height);
    ASSERT_TRUE(apply_kitty(first->front(), shown));

    for (int tick = 0; tick < 5; ++tick) {
        for (int y = 50 + tick * 30; y < 200; ++y)
            surface.set(200 + tick, y, static_cast<std::uint8_t>(9 + tick));
        present(*display, surface);
        std::string const out = pty.take_output();
        auto const edits = read_kitty(out);
        ASSERT_TRUE(edits);
        ASSERT_FALSE(edits->empty());
        for (KittyCommand const& edit : *edits) {
            EXPECT_EQ(edit.keys.find("a=f"), 0u) << edit.keys; // no delete, no second image
            ASSERT_TRUE(apply_kitty(edit, shown));
        }
        EXPECT_EQ(shown, scaled(scaler, surface));
        EXPECT_LT(out.size(), 2000u);
    }
    display.reset();
    EXPECT_EQ(pty.take_output(), KittyImage::forget() + std::string(restore_sequence));
}

TEST_F(TerminalDisplayTest, AnotherKittySpeakingTerminalGetsTheWholeImageAgain)
{
    // Not kitty itself (TERM and KITTY_WINDOW_ID say nothing of it): it may
    // lack image edits, so every change replaces the image whole.
    Pty pty(80, 24);
    pty.set_size(80, 24, 800, 480);
    auto display = open_on(pty, PictureMode::kitty);
    ASSERT_TRUE(display);
    pty.take_output();
    Surface surface = face();
    present(*display, surface);
    pty.take_output();
    for (int y = 50; y < 200; ++y)
        surface.set(200, y, 9);
    present(*display, surface);
    auto const commands = read_kitty(pty.take_output());
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->size(), 1u);
    EXPECT_EQ(commands->front().keys.find("a=T"), 0u) << commands->front().keys;
    Size const size { int(kitty_key(commands->front(), "s")), int(kitty_key(commands->front(), "v")) };
    Surface shown(size.width, size.height);
    ASSERT_TRUE(apply_kitty(commands->front(), shown));
    EXPECT_EQ(shown.pixels(), scaled(Downscaler({ 640, 480 }, size), surface).pixels());
}

// What the terminal answered to the test edit decides how a change is sent:
// as an edit of the image it holds, or (refused, without sixel) as a whole
// image, only when the picture changed.
TEST_F(TerminalDisplayTest, KittyEditsOnlyWhereTheTerminalTookTheTestEdit)
{
    struct Case {
        char const* name;
        std::string edit_reply;
        char const* change; // how the first change is sent
    };
    for (auto const& [name, edit_reply, change] : {
             Case { "edit taken", "\x1b_Gi=32;OK\x1b\\", "a=f" },
             Case { "edit refused", "\x1b_Gi=32;ENOENT:no frames\x1b\\", "a=T" },
             Case { "edit unanswered", "", "a=T" },
         }) {
        Pty pty(80, 24);
        pty.set_size(80, 24, 800, 480);
        pty.answer("\x1b[c", "\x1b_Gi=31;OK\x1b\\" + edit_reply + "\x1b[?62;c");
        auto display = open_on_asking(pty);
        ASSERT_TRUE(display) << name;
        ASSERT_EQ(display->mode(), PictureMode::kitty) << name;
        pty.take_output();
        Surface surface = face();
        present(*display, surface);
        pty.take_output();
        for (int y = 50; y < 200; ++y)
            surface.set(200, y, 9);
        present(*display, surface);
        auto const commands = read_kitty(pty.take_output());
        ASSERT_TRUE(commands) << name;
        ASSERT_FALSE(commands->empty()) << name;
        for (KittyCommand const& command : *commands)
            EXPECT_EQ(command.keys.find(change), 0u) << name << ": " << command.keys;
        // Unchanged, nothing at all is sent.
        present(*display, surface);
        EXPECT_EQ(pty.take_output(), "") << name;
    }
}

TEST_F(TerminalDisplayTest, AChangeOfSizeRedrawsEverythingAtTheNewSize)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    Surface surface = face();
    present(*display, surface);
    pty.take_output();

    // The pty is not this process's terminal, so its SIGWINCH is sent by hand.
    pty.set_size(100, 30);
    ::raise(SIGWINCH);
    SteadyClock clock;
    display->idle_until(clock, clock.monotonic() + std::chrono::milliseconds(20));

    std::string const output = pty.take_output();
    EXPECT_TRUE(output.starts_with("\x1b[0m\x1b[2J"));
    VirtualTerminal screen(100, 30);
    ASSERT_TRUE(screen.replay(output));
    CellBox const box { 10, 0, 80, 30 };
    EXPECT_EQ(screen.cells_written(), box.columns * box.rows);
    EXPECT_EQ(screen.screen(), expected_screen(surface, { 100, 30 }, box).screen());
}

// After Ctrl+Z and fg the screen holds whatever the shell left: the same
// picture is drawn again whole, not only where it changed.
TEST_F(TerminalDisplayTest, ContinuedAfterAStopItDrawsThePictureAgainWhole)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    Surface surface = face();
    present(*display, surface);
    pty.take_output();

    ::raise(SIGCONT); // what the process gets from fg, after the stop
    present(*display, surface);

    std::string output = pty.take_output();
    ASSERT_TRUE(output.starts_with(enter_sequence));
    output.erase(0, enter_sequence.size());
    VirtualTerminal screen(80, 24);
    ASSERT_TRUE(screen.replay(output));
    CellBox const box { 8, 0, 64, 24 };
    EXPECT_EQ(screen.cells_written(), box.columns * box.rows);
    EXPECT_EQ(screen.screen(), expected_screen(surface, { 80, 24 }, box).screen());
}

TEST_F(TerminalDisplayTest, ClosingGivesTheTerminalBack)
{
    Pty pty(80, 24);
    termios before {};
    ::tcgetattr(pty.terminal(), &before);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    Surface surface = face();
    present(*display, surface);
    pty.take_output();
    display.reset();
    EXPECT_EQ(pty.take_output(), restore_sequence);
    termios after {};
    ::tcgetattr(pty.terminal(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

namespace {

// Lets the display read what the terminal sent, for a moment.
void let_time_pass(
    TerminalDisplay& display, std::chrono::milliseconds how_long = std::chrono::milliseconds(50))
{
    SteadyClock clock;
    display.idle_until(clock, clock.monotonic() + how_long);
}

std::string const status_answer = "\x1b[0n";

}

// Where the terminal answers status requests, a frame waits until the one
// before has come through; what changed meanwhile goes with the answer.
TEST_F(TerminalDisplayTest, AFrameWaitsUntilTheTerminalHasTakenTheOneBefore)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    pty.take_output();
    VirtualTerminal screen(80, 24);
    Surface surface = face();
    present(*display, surface);
    std::string const first = pty.take_output();
    // Asked before the first frame (answered at once, whatever the frame's
    // size) and after it.
    EXPECT_TRUE(first.starts_with(TerminalPace::request));
    EXPECT_TRUE(first.ends_with(TerminalPace::request));
    ASSERT_TRUE(screen.replay(first));
    pty.type(status_answer);
    let_time_pass(*display);

    for (int x = 100; x < 120; ++x)
        surface.set(x, 300, 10);
    present(*display, surface);
    for (int y = 100; y < 140; ++y)
        surface.set(500, y, 11);
    present(*display, surface);
    EXPECT_EQ(pty.take_output(), "") << "written before the frame before came through";

    pty.type(status_answer);
    let_time_pass(*display);
    std::string const gathered = pty.take_output();
    EXPECT_TRUE(gathered.ends_with(TerminalPace::request));
    ASSERT_TRUE(screen.replay(gathered));
    EXPECT_EQ(screen.screen(), expected_screen(surface, { 80, 24 }, { 8, 0, 64, 24 }).screen());
    EXPECT_FALSE(display->key_waiting()) << "an answer was taken for a key";
}

// A key read with an answer is a key; while it waits, so does the frame,
// which goes once the key is taken.
TEST_F(TerminalDisplayTest, AKeyAmongTheAnswersHoldsTheFrameBack)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    Surface surface = face();
    present(*display, surface);
    pty.type(status_answer);
    let_time_pass(*display);
    pty.take_output();

    surface.set(200, 200, 9);
    present(*display, surface);
    pty.type("k" + status_answer);
    let_time_pass(*display);
    EXPECT_EQ(pty.take_output(), "");
    ASSERT_TRUE(display->key_waiting());
    EXPECT_EQ(display->take_key(), 'k');
    EXPECT_FALSE(display->key_waiting());
    present(*display, surface);
    EXPECT_NE(pty.take_output(), "");
}

// Over a fast link, with nothing more to write, the answer to a frame's
// status request does not cut the pause short: it waits in the input and
// is read with the next look, not as a key, and the next frame goes at once.
TEST_F(TerminalDisplayTest, OverAFastLinkAnAnswerWaitsForTheNextLook)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    Surface surface = face();
    present(*display, surface);
    pty.take_output();
    pty.type(status_answer + status_answer); // the first frame's: the link is fast
    let_time_pass(*display);
    auto const waiting = [&] {
        int bytes = 0;
        return ::ioctl(pty.terminal(), FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    // The terminal answers while the display waits.
    auto const pause_answered = [&](std::string const& typed) {
        std::thread terminal([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pty.type(typed);
        });
        let_time_pass(*display, std::chrono::milliseconds(150));
        terminal.join();
    };
    for (int tick = 0; tick < 3; ++tick) {
        surface.set(200 + tick, 200, 9);
        present(*display, surface);
        std::string const frame = pty.take_output();
        ASSERT_TRUE(frame.ends_with(TerminalPace::request)) << tick;
        pause_answered(status_answer);
        EXPECT_EQ(waiting(), static_cast<int>(status_answer.size())) << tick;
        EXPECT_FALSE(display->key_waiting()) << "an answer was taken for a key";
        EXPECT_EQ(waiting(), 0) << tick;
    }
    // A key typed with the answer is still a key, and the frame after it
    // goes once it is taken.
    surface.set(300, 200, 9);
    present(*display, surface);
    ASSERT_TRUE(pty.take_output().ends_with(TerminalPace::request));
    pause_answered(status_answer + "k");
    ASSERT_TRUE(display->key_waiting());
    EXPECT_EQ(display->take_key(), 'k');
    EXPECT_FALSE(display->key_waiting());
    surface.set(301, 200, 9);
    present(*display, surface);
    EXPECT_NE(pty.take_output(), "");
}

// The answers due are read at once, but never past the last of them: what
// follows stays unread, for the program to take as keys or for the shell.
TEST_F(TerminalDisplayTest, AnswersAreReadUpToTheLastOneDueAndNoFurther)
{
    struct Case {
        std::string typed; // after the first frame, whose two requests are due
        std::string keys; // read among the answers
        std::string left; // unread
    };
    for (Case const& c : {
             Case { status_answer + status_answer, "", "" },
             Case { status_answer + status_answer + "ls", "", "ls" },
             // "Malfunction" is an answer too; an arrow key after it stays.
             Case { "\x1b[3n" + status_answer + "\x1b[A", "", "\x1b[A" },
             // Keys between answers, Escape among them.
             Case { "k" + status_answer + "\x1b" + status_answer + "z", "k\x1b", "z" },
         }) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        Pty pty(80, 24);
        auto display = open_on(pty);
        ASSERT_TRUE(display);
        Surface surface = face();
        present(*display, surface);
        pty.type(c.typed);
        let_time_pass(*display);
        for (char const key : c.keys) {
            ASSERT_TRUE(display->key_waiting());
            EXPECT_EQ(display->take_key(), static_cast<unsigned char>(key));
        }
        EXPECT_EQ(display->key_waiting(), !c.left.empty());
        display.reset();
        int waiting = 0;
        ASSERT_EQ(::ioctl(pty.terminal(), FIONREAD, &waiting), 0);
        std::string left(static_cast<std::size_t>(waiting), '\0');
        if (waiting > 0) {
            ASSERT_EQ(::read(pty.terminal(), left.data(), left.size()), waiting);
        }
        EXPECT_EQ(left, c.left);
    }
}

// A terminal that does not answer gets every frame; after a while it is
// no longer asked.
TEST_F(TerminalDisplayTest, ATerminalThatDoesNotAnswerGetsEveryFrame)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    Surface surface = face();
    present(*display, surface);
    pty.take_output();
    surface.set(200, 200, 9);
    present(*display, surface);
    EXPECT_NE(pty.take_output(), "");
    let_time_pass(*display, TerminalPace::first_answer_time_out + std::chrono::milliseconds(100));
    surface.set(300, 200, 9);
    present(*display, surface);
    std::string const later = pty.take_output();
    EXPECT_NE(later, "");
    EXPECT_EQ(later.find(TerminalPace::request), std::string::npos);
    // Answers that come after all are no keys.
    pty.type(status_answer + status_answer);
    let_time_pass(*display);
    EXPECT_FALSE(display->key_waiting());
}

// Over a slow link a large frame goes in pieces, each once the terminal has
// taken the one before, and together they show the whole of it. A key
// waiting holds the rest back; it goes once the key is taken and the
// picture goes on.
TEST_F(TerminalDisplayTest, ALargeFrameGoesInPiecesOverASlowLink)
{
    Pty pty(80, 24);
    auto display = open_on(pty);
    ASSERT_TRUE(display);
    pty.take_output();
    VirtualTerminal screen(80, 24);
    // The terminal answers as late as 1000 bytes a second make it.
    auto const answer_late = [&](std::string const& written, std::string const& typed = status_answer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(written.size()));
        pty.type(typed);
        let_time_pass(*display);
    };
    Surface surface = face();
    present(*display, surface);
    std::string const first = pty.take_output();
    ASSERT_TRUE(screen.replay(first));
    pty.type(status_answer); // to the request before the first frame
    let_time_pass(*display);
    answer_late(first);
    ASSERT_EQ(pty.take_output(), "");

    for (bool const key : { false, true }) {
        // The top rows recoloured: some kilobytes.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 640; ++x)
                surface.set(x, y, static_cast<std::uint8_t>(1 + (x / 8 + y / 20 + key) % 15));
        present(*display, surface);
        std::string piece = pty.take_output();
        ASSERT_TRUE(piece.ends_with(TerminalPace::request));
        EXPECT_LT(piece.size(), 600u);
        ASSERT_TRUE(screen.replay(piece));
        if (key) {
            answer_late(piece, "q" + status_answer);
            EXPECT_EQ(pty.take_output(), "") << "the rest went before the key was taken";
            ASSERT_TRUE(display->key_waiting());
            EXPECT_EQ(display->take_key(), 'q');
            present(*display, surface);
            piece = pty.take_output();
            ASSERT_TRUE(screen.replay(piece));
        }
        int pieces = 1;
        for (; !piece.empty() && pieces < 100; ++pieces) {
            EXPECT_TRUE(piece.ends_with(TerminalPace::request));
            answer_late(piece);
            piece = pty.take_output();
            ASSERT_TRUE(screen.replay(piece));
        }
        EXPECT_GT(pieces, 4) << key;
        EXPECT_EQ(screen.screen(), expected_screen(surface, { 80, 24 }, { 8, 0, 64, 24 }).screen()) << key;
    }
}

// Over a link too slow for its pixels, a picture chosen by the terminal's
// answers gives way to symbols; one chosen by hand stays.
TEST_F(TerminalDisplayTest, PixelsGiveWayToSymbolsOverASlowLink)
{
    for (bool const by_hand : { false, true }) {
        Pty pty(20, 6);
        pty.set_size(20, 6, 200, 120);
        pty.answer("\x1b[c", "\x1b[?63;1;2;4;6c");
        auto display = by_hand ? open_on(pty, PictureMode::sixel) : open_on_asking(pty);
        ASSERT_TRUE(display);
        ASSERT_EQ(display->mode(), PictureMode::sixel);
        pty.take_output();
        Surface surface = face();
        // Each frame's answer comes as late as 2000 bytes a second make it:
        // after two frames, the link is known.
        for (int frame = 0; frame < 3 && display->mode() == PictureMode::sixel; ++frame) {
            // A band of many colours: costly in any kind of picture.
            for (int y = 20; y < 460; ++y)
                for (int x = 20 + 100 * frame; x < 120 + 100 * frame; ++x)
                    surface.set(x, y, static_cast<std::uint8_t>(1 + (x * 7 + y * 3 + frame) % 15));
            present(*display, surface);
            std::string const out = pty.take_output();
            if (frame == 0) { // the request before the first frame
                pty.type(status_answer);
                let_time_pass(*display);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(out.size() / 2));
            pty.type(status_answer);
            let_time_pass(*display);
        }
        EXPECT_EQ(display->mode(), by_hand ? PictureMode::sixel : PictureMode::symbols) << by_hand;
    }
}
