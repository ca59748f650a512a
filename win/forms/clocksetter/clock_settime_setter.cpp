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
    answer(setClockNow(request));
}

std::optional<ClockRefusal> ClockSettimeSetter::setClockNow(const ClockRequest& request)
{
    const auto move = clockMoveOf(request);
    if (const auto* refusal = std::get_if<ClockRefusal>(&move))
        return *refusal;
    const auto now = utcInstantOf(m_clock.now());
    if (const auto* refusal = std::get_if<ClockRefusal>(&now))
        return *refusal;

    const std::int64_t usec = std::get<UtcInstant>(now).microseconds() + std::get<std::int64_t>(move);
    timespec ts {};
    ts.tv_sec = static_cast<std::time_t>(usec / 1'000'000);
    ts.tv_nsec = static_cast<long>(usec % 1'000'000) * 1'000;
    if (ts.tv_nsec < 0) {
        ts.tv_sec -= 1;
        ts.tv_nsec += 1'000'000'000;
    }

    errno = 0;
    if (m_setRealtimeClock(CLOCK_REALTIME, &ts) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == 0)
        return ClockRefusal { QStringLiteral("The clock was not set (no reason given)") };
    return ClockRefusal { QString::fromLocal8Bit(std::strerror(error)) };
}

}
