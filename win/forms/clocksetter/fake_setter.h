#pragma once

// forms::FakeSetter — a forms::ClockSetter for tests. It records every time
// of day it is asked for, and either accepts (moving a FakeClock to that time
// of day on the same date, when given one) or refuses with the reason it was
// told.
//
//     forms::FakeClock clock;
//     forms::FakeSetter setter(&clock);
//     setter.refuseWith("Automatic time synchronization is enabled");
//     setter.accept();
//     setter.requests();   // every QTime asked for, in order

#include "forms/clocksetter/fake_clock.h"
#include "forms/systemclock.h"

#include <vector>

namespace forms {

class FakeSetter final : public ClockSetter {
public:
    explicit FakeSetter(FakeClock* clock = nullptr)
        : m_clock(clock)
    {
    }

    std::optional<ClockRefusal> setTimeOfDay(QTime timeOfDay) override
    {
        m_requests.push_back(timeOfDay);
        if (m_refusal)
            return m_refusal;
        if (m_clock) {
            QDateTime moved = m_clock->now();
            moved.setTime(timeOfDay);
            m_clock->set(moved);
        }
        return std::nullopt;
    }

    void refuseWith(QString reason) { m_refusal = ClockRefusal { std::move(reason) }; }
    void accept() { m_refusal.reset(); }

    const std::vector<QTime>& requests() const { return m_requests; }

private:
    FakeClock* m_clock;
    std::optional<ClockRefusal> m_refusal;
    std::vector<QTime> m_requests;
};

}
