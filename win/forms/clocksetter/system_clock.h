#pragma once

// forms::SystemClock — the real forms::Clock: the machine's local date and
// time, to the millisecond, with the UTC offset in force then. It asks the C
// library for the time zone on every reading, so a change of TZ or of the zone
// file is followed without a restart.
//
//     forms::SystemClock clock;
//     QDateTime now = clock.now();   // Qt::OffsetFromUTC

#include "forms/systemclock.h"

namespace forms {

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    // The zone as now() last read it.
    QTime timeOfDay() const override;
};

}
