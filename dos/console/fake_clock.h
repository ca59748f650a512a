#pragma once

#include "clock.h"

namespace console {

// A clock for tests and tools: it starts at a given time of day and moves
// only when slept on (or advanced), the time of day with it.
class FakeClock final : public Clock {
public:
    // `into_second` is how far past the start's whole hundredths the clock
    // stands, below 10 ms.
    explicit FakeClock(TimeOfDay start, Duration into_second = {})
        : m_start_of_day(to_duration(start) + into_second)
    {
    }

    TimeOfDay time_of_day() const override
    {
        using namespace std::chrono;
        auto const since_midnight = (m_start_of_day + m_elapsed) % hours(24);
        auto const h = duration_cast<hours>(since_midnight);
        auto const m = duration_cast<minutes>(since_midnight - h);
        auto const s = duration_cast<seconds>(since_midnight - h - m);
        auto const cs = duration_cast<milliseconds>(since_midnight - h - m - s).count() / 10;
        return { static_cast<int>(h.count()), static_cast<int>(m.count()), static_cast<int>(s.count()),
            static_cast<int>(cs) };
    }

    // The fake monotonic clock starts at an arbitrary non-zero value, as a real one would.
    Duration monotonic() const override { return m_origin + m_elapsed; }

    void sleep_for(Duration d) override { advance(d); }

    // A fixed calendar start, so that what is seeded from it repeats.
    std::time_t calendar_time() const override
    {
        return m_calendar_start + std::chrono::duration_cast<std::chrono::seconds>(m_elapsed).count();
    }
    void set_calendar_start(std::time_t t) { m_calendar_start = t; }

    void advance(Duration d)
    {
        if (d > Duration::zero())
            m_elapsed += d;
    }

    Duration elapsed() const { return m_elapsed; }

    static Duration to_duration(TimeOfDay t)
    {
        using namespace std::chrono;
        return hours(t.hour) + minutes(t.minute) + seconds(t.second) + milliseconds(10 * t.hundredths);
    }

private:
    static constexpr Duration m_origin = std::chrono::hours(1000) + std::chrono::milliseconds(123);
    Duration m_start_of_day;
    Duration m_elapsed {};
    std::time_t m_calendar_start = 0;
};

}
