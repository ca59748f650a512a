// How many bytes the DOS clock writes to a terminal, against what redrawing
// only the changed cells needs. The program runs on a fake clock; every
// picture it shows goes to the real terminal display on a pseudo-terminal,
// and what arrives there is replayed on a model terminal to see which cells
// changed.
//
// The need of a frame is counted for an ideal writer that knows what the
// terminal shows: per run of changed cells in a row one cursor move (the
// shorter of "ESC[nC" and "ESC[r;cH"), per cell a colour change only where
// its colours differ from the ones in force (just the part that differs),
// and the symbol's UTF-8 bytes. The cursor and colours carry over from one
// frame to the next. In the pixel modes (sixel, kitty; cells of 10 x 20
// pixels) the need is the rectangle from the first to the last changed
// cell (sixel) or pixel (kitty) encoded alone, and at 80 x 24 a tick (one a
// second) must also stay within 10 KB.
//
// The clock runs from two starts: 10:11:35, whose 25th tick steps the minute
// and the hour hand, and 10:09:59, whose first tick steps the minute hand.
// Prints one line per terminal, size and start: the start-up (the empty
// screen and the face) in bytes written and needed, then per tick that
// follows the bytes written (the mean and the worst tick, a minute step),
// needed and the cells changed, and the ratio of written to needed over
// those ticks. Exits with 1 when that ratio is above 2 (or a pixel mode's
// tick above 10 KB at 80 x 24).
//
//   dos_terminal_bytes [TICKS]

#include "dos/displays/pty.h"
#include "dos/displays/virtual_terminal.h"
#include "kitty_image.h"
#include "sixel_picture.h"
#include "terminal_display.h"

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

int dos_clock_main();

using namespace graphics;
using namespace graphics::displays;

namespace {

int digits(int n) { return static_cast<int>(std::to_string(n).size()); }

int sgr_code(int palette, bool background)
{
    int const ansi = ansi_colour(static_cast<std::uint8_t>(palette));
    return (background ? 40 : 30) + (ansi < 8 ? ansi : 60 + ansi - 8);
}

// The ideal writer's state: where the cursor is and which colours are set
// (-1: not known).
struct IdealWriter {
    int column = -1, row = -1, fg = -1, bg = -1;

    long frame(CellGrid const& before, CellGrid const& after)
    {
        long bytes = 0;
        for (int r = 0; r < after.rows(); ++r) {
            for (int c = 0; c < after.columns(); ++c) {
                Cell const& cell = after.at(c, r);
                if (before.at(c, r) == cell)
                    continue;
                if (r != row || c != column) {
                    long const cup = 4 + digits(r + 1) + digits(c + 1);
                    long const cuf = 3 + digits(c - column);
                    bytes += (r == row && c > column) ? std::min(cup, cuf) : cup;
                }
                bool const new_fg = cell.foreground != fg, new_bg = cell.background != bg;
                if (new_fg || new_bg) {
                    bytes += 3; // ESC [ ... m
                    if (new_fg)
                        bytes += digits(sgr_code(cell.foreground, false));
                    if (new_bg)
                        bytes += digits(sgr_code(cell.background, true));
                    if (new_fg && new_bg)
                        bytes += 1; // ;
                    fg = cell.foreground;
                    bg = cell.background;
                }
                std::string symbol;
                append_utf8(symbol, cell.symbol);
                bytes += static_cast<long>(symbol.size());
                row = r;
                column = c + 1;
                if (column == after.columns()) // pending wrap: place afresh
                    row = column = -1;
            }
        }
        return bytes;
    }
};

struct Figures {
    std::string mode;
    long frames = 0;
    long first_bytes = 0, first_need = 0; // start-up: the empty screen, the face
    long tick_bytes = 0, tick_need = 0, tick_cells = 0;
    long ticks = 0;
    long worst_tick = 0; // bytes
    bool replayed = true;

    // Bytes of the ticks so far by the second of the clock they fall in.
    std::vector<long> per_second;
    void count(long second, long bytes, bool start_up)
    {
        if (start_up)
            return;
        if (per_second.size() <= static_cast<std::size_t>(second))
            per_second.resize(static_cast<std::size_t>(second) + 1, -1);
        long& sum = per_second[static_cast<std::size_t>(second)];
        sum = (sum < 0 ? 0 : sum) + bytes;
    }
    void finish()
    {
        for (long const bytes : per_second)
            if (bytes >= 0) {
                ++ticks;
                worst_tick = std::max(worst_tick, bytes);
            }
    }
};

// Runs the clock for `ticks` ticks, every picture it shows handed to
// `shown` with the whole seconds since the start.
void run_clock(
    console::TimeOfDay start, long ticks, std::function<void(Surface const&, long second)> const& shown)
{
    console::FakeClock clock(start);
    MemoryScreen memory(clock);
    memory.keep_frames = false;
    memory.on_present = [&](Surface const& surface) {
        shown(surface,
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(clock.elapsed()).count()));
    };
    memory.press(' ', std::chrono::seconds(ticks));
    console::use_clock(&clock);
    use_display_opener(memory_display_opener(memory));
    std::FILE* const closing = std::freopen("/dev/null", "w", stdout);
    dos_clock_main();
    use_display_opener({});
    console::use_clock(nullptr);
    (void)closing;
}

// In a pixel mode the need of a frame is the rectangle from the first to
// the last changed cell (sixel) or pixel (kitty), encoded alone.
void measure_pixels(TerminalDisplay& display, Pty& pty, Size cells, Size cell_pixels,
    console::TimeOfDay start, long ticks, Figures& f)
{
    CellBox const box = fit_in_cells({ 640, 480 }, { cells.width, cells.height - 1 }, cell_pixels);
    SixelPicture sixel;
    sixel.set_geometry(box, cell_pixels);
    KittyImage kitty(true);
    kitty.set_geometry(box, cell_pixels);
    auto bounds = [](std::vector<PixelRect> const& rects) {
        PixelRect all = rects.front();
        for (PixelRect const& r : rects) {
            int const right = std::max(all.left + all.width, r.left + r.width);
            int const bottom = std::max(all.top + all.height, r.top + r.height);
            all.left = std::min(all.left, r.left);
            all.top = std::min(all.top, r.top);
            all.width = right - all.left;
            all.height = bottom - all.top;
        }
        return all;
    };
    run_clock(start, ticks, [&](Surface const& surface, long second) {
        display.present(surface, surface.damage());
        long const bytes = static_cast<long>(pty.take_output().size());
        long need = bytes;
        if (f.frames < 2 && display.mode() == PictureMode::kitty)
            kitty.whole(surface); // what the terminal holds, for the edits to come
        if (f.frames >= 2) {
            need = 0;
            if (display.mode() == PictureMode::sixel) {
                auto const rects = sixel.changed(surface, surface.damage());
                if (!rects.empty())
                    need = static_cast<long>(sixel.image(surface, bounds(rects)).size());
            } else {
                auto const rects = kitty.changed(surface, surface.damage());
                if (!rects.empty())
                    need = static_cast<long>(kitty.edit(surface, bounds(rects)).size());
            }
        }
        bool const start_up = f.frames < 2;
        (start_up ? f.first_bytes : f.tick_bytes) += bytes;
        (start_up ? f.first_need : f.tick_need) += need;
        f.count(second, bytes, start_up);
        ++f.frames;
    });
    f.finish();
}

Figures measure(char const* term, int columns, int rows, console::TimeOfDay start, long ticks)
{
    ::setenv("TERM", term, 1);
    Pty pty(columns, rows);
    Size const cell_pixels { 10, 20 };
    pty.set_size(columns, rows, columns * cell_pixels.width, rows * cell_pixels.height);
    // The mode the terminal's name gives, chosen by hand: the pty answers no
    // questions, and the figures are about the output, not the detection.
    std::string_view const name = term;
    // "xterm" stands for xterm -ti vt340, which keeps the pixels an edit
    // leaves unset; mlterm takes changed cells whole.
    PictureMode const mode = name == "mlterm" || name == "xterm" ? PictureMode::sixel
        : name == "xterm-kitty"                                  ? PictureMode::kitty
                                                                 : PictureMode::symbols;
    auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal(), mode);
    Figures f;
    if (!opened.value) {
        f.mode = "none: " + opened.problem;
        return f;
    }
    f.mode = describe(opened.value->mode());
    pty.take_output(); // the alternate screen
    if (opened.value->mode() != PictureMode::symbols) {
        measure_pixels(*opened.value, pty, { columns, rows }, cell_pixels, start, ticks, f);
        opened.value.reset();
        return f;
    }

    VirtualTerminal screen(columns, rows);
    CellGrid shown = screen.screen();
    IdealWriter ideal;
    run_clock(start, ticks, [&](Surface const& surface, long second) {
        opened.value->present(surface, surface.damage());
        std::string const out = pty.take_output();
        f.replayed = f.replayed && screen.replay(out);
        long const need = ideal.frame(shown, screen.screen());
        bool const start_up = f.frames < 2;
        (start_up ? f.first_bytes : f.tick_bytes) += static_cast<long>(out.size());
        (start_up ? f.first_need : f.tick_need) += need;
        f.count(second, static_cast<long>(out.size()), start_up);
        if (!start_up)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    f.tick_cells += shown.at(c, r) == screen.at(c, r) ? 0 : 1;
        shown = screen.screen();
        ++f.frames;
    });
    f.finish();
    opened.value.reset();
    return f;
}

double ratio(long bytes, long need) { return need > 0 ? double(bytes) / double(need) : 0.0; }

}

int main(int argc, char** argv)
{
    long const ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 90;
    for (char const* name : { "TMUX", "KITTY_WINDOW_ID", "TERM_PROGRAM", "VTE_VERSION", "MLTERM",
             "KONSOLE_VERSION", "LC_ALL", "LC_CTYPE", "COLORTERM" })
        ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
    // The report goes to standard error: standard output takes the closing lines.
    std::FILE* report = stderr;
    std::fprintf(report, "%-16s %-8s %-9s %-8s %6s %9s %10s %8s %8s %8s %8s %7s\n", "TERM", "cells", "start",
        "mode", "ticks", "start B", "start need", "tick B", "worst B", "need", "changed", "ratio");
    bool within = true;
    struct TermSize {
        int columns, rows;
    };
    struct Start {
        char const* name;
        console::TimeOfDay time;
    };
    for (char const* term : { "xterm-256color", "tmux-256color", "xterm", "mlterm", "xterm-kitty" }) {
        for (TermSize const size :
            { TermSize { 160, 50 }, TermSize { 80, 24 }, TermSize { 40, 12 }, TermSize { 20, 5 } }) {
            for (Start const start :
                { Start { "10:11:35", { 10, 11, 35, 0 } }, Start { "10:09:59", { 10, 9, 59, 0 } } }) {
                Figures const f = measure(term, size.columns, size.rows, start.time, ticks);
                std::string const cells = std::to_string(size.columns) + "x" + std::to_string(size.rows);
                if (f.frames == 0 || f.ticks == 0) {
                    std::fprintf(report, "%-16s %-8s %-9s %s (not measured)\n", term, cells.c_str(),
                        start.name, f.mode.c_str());
                    continue;
                }
                double const r = ratio(f.tick_bytes, f.tick_need);
                auto const n = double(f.ticks);
                std::fprintf(report, "%-16s %-8s %-9s %-8s %6ld %9ld %10ld %8.0f %8ld %8.0f %8.1f %7.2f%s\n",
                    term, cells.c_str(), start.name, f.mode.c_str(), f.ticks, f.first_bytes, f.first_need,
                    double(f.tick_bytes) / n, f.worst_tick, double(f.tick_need) / n, double(f.tick_cells) / n,
                    r, f.replayed ? "" : "  (output not understood)");
                // A tick a second: at 80 x 24 the pixel modes stay within 10 KB/s.
                bool const fast = f.mode != "symbols" && size.columns == 80 && size.rows == 24
                    && double(f.tick_bytes) / n > 10240;
                if (fast)
                    std::fprintf(report, "%-16s %-8s MORE than 10 KB a tick\n", term, cells.c_str());
                within = within && f.replayed && r <= 2.0 && !fast;
            }
        }
    }
    std::fprintf(report, "%s\n", within ? "within twice the need" : "MORE than twice the need");
    return within ? 0 : 1;
}
