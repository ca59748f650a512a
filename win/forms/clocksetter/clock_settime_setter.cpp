/*
 * Sets the realtime clock by a relative move: the request becomes a number of microseconds, which
 * is added to the clock's reading at that moment. Every path calls the answer exactly once before
 * setClock returns.
 */
#include "forms/clocksetter/clock_settime_setter.h"

#include "forms/clocksetter/local_time.h"

#include <cerrno>
#include <cstring>

namespace forms {

ClockSettimeSetter::ClockSettimeSetter(const Clock& clock, SetRealtimeClock setRealtimeClock)
    : m_clock(clock)
    , m_setRealtimeClock(setRealtimeClock)
{
}

void ClockSettimeSetter::setClock(const ClockRequest& request, Answer answer)
{
    // Holds either a move or a refusal; a refusal is passed on without touching the clock.
    const auto move = clockMoveOf(request);
    if (const auto* refusal = std::get_if<ClockOutcome>(&move)) {
        answer(*refusal);
        return;
    }
    ClockOutcome outcome = moveClock(std::get<ClockMove>(move).microseconds);
    // On success the reason field carries the move's note; on failure it keeps the error text.
    if (outcome.isSet())
        outcome.reason = std::get<ClockMove>(move).note;
    answer(std::move(outcome));
}

ClockOutcome ClockSettimeSetter::moveClock(std::int64_t microseconds)
{
    const QString by = QStringLiteral("clock_settime");
    const auto now = instantOfReading(m_clock.now());
    if (const auto* refusal = std::get_if<ClockOutcome>(&now))
        return *refusal;

    const std::int64_t usec = std::get<UtcInstant>(now).microseconds() + microseconds;
    timespec ts {};
    ts.tv_sec = static_cast<std::time_t>(usec / 1'000'000);
    ts.tv_nsec = static_cast<long>(usec % 1'000'000) * 1'000;
    // Division truncates toward zero, so instants before 1970 leave a negative remainder: -1
    // microsecond gives 0 s and -1000 ns, turned into -1 s and 999999000 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_sec -= 1;
        ts.tv_nsec += 1'000'000'000;
    }

    // Cleared so that a failure that sets no errno is told apart from one with a stale value.
    errno = 0;
    if (m_setRealtimeClock(CLOCK_REALTIME, &ts) == 0)
        return ClockOutcome::set();
    const int error = errno;
    if (error == 0)
        return ClockOutcome::refused(QStringLiteral("The clock was not set (no reason given)"), by);
    return ClockOutcome::refused(QString::fromLocal8Bit(std::strerror(error)), by);
}

}
