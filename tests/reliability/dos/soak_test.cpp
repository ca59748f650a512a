// A long run on an accelerated fake clock: after SOAK_TICKS ticks the hands
// stand exactly where the counted time puts them, nothing is left behind of
// the hands that went before, and resident memory stopped growing once the
// run had warmed up.

#include "clock_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>

#ifndef SOAK_TICKS
#define SOAK_TICKS 1000000
#endif

using namespace clocktest;

short round(float num);

namespace {

constexpr long soak_ticks = SOAK_TICKS;
constexpr long warm_up_ticks = 10000;
// A leak of even a few bytes a tick shows as megabytes over the run; a
// page or two of slack covers the allocator's own bookkeeping.
constexpr long growth_allowed_kib = 256;

long resident_kib()
{
    long pages_total = 0;
    long pages_resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    int const got = std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident);
    std::fclose(statm);
    return got == 2 ? pages_resident * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// The time the last of `ticks` ticks shows, counted in whole seconds since
// midnight: the start plus one second per tick after the first.
long shown_seconds(TimeOfDay start, long ticks)
{
    return start.hour * 3600L + start.minute * 60L + start.second + ticks - 1;
}

struct Expected {
    int second, minute, hour; // minute marks; -1 where the last tick erased that hand
    int erased_minute = -1, erased_hour = -1; // where the last tick erased them
};

Expected expected_after(TimeOfDay start, long ticks)
{
    long const t = shown_seconds(start, ticks);
    long const minutes = t / 60;
    Expected e { int(t % 60), int(minutes % 60), int((minutes / 12) % 60) };
    // A tick whose count completes a minute ends by erasing the minute hand,
    // and the hour hand too when that minute completes a fifth of an hour.
    if ((t + 1) % 60 == 0) {
        e.erased_minute = std::exchange(e.minute, -1);
        if (((t + 1) / 60) % 12 == 0)
            e.erased_hour = std::exchange(e.hour, -1);
    }
    return e;
}

// What the last picture shows. Erasing draws the old hand in black, after
// the new hands are drawn: where it lies on the second hand's ray it blanks
// the second hand's inner part too.
Hands expected_picture(Expected const& e)
{
    Hands h = expected_hands(e.second, e.minute, e.hour);
    if (e.erased_minute == e.second) { // 170 pixels: both inner windows
        h.minute_or_longer.erase(e.second);
        h.any.erase(e.second);
    }
    if (e.erased_hour == e.second) // 130 pixels: the innermost window
        h.any.erase(e.second);
    return h;
}

// Distance from a point to the segment from the centre to a tip.
double distance_to_hand(int px, int py, int tip_x, int tip_y)
{
    double const dx = tip_x - centre_x;
    double const dy = tip_y - centre_vga_y;
    double t = ((px - centre_x) * dx + (py - centre_vga_y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (centre_x + t * dx), py - (centre_vga_y + t * dy));
}

struct HandLine {
    int tip_x, tip_y;
};

HandLine hand_line(int mark, int length)
{
    double const a = mark * M_PI / 30;
    return { round(float(centre_x + length * std::sin(a))),
        round(float(centre_vga_y - length * std::cos(a))) };
}

// Cases name the time the last tick shows; the start is that many ticks back.
struct SoakCase {
    TimeOfDay last_shown;
};

TimeOfDay start_for(TimeOfDay last_shown, long ticks)
{
    long const day = 24 * 3600L;
    long const t
        = ((last_shown.hour * 3600L + last_shown.minute * 60L + last_shown.second - (ticks - 1)) % day + day)
        % day;
    return { int(t / 3600), int(t / 60 % 60), int(t % 60), last_shown.hundredths };
}

std::ostream& operator<<(std::ostream& out, SoakCase const& c)
{
    return out << "ending at " << c.last_shown.hour << ":" << c.last_shown.minute << ":"
               << c.last_shown.second;
}

class Soak : public testing::TestWithParam<SoakCase> { };

TEST_P(Soak, HandsExactAndMemoryFlatAfterTheRun)
{
    TimeOfDay const start = start_for(GetParam().last_shown, soak_ticks);
    ClockRun run(start);
    run.screen.keep_frames = false;

    auto const last_tick = run.key_time(soak_ticks - 1);
    auto const warmed_up = run.key_time(warm_up_ticks);
    auto const sample_every = run.key_time(soak_ticks / 10) - run.key_time(0);
    long kib_warm = -1;
    long kib_peak = -1;
    auto next_sample = warmed_up;
    // The copy of the last picture is made before the first sample, so that
    // taking it late in the run does not show as growth.
    std::optional<Surface> last;
    last.emplace(640, 480);
    bool have_last = false;
    run.screen.on_present = [&](Surface const& s) {
        auto const now = run.clock.elapsed();
        if (now >= next_sample) {
            long const kib = resident_kib();
            if (kib_warm < 0)
                kib_warm = kib;
            kib_peak = std::max(kib_peak, kib);
            next_sample = now + sample_every;
        }
        if (now >= last_tick) {
            *last = s;
            have_last = true;
        }
    };
    auto const output = run.run(soak_ticks);
    long const kib_end = resident_kib();
    EXPECT_EQ(output, "Clock stopped.\n");
    RecordProperty("resident_kib_after_warm_up", std::to_string(kib_warm));
    RecordProperty("resident_kib_at_end", std::to_string(kib_end));

    // Every tick ran: the key came just before the look after the last one.
    EXPECT_EQ(run.clock.elapsed(), run.key_time(soak_ticks));
    ASSERT_TRUE(have_last);

    Expected const e = expected_after(start, soak_ticks);
    EXPECT_EQ(hands_of(*last), expected_picture(e));

    // No ink beyond the face and the hands now shown: a hand erased at a
    // slightly different angle than it was drawn at would leave a trail.
    ClockRun face_only(start);
    face_only.run(0);
    std::vector<HandLine> shown { hand_line(e.second, 199) };
    if (e.minute >= 0)
        shown.push_back(hand_line(e.minute, 170));
    if (e.hour >= 0)
        shown.push_back(hand_line(e.hour, 130));
    long strays = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (last->at(x, y) == 0 || face_only.frame().at(x, y) != 0)
                continue;
            bool on_a_hand = false;
            for (auto const& hand : shown)
                on_a_hand = on_a_hand || distance_to_hand(x, y, hand.tip_x, hand.tip_y) <= 1.5;
            if (!on_a_hand && ++strays <= 5)
                ADD_FAILURE() << "stray ink at " << x << "," << y;
        }
    }
    EXPECT_EQ(strays, 0);

    ASSERT_GT(kib_warm, 0);
    EXPECT_LE(kib_peak - kib_warm, growth_allowed_kib)
        << "after warm-up " << kib_warm << " KiB, peak " << kib_peak;
    EXPECT_LE(kib_end - kib_warm, growth_allowed_kib)
        << "after warm-up " << kib_warm << " KiB, end " << kib_end;
}

INSTANTIATE_TEST_SUITE_P(Clock, Soak,
    testing::Values(
        // The last tick completes a minute and a fifth of an hour: it erases
        // both, and both lie on the second hand's ray.
        SoakCase { { 11, 59, 59, 0 } },
        // The last tick completes a minute only.
        SoakCase { { 8, 41, 59, 0 } },
        // No step at the end, started part-way into a second.
        SoakCase { { 3, 17, 41, 63 } }));

}
