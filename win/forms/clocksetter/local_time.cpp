#include "forms/clocksetter/local_time.h"

#include <ctime>
#include <optional>
#include <set>

namespace forms {

namespace {

    constexpr std::int64_t secondsPerDay = 86'400;

    // The UTC offset, in seconds, that the local zone has at instant t.
    std::optional<long> utcOffsetAt(std::time_t t)
    {
        std::tm local {};
        if (!localtime_r(&t, &local))
            return std::nullopt;
        return local.tm_gmtoff;
    }

    // The date and time read as if they were UTC: local = utc + offset.
    std::int64_t fieldsAsUtc(QDate date, QTime time)
    {
        const std::int64_t days = QDate(1970, 1, 1).daysTo(date);
        return days * secondsPerDay + time.msecsSinceStartOfDay() / 1000;
    }

}

std::variant<UtcInstant, ClockRefusal> utcInstantOf(QDate date, QTime timeOfDay)
{
    if (!date.isValid() || !timeOfDay.isValid())
        return ClockRefusal { QStringLiteral("Not a valid date and time of day") };

    tzset();
    const std::int64_t asUtc = fieldsAsUtc(date, timeOfDay);

    // Every offset in force within a day either side; the instant we want is
    // asUtc - offset for one of them, and it is genuine only if that offset is
    // the one in force at that instant. None genuine: the clocks skip this
    // time. Two genuine: it happens twice, and the earlier one comes first.
    std::set<long> offsets;
    for (std::int64_t probe : { asUtc - secondsPerDay, asUtc, asUtc + secondsPerDay }) {
        if (auto offset = utcOffsetAt(static_cast<std::time_t>(probe)))
            offsets.insert(*offset);
    }

    std::optional<std::int64_t> earliest;
    for (long offset : offsets) {
        const std::int64_t candidate = asUtc - offset;
        if (utcOffsetAt(static_cast<std::time_t>(candidate)) == offset
            && (!earliest || candidate < *earliest))
            earliest = candidate;
    }

    if (!earliest) {
        return ClockRefusal {
            QStringLiteral("%1 does not exist on %2 in the local time zone: the clocks jump over it")
                .arg(timeOfDay.toString(QStringLiteral("HH:mm:ss")), date.toString(Qt::ISODate))
        };
    }
    return UtcInstant { *earliest, timeOfDay.msec() };
}

std::variant<UtcInstant, ClockRefusal> utcInstantOf(const QDateTime& local)
{
    return utcInstantOf(local.date(), local.time());
}

std::variant<std::int64_t, ClockRefusal> clockMoveOf(const ClockRequest& request)
{
    const auto wanted = utcInstantOf(request.wanted);
    if (const auto* refusal = std::get_if<ClockRefusal>(&wanted))
        return *refusal;
    const auto asked = utcInstantOf(request.asked);
    if (const auto* refusal = std::get_if<ClockRefusal>(&asked))
        return *refusal;
    return std::get<UtcInstant>(wanted).microseconds() - std::get<UtcInstant>(asked).microseconds();
}

}
