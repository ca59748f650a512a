#pragma once

#include "console/clock.h"

#include <chrono>
#include <thread>

// The real monotonic clock, for displays that wait on real events.
class SteadyClock final : public console::Clock {
public:
    console::TimeOfDay time_of_day() const override { return {}; }
    Duration monotonic() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};
