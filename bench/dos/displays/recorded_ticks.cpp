/*
 * Runs the whole clock program once against a fake clock and an in-memory screen, keeping a copy
 * of each presented surface that later callers share.
 */
#include "recorded_ticks.h"

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <chrono>
#include <cstdio>

int dos_clock_main();

RecordedTicks const& recorded()
{
    using namespace graphics;
    static RecordedTicks const ticks = [] {
        RecordedTicks t;
        console::FakeClock clock({ 10, 11, 55, 0 });
        MemoryScreen memory(clock);
        memory.keep_frames = false;
        int presents = 0;
        memory.on_present = [&](Surface const& surface) {
            if (++presents == 2)
                t.face = surface;
            if (presents <= 2)
                return;
            t.frames.push_back(surface);
            // Whole seconds, rounded down: presents at 5.0 s and 5.9 s both store 5, which lets
            // callers group them as one tick.
            t.second.push_back(
                static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(clock.elapsed()).count()));
        };
        // Set before the run because dos_clock_main returns only when it ends, here after 120 s of
        // fake time.
        memory.press(' ', std::chrono::seconds(120));
        console::use_clock(&clock);
        use_display_opener(memory_display_opener(memory));
        std::FILE* const saved = stdout;
        stdout = std::fopen("/dev/null", "w"); // the closing line
        dos_clock_main();
        std::fclose(stdout);
        stdout = saved;
        // The clock and screen die with this lambda, so the global hooks to them are cleared
        // first.
        use_display_opener({});
        console::use_clock(nullptr);
        return t;
    }();
    return ticks;
}
