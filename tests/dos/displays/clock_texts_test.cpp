// The clock's texts in a terminal without pixels: the numerals and the two
// banner lines are written as characters where they stand, and stay there
// while the hands go round.

#include "dos/displays/pty.h"
#include "dos/displays/virtual_terminal.h"
#include "terminal_display.h"

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int dos_clock_main();

using namespace graphics;
using namespace graphics::displays;

namespace {

// The characters of one screen row, blocks and all, one char each (anything
// beyond ASCII as '#').
std::string row_text(CellGrid const& screen, int row)
{
    std::string text;
    for (int column = 0; column < screen.columns(); ++column) {
        char32_t const c = screen.at(column, row).symbol;
        text += c < 0x80 ? static_cast<char>(c) : '#';
    }
    return text;
}

struct Found {
    int column = -1;
    int row = -1;
};

// Where `text` stands as a word of its own (blanks or blocks about it),
// written in white, nearest to the expected row; nothing when nowhere.
Found find_word(CellGrid const& screen, std::string const& text, int expected_row)
{
    Found best;
    for (int row = 0; row < screen.rows(); ++row) {
        std::string const line = row_text(screen, row);
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
            auto const is_letter = [&](std::size_t i) {
                return i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]));
            };
            if ((at > 0 && is_letter(at - 1)) || is_letter(at + text.size()))
                continue;
            bool white = true;
            for (std::size_t i = 0; i < text.size(); ++i)
                white = white && screen.at(static_cast<int>(at + i), row).foreground == 15;
            if (white && (best.row < 0 || std::abs(row - expected_row) < std::abs(best.row - expected_row)))
                best = { static_cast<int>(at), row };
        }
    }
    return best;
}

struct Expected {
    std::string text;
    int x, y; // where the clock draws it, in pixels of its 640 × 480 picture
    bool left_aligned;
};

}

struct Terminal {
    int columns, rows;
    char const* lang; // UTF-8: block symbols; else ASCII ones
    char const* term = "xterm-256color"; // linux: what the console's fonts have
};

// The symbols the Linux console's Latin and Unicode fonts all have, beyond
// ASCII: box-drawing lines, the full block, two shades.
bool in_console_fonts(char32_t c)
{
    return c < 0x80 || (c >= 0x2500 && c <= 0x257F) || c == 0x2588 || c == 0x2591 || c == 0x2592;
}

class ClockTexts : public testing::TestWithParam<Terminal> { };

TEST_P(ClockTexts, NumeralsAndBannersStandWhereTheyAreDrawnAndStay)
{
    auto const [columns, rows, lang, term] = GetParam();
    bool const ascii = std::string(lang) == "C";
    bool const console = std::string(term) == "linux";
    for (char const* name :
        { "TMUX", "STY", "KITTY_WINDOW_ID", "TERM_PROGRAM", "VTE_VERSION", "LC_ALL", "LC_CTYPE" })
        ::unsetenv(name);
    ::setenv("TERM", term, 1);
    ::setenv("LANG", lang, 1);
    Pty pty(columns, rows);
    auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal(), PictureMode::symbols);
    ASSERT_TRUE(opened.value) << opened.problem;
    pty.take_output(); // the alternate screen
    CellBox const box = fit_in_cells({ 640, 480 }, { columns, rows }, {});

    std::vector<Expected> const expected {
        { "12", 319, 29, false },
        { "3", 529, 239, false },
        { "6", 319, 449, false },
        { "9", 109, 239, false },
        { "Clock - By Orvek Talmin", 419, 456, true },
        { "Quellmere College", 419, 469, true },
    };
    VirtualTerminal screen(columns, rows);
    int frames = 0;
    std::string problems;
    auto check = [&] {
        for (Expected const& text : expected) {
            int const row = box.row + text.y * box.rows / 480;
            int const column = box.column + text.x * box.columns / 640;
            Found const found = find_word(screen.screen(), text.text, row);
            std::string const where = "\"" + text.text + "\" at frame " + std::to_string(frames);
            if (found.row < 0) {
                problems += where + ": missing\n";
                continue;
            }
            // Within a row of its place; a long banner may move up and in
            // to stay inside the border, by no more than its own length.
            int const row_slack = text.left_aligned ? 2 : 1;
            int const length = static_cast<int>(text.text.size());
            bool const placed = text.left_aligned ? found.column <= column && found.column >= column - length
                    && found.column + length <= box.column + box.columns - 1
                                                  : std::abs(found.column + length / 2 - column) <= 1;
            if (std::abs(found.row - row) > row_slack || !placed)
                problems += where + ": at column " + std::to_string(found.column) + ", row "
                    + std::to_string(found.row) + " instead of about " + std::to_string(column) + ", "
                    + std::to_string(row) + "\n";
        }
        if (!ascii && !console)
            return;
        // Symbols drawn from a set of characters: no digit or letter but
        // the texts', and none a console font lacks.
        std::vector<std::vector<bool>> text(
            static_cast<std::size_t>(rows), std::vector<bool>(static_cast<std::size_t>(columns)));
        auto const mark = [&](std::string const& word, int y) {
            Found const found = find_word(screen.screen(), word, box.row + y * box.rows / 480);
            for (std::size_t i = 0; found.row >= 0 && i < word.size(); ++i)
                text[static_cast<std::size_t>(found.row)][static_cast<std::size_t>(found.column) + i] = true;
        };
        for (int n = 1; n <= 12; ++n)
            mark(std::to_string(n), static_cast<int>(239 - 210 * std::cos(n * 0.5235987755982988)));
        mark("Clock - By Orvek Talmin", 456);
        mark("Quellmere College", 469);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                char32_t const c = screen.at(column, row).symbol;
                std::string const where = " at column " + std::to_string(column) + ", row "
                    + std::to_string(row) + ", frame " + std::to_string(frames) + "\n";
                if (c < 0x80 && std::isalnum(static_cast<int>(c))
                    && !text[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                    problems += std::string("a stray '") + static_cast<char>(c) + "'" + where;
                if (console && !in_console_fonts(c))
                    problems += "U+" + std::to_string(static_cast<unsigned>(c)) + " (no console font has it)"
                        + where;
            }
    };

    // Long enough for the second hand to pass every numeral.
    console::FakeClock clock({ 10, 11, 35, 0 });
    MemoryScreen memory(clock);
    memory.keep_frames = false;
    memory.on_present = [&](Surface const& surface) {
        opened.value->present(surface, surface.damage());
        if (!screen.replay(pty.take_output()))
            problems += "output not understood\n";
        ++frames;
        if (frames >= 2)
            check();
    };
    memory.press(' ', std::chrono::seconds(65));
    console::use_clock(&clock);
    use_display_opener(memory_display_opener(memory));
    testing::internal::CaptureStdout();
    dos_clock_main();
    testing::internal::GetCapturedStdout();
    use_display_opener({});
    console::use_clock(nullptr);
    opened.value.reset();

    EXPECT_GT(frames, 60);
    EXPECT_EQ(problems.substr(0, 2000), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClockTexts,
    testing::Values(Terminal { 80, 24, "C.UTF-8" }, Terminal { 160, 50, "C.UTF-8" }, Terminal { 80, 24, "C" },
        Terminal { 160, 50, "C" }, Terminal { 200, 60, "C" }, Terminal { 80, 24, "C.UTF-8", "linux" },
        Terminal { 160, 50, "C.UTF-8", "linux" }),
    [](auto const& info) {
        return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows)
            + (std::string(info.param.lang) == "C" ? "_ascii" : "")
            + (std::string(info.param.term) == "linux" ? "_linux" : "");
    });
