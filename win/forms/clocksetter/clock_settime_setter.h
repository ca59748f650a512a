#pragma once

// forms::ClockSettimeSetter — sets the time of day with clock_settime
// (CLOCK_REALTIME), which needs CAP_SYS_TIME. Today's date comes from `today`.
// A failure comes back as the refusal, in strerror's words
// ("Operation not permitted").
//
// The call itself is passed in so that tests never change the machine's clock:
//
//     forms::ClockSettimeSetter setter(clock, ::clock_settime);     // program
//     forms::ClockSettimeSetter setter(clock, &fakeClockSettime);   // tests

#include "forms/systemclock.h"

#include <ctime>

namespace forms {

using SetRealtimeClock = int (*)(clockid_t, const timespec*);

class ClockSettimeSetter final : public ClockSetter {
public:
    ClockSettimeSetter(const Clock& today, SetRealtimeClock setRealtimeClock);

    std::optional<ClockRefusal> setTimeOfDay(QTime) override;

private:
    const Clock& m_today;
    SetRealtimeClock m_setRealtimeClock;
};

}
