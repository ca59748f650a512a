#pragma once

// Runs the DOS clock in-process on a memory display and a fake clock.

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>

int dos_clock_main();

namespace clocktest {

using namespace std::chrono_literals;
using console::Clock;
using console::TimeOfDay;
using graphics::Surface;

inline constexpr int centre_x = 319;
inline constexpr int centre_vga_y = 239;

struct ClockRun {
    explicit ClockRun(TimeOfDay start, Clock::Duration into_second = {})
        : start(start)
        , clock(start, into_second)
        , screen(clock)
    {
    }

    // When the loop looks for a key for the (ticks + 1)-th time: at once, then
    // at the next whole second, then every second.
    Clock::Duration key_time(long ticks) const
    {
        if (ticks == 0)
            return 0ms;
        return std::chrono::milliseconds(10 * (100 - start.hundredths)) + std::chrono::seconds(ticks - 1);
    }

    // Runs the program until the key that waits from just before the
    // (ticks + 1)-th look; returns what it printed on standard output.
    std::string run(long ticks, graphics::Adapter adapter = graphics::Adapter::vga)
    {
        screen.press('q', key_time(ticks));
        int const failures_before = part_results();
        console::use_clock(&clock);
        graphics::use_display_opener(graphics::memory_display_opener(screen), adapter);
        testing::internal::CaptureStdout();
        dos_clock_main();
        std::fflush(stdout);
        std::string output = testing::internal::GetCapturedStdout();
        report_failures_since(failures_before);
        graphics::use_display_opener({});
        console::use_clock(nullptr);
        return output;
    }

    Surface const& frame() const { return *screen.frame; }

    // Failures raised while the program ran (in the display's callbacks) were
    // printed into the captured output; show them again where they are seen.
    static int part_results()
    {
        auto const* info = testing::UnitTest::GetInstance()->current_test_info();
        return info ? info->result()->total_part_count() : 0;
    }

    static void report_failures_since(int first)
    {
        auto const* info = testing::UnitTest::GetInstance()->current_test_info();
        if (!info)
            return;
        auto const* result = info->result();
        for (int i = first; i < result->total_part_count(); ++i) {
            auto const& part = result->GetTestPartResult(i);
            if (part.failed())
                std::fprintf(stderr, "%s:%d: Failure (while the clock ran)\n%s\n",
                    part.file_name() ? part.file_name() : "?", part.line_number(), part.message());
        }
    }

    TimeOfDay start;
    console::FakeClock clock;
    graphics::MemoryScreen screen;
};

inline bool inked_near(Surface const& s, int x, int y, int reach = 2)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (s.contains(x + dx, y + dy) && s.at(x + dx, y + dy) != 0)
                return true;
    return false;
}

// The minute marks (0..59) along whose ray from the centre every point
// between the two radii has ink close by: the hands that reach that far.
inline std::set<int> inked_marks(Surface const& s, int from, int to, int cy = centre_vga_y)
{
    std::set<int> marks;
    for (int mark = 0; mark < 60; ++mark) {
        double const a = mark * M_PI / 30;
        bool all = true;
        for (int r = from; r <= to && all; ++r)
            all = inked_near(s, static_cast<int>(std::lround(centre_x + r * std::sin(a))),
                static_cast<int>(std::lround(cy - r * std::cos(a))));
        if (all)
            marks.insert(mark);
    }
    return marks;
}

// The hands a picture shows, as minute marks: the second hand is the only
// one longer than 170 pixels, the hour hand the only one shorter than 131.
struct Hands {
    std::set<int> second, minute_or_longer, any;
    bool operator==(Hands const&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, std::set<int> const& marks)
{
    out << "{";
    for (int m : marks)
        out << " " << m;
    return out << " }";
}

inline std::ostream& operator<<(std::ostream& out, Hands const& h)
{
    return out << "second " << h.second << ", minute or longer " << h.minute_or_longer << ", any " << h.any;
}

inline Hands hands_of(Surface const& s)
{
    return { inked_marks(s, 175, 195), inked_marks(s, 135, 166), inked_marks(s, 60, 126) };
}

// What a picture shows for a second hand at `sec`, a minute hand at `min`
// and an hour hand at `hour` (marks; -1 where a hand is erased).
inline Hands expected_hands(int sec, int min, int hour)
{
    Hands h;
    h.second = { sec };
    h.minute_or_longer = { sec };
    h.any = { sec };
    if (min >= 0) {
        h.minute_or_longer.insert(min);
        h.any.insert(min);
    }
    if (hour >= 0)
        h.any.insert(hour);
    return h;
}

inline std::vector<bool> ink_mask(Surface const& s)
{
    std::vector<bool> mask;
    mask.reserve(s.pixels().size());
    for (auto p : s.pixels())
        mask.push_back(p != 0);
    return mask;
}

}
