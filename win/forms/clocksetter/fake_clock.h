#pragma once

// forms::FakeClock — a forms::Clock for tests: it shows what it was set to and
// moves only when told.
//
//     forms::FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)));
//     clock.advance(1000);   // one second later

#include "forms/systemclock.h"

#include <QDateTime>

namespace forms {

class FakeClock final : public Clock {
public:
    FakeClock() = default;
    explicit FakeClock(QDateTime now)
        : m_now(std::move(now))
    {
    }

    QDateTime now() const override { return m_now; }

    void set(QDateTime now) { m_now = std::move(now); }
    void advance(qint64 milliseconds) { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now { QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime };
};

}
