// What a tick of the DOS clock costs on the 640 × 480 surface: the four
// lines of one tick through the graphics layer, and whole runs of the program
// (memory display, fake clock), from which the face's one-off cost drops out.

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

int dos_clock_main();

namespace {

using namespace std::chrono_literals;

// One tick's drawing as the program does it: the new second hand, the old
// one in black, the minute and hour hands; a minute step's extra erase and
// dial circle every 60 ticks. Each tick is presented (to a display that
// keeps nothing), so the damage recorded starts afresh as in the program.
void tick_drawing(benchmark::State& state)
{
    console::FakeClock clock({ 10, 9, 35, 0 });
    graphics::MemoryScreen screen(clock);
    screen.keep_frames = false;
    graphics::use_display_opener(graphics::memory_display_opener(screen));
    graphics::registerbgidriver(graphics::EGAVGA_driver);
    int driver = graphics::DETECT, mode = 0;
    graphics::initgraph(&driver, &mode, "");

    int const x = 319, y = 239;
    auto tip = [](int centre, double length, double f) { return int(std::lround(centre + length * f)); };
    float s = 35 * 0.10471975511965977, s2 = s - 0.5f, m = 9 * 0.10471975511965977,
          h = 50 * 0.10471975511965977;
    int count = 35, colour = 1;
    for (auto _ : state) {
        graphics::setcolor(colour = colour % 15 + 1);
        graphics::line(x, y, tip(x, 199, std::sin(s)), tip(y, -199, std::cos(s)));
        graphics::setcolor(0);
        graphics::line(x, y, tip(x, 199, std::sin(s2)), tip(y, -199, std::cos(s2)));
        graphics::setcolor(colour = colour % 15 + 1);
        graphics::line(x, y, tip(x, 170, std::sin(m)), tip(y, -170, std::cos(m)));
        graphics::setcolor(colour = colour % 15 + 1);
        graphics::line(x, y, tip(x, 130, std::sin(h)), tip(y, -130, std::cos(h)));
        s2 = s;
        s = s + 0.10471975511965977;
        if (++count == 60) {
            graphics::setcolor(0);
            graphics::line(x, y, tip(x, 170, std::sin(m)), tip(y, -170, std::cos(m)));
            m = m + 0.10471975511965977;
            graphics::setcolor(colour = colour % 15 + 1);
            graphics::circle(x, y, 230);
            count = 0;
            s = 0;
        }
        benchmark::DoNotOptimize(graphics::active_surface()->data());
        graphics::present_changes();
    }
    graphics::closegraph();
    graphics::use_display_opener({});
}
BENCHMARK(tick_drawing);

// The whole program for `ticks` ticks on a memory display that keeps no
// copies: start-up and face, then the loop with its presentations and pauses.
void program_run(benchmark::State& state)
{
    long const ticks = state.range(0);
    for (auto _ : state) {
        console::FakeClock clock({ 10, 9, 35, 0 });
        graphics::MemoryScreen screen(clock);
        screen.keep_frames = false;
        screen.press(' ', ticks == 0 ? 0ms : 1000ms * ticks);
        console::use_clock(&clock);
        graphics::use_display_opener(graphics::memory_display_opener(screen));
        std::FILE* const saved = stdout;
        stdout = std::fopen("/dev/null", "w"); // the closing line
        dos_clock_main();
        std::fclose(stdout);
        stdout = saved;
        graphics::use_display_opener({});
        console::use_clock(nullptr);
    }
    state.counters["ticks"] = double(ticks);
    if (ticks > 0)
        state.counters["per_tick"] = benchmark::Counter(
            double(ticks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(program_run)->Arg(0)->Arg(600)->Unit(benchmark::kMillisecond);

}
