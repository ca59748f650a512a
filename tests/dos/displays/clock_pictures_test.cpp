// The clock in a terminal with pixels (sixel, kitty), through the whole
// program: what the terminal is sent, read back, is at every frame the
// picture the snapshot tool makes (the memory display's frame) at the size of
// the terminal's cells, made by the encoders' one downscaler, so no terminal
// scales it; and down to 20 × 5 cells the border, the dial circle and the
// hands show. (That no one-pixel line breaks on the way is the
// downscaler's own test.)

#include "dos/displays/pixel_decoders.h"
#include "dos/displays/pty.h"
#include "downscaler.h"
#include "kitty_image.h"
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

struct Case {
    PictureMode mode;
    int columns, rows;
};

std::string name_of(Case const& c)
{
    return describe(c.mode) + "_" + std::to_string(c.columns) + "x" + std::to_string(c.rows);
}

// Ink within `reach` pixels of a point of the picture shown.
bool inked_near(Surface const& s, double x, double y, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            int const px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
            if (s.contains(px, py) && s.at(px, py) != 0)
                return true;
        }
    return false;
}

class ClockPictures : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        for (char const* name : { "TMUX", "STY", "KITTY_WINDOW_ID", "TERM_PROGRAM", "VTE_VERSION", "LC_ALL" })
            ::unsetenv(name);
        // kitty itself, which edits the image it holds.
        ::setenv("TERM", GetParam().mode == PictureMode::kitty ? "xterm-kitty" : "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
    }
};

TEST_P(ClockPictures, ShowTheSnapshotAtTheCellsSize)
{
    Case const c = GetParam();
    Size const cell { 10, 20 };
    Pty pty(c.columns, c.rows);
    pty.set_size(c.columns, c.rows, c.columns * cell.width, c.rows * cell.height);
    auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal(), c.mode);
    ASSERT_TRUE(opened.value) << opened.problem;
    ASSERT_EQ(opened.value->mode(), c.mode);
    pty.take_output();
    // The last row stays free: an image touching it would scroll.
    CellBox const box = fit_in_cells({ 640, 480 }, { c.columns, c.rows - 1 }, cell);
    Size const size { box.columns * cell.width, box.rows * cell.height };
    Downscaler const scaler({ 640, 480 }, size);
    Surface shown(size.width, size.height);

    // From 10:11:58: a minute and an hour step at the second tick.
    console::FakeClock clock({ 10, 11, 58, 0 });
    MemoryScreen memory(clock);
    int frames = 0;
    std::string problems;
    memory.on_present = [&](Surface const& surface) {
        opened.value->present(surface, surface.damage());
        std::string const output = pty.take_output();
        bool read = true;
        if (c.mode == PictureMode::sixel) {
            read = apply_sixel_output(output, shown, box, cell);
        } else if (auto const commands = read_kitty(output)) {
            for (KittyCommand const& command : *commands) {
                if (command.keys.starts_with("a=T")
                    && (kitty_key(command, "s") != size.width || kitty_key(command, "v") != size.height))
                    problems += "an image of another size than the cells: " + command.keys + "\n";
                read = read && apply_kitty(command, shown);
            }
        } else {
            read = false;
        }
        if (!read)
            problems += "output not understood at frame " + std::to_string(frames) + "\n";
        else if (shown != scaled(scaler, surface))
            problems += "frame " + std::to_string(frames) + " differs from the snapshot scaled\n";
        ++frames;
    };
    memory.press(' ', std::chrono::seconds(4));
    console::use_clock(&clock);
    use_display_opener(memory_display_opener(memory));
    testing::internal::CaptureStdout();
    dos_clock_main();
    testing::internal::GetCapturedStdout();
    use_display_opener({});
    console::use_clock(nullptr);
    opened.value.reset();

    EXPECT_GT(frames, 4);
    EXPECT_EQ(problems.substr(0, 2000), "");

    // The border on the outermost pixels, the circle and the hands.
    double const kx = double(size.width) / 640, ky = double(size.height) / 480;
    for (int x = 0; x < size.width; ++x) {
        EXPECT_NE(shown.at(x, 0), 0) << x;
        EXPECT_NE(shown.at(x, size.height - 1), 0) << x;
    }
    for (int y = 0; y < size.height; ++y) {
        EXPECT_NE(shown.at(0, y), 0) << y;
        EXPECT_NE(shown.at(size.width - 1, y), 0) << y;
    }
    for (int degree = 0; degree < 360; degree += 5) {
        double const a = degree * M_PI / 180;
        EXPECT_TRUE(inked_near(shown, (319 + 230 * std::sin(a)) * kx, (239 - 230 * std::cos(a)) * ky))
            << "circle at " << degree;
    }
    // The hands, found in the snapshot as the minute marks along whose rays
    // it has ink: the picture shown has ink all along them too.
    Surface const& snapshot = *memory.frame;
    auto ray = [](Surface const& s, int mark, int from, int to, double kx, double ky, int reach) {
        double const a = mark * M_PI / 30;
        for (int r = from; r <= to; ++r)
            if (!inked_near(s, (319 + r * std::sin(a)) * kx, (239 - r * std::cos(a)) * ky, reach))
                return false;
        return true;
    };
    int hands = 0;
    for (int mark = 0; mark < 60; ++mark) {
        if (!ray(snapshot, mark, 20, 120, 1, 1, 1))
            continue;
        ++hands;
        // A source pixel off the ideal ray by up to one is that many
        // scaled pixels off.
        int const reach = 1 + static_cast<int>(std::max(kx, ky));
        EXPECT_TRUE(ray(shown, mark, 20, 120, kx, ky, reach)) << "hand at mark " << mark;
    }
    EXPECT_GE(hands, 3);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ClockPictures,
    testing::Values(Case { PictureMode::kitty, 80, 24 }, Case { PictureMode::kitty, 40, 12 },
        Case { PictureMode::kitty, 20, 5 }, Case { PictureMode::sixel, 80, 24 },
        Case { PictureMode::sixel, 40, 12 }, Case { PictureMode::sixel, 20, 5 },
        Case { PictureMode::kitty, 160, 50 }),
    [](auto const& info) { return name_of(info.param); });

}
