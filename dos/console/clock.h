#pragma once

#include <chrono>
#include <ctime>

namespace console {

struct TimeOfDay {
    int hour = 0; // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
    int hundredths = 0; // 0..99
};

// Where the console routines get the time from. The real one reads the
// system's local time and a monotonic clock; tests supply a fake that moves
// only when told to, so nothing sleeps and nothing depends on the hour.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    virtual TimeOfDay time_of_day() const = 0;
    // Time since an arbitrary fixed start; never goes backwards.
    virtual Duration monotonic() const = 0;
    // Lets time pass (really sleeping, or advancing a fake clock).
    virtual void sleep_for(Duration) = 0;
    // Calendar time in whole seconds, as the C library's time() gives it.
    virtual std::time_t calendar_time() const { return std::time(nullptr); }
};

}
