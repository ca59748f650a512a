#pragma once

// forms::ClockSettimeSetter — sets the clock with clock_settime
// (CLOCK_REALTIME), which needs CAP_SYS_TIME. The time set is worked out at
// the call: the clock's reading then, moved as the request says. A failure
// comes back as the refusal, in strerror's words ("Operation not permitted").
// It answers before setClock returns.
//
// The call itself is passed in so that tests never change the machine's clock:
//
//     forms::ClockSettimeSetter setter(clock, ::clock_settime);     // program
//     forms::ClockSettimeSetter setter(clock, &fakeClockSettime);   // tests

#include "forms/systemclock.h"

#include <cstdint>
#include <ctime>

namespace forms {

using SetRealtimeClock = int (*)(clockid_t, const timespec*);

class ClockSettimeSetter final : public ClockSetter {
public:
    ClockSettimeSetter(const Clock& clock, SetRealtimeClock setRealtimeClock);

    void setClock(const ClockRequest& request, Answer answer) override;
    // Moves the clock from its reading now; the outcome returned.
    ClockOutcome moveClock(std::int64_t microseconds);

private:
    const Clock& m_clock;
    SetRealtimeClock m_setRealtimeClock;
};

}
