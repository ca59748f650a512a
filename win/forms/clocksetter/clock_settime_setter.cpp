#include "forms/clocksetter/clock_settime_setter.h"

#include "forms/clocksetter/local_time.h"

#include <cerrno>
#include <cstring>

namespace forms {

ClockSettimeSetter::ClockSettimeSetter(const Clock& today, SetRealtimeClock setRealtimeClock)
    : m_today(today)
    , m_setRealtimeClock(setRealtimeClock)
{
}

std::optional<ClockRefusal> ClockSettimeSetter::setTimeOfDay(QTime timeOfDay)
{
    const auto instant = utcInstantOf(m_today.now().date(), timeOfDay);
    if (const auto* refusal = std::get_if<ClockRefusal>(&instant))
        return *refusal;

    const UtcInstant utc = std::get<UtcInstant>(instant);
    timespec ts {};
    ts.tv_sec = static_cast<std::time_t>(utc.seconds);
    ts.tv_nsec = static_cast<long>(utc.milliseconds) * 1'000'000;

    errno = 0;
    if (m_setRealtimeClock(CLOCK_REALTIME, &ts) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == 0)
        return ClockRefusal { QStringLiteral("The clock was not set (no reason given)") };
    return ClockRefusal { QString::fromLocal8Bit(std::strerror(error)) };
}

}
