#pragma once

#include "clock.h"

namespace console {

// Local time of day from the system, CLOCK_MONOTONIC for the rest.
class SystemClock final : public Clock {
public:
    TimeOfDay time_of_day() const override;
    Duration monotonic() const override;
    void sleep_for(Duration) override;
};

}
