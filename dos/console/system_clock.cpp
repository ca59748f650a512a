/*
 * Reads wall time and monotonic time from the POSIX clocks and sleeps on the calling thread.
 */
#include "system_clock.h"

#include <ctime>
#include <thread>

namespace console {

TimeOfDay SystemClock::time_of_day() const
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    // If local time cannot be worked out, UTC fills the fields instead.
    if (!localtime_r(&now.tv_sec, &local))
        gmtime_r(&now.tv_sec, &local);
    // A leap second can be reported as 60, outside TimeOfDay's range. 999,999,999 ns gives 99
    // hundredths.
    return { local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
        static_cast<int>(now.tv_nsec / 10'000'000) };
}

Clock::Duration SystemClock::monotonic() const
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void SystemClock::sleep_for(Duration duration) { std::this_thread::sleep_for(duration); }

}
