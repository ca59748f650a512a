#include "forms/clocksetter/system_clock.h"

#include <ctime>

namespace forms {

QDateTime SystemClock::now() const
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);

    // tzset() rereads TZ and the zone file; QDateTime::currentDateTime()
    // may keep using the zone it saw first.
    tzset();
    std::tm local {};
    if (!localtime_r(&ts.tv_sec, &local))
        return QDateTime::currentDateTime();

    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second shows as :60; hold it at :59 rather than make an invalid time.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    const QTime time(local.tm_hour, local.tm_min, second, static_cast<int>(ts.tv_nsec / 1'000'000));
    // With the offset in force then, the reading names one instant, also
    // in the hour that the end of daylight saving time repeats.
    return QDateTime(date, time, Qt::OffsetFromUTC, static_cast<int>(local.tm_gmtoff));
}

QTime SystemClock::timeOfDay() const
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // No tzset(): localtime_r keeps the zone the last reading loaded.
    std::tm local {};
    if (!localtime_r(&ts.tv_sec, &local))
        return QTime::currentTime();
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return QTime(local.tm_hour, local.tm_min, second, static_cast<int>(ts.tv_nsec / 1'000'000));
}

}
