#pragma once

// forms::utcInstantOf — the instant at which the local clock (TZ, as tzset()
// reads it) shows a given date and time of day, for the setters.
//
//     auto instant = forms::utcInstantOf(date, time);
//     if (auto* refusal = std::get_if<forms::ClockRefusal>(&instant)) ...
//     std::int64_t usec = std::get<forms::UtcInstant>(instant).microseconds();
//
// A local time that the clocks jump over (the start of daylight saving time)
// is refused with a reason rather than shifted; a local time that occurs twice
// (the end of daylight saving time) gives the first occurrence.
//
// forms::clockMoveOf — how far a request moves the clock, in microseconds:
// the instant of `wanted` less the instant of `asked`.

#include "forms/systemclock.h"

#include <QDate>
#include <QTime>

#include <cstdint>
#include <variant>

namespace forms {

struct UtcInstant {
    std::int64_t seconds = 0; // since 1970-01-01 00:00:00 UTC
    int milliseconds = 0;

    std::int64_t microseconds() const { return seconds * 1'000'000 + milliseconds * 1'000; }
    bool operator==(const UtcInstant&) const = default;
};

std::variant<UtcInstant, ClockRefusal> utcInstantOf(QDate date, QTime timeOfDay);
std::variant<UtcInstant, ClockRefusal> utcInstantOf(const QDateTime& local);

std::variant<std::int64_t, ClockRefusal> clockMoveOf(const ClockRequest& request);

}
