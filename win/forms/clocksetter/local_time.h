#pragma once

// Local date-times and the instants they stand for, for the setters. The
// local zone is TZ as tzset() reads it, asked afresh at every call.
//
// forms::utcInstantOf — the first instant at which the local clock shows a
// date and time of day; a time the clocks jump over (the start of daylight
// saving time) is refused with a reason that names the gap.
//
//     auto instant = forms::utcInstantOf(date, time);
//     if (auto* refusal = std::get_if<forms::ClockOutcome>(&instant)) ...
//
// forms::instantOfReading — the instant of a clock reading: exact where the
// reading carries its offset, else the first occurrence of its fields.
//
// forms::instantOfRow — the instant a row of local fields stands for when it
// was edited from the reading `shownFrom`: the fields at the reading's
// offset where the zone has that offset then; else their one occurrence; of
// two (the repeated hour) the one nearer to the reading. A zone that no
// longer gives the reading its offset changed under the edit: refused.
//
// forms::clockMoveOf — a request's move of the clock, computed once: the
// instant of its row less the instant of `asked`.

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

// A row resolved to its instant. `note` is set where the row's time of day
// occurs twice and the edit moved it: it says which of the two was taken.
struct RowInstant {
    UtcInstant instant;
    QString note;
};

struct ClockMove {
    std::int64_t microseconds = 0;
    QString note;
};

std::variant<UtcInstant, ClockOutcome> utcInstantOf(QDate date, QTime timeOfDay);
std::variant<UtcInstant, ClockOutcome> instantOfReading(const QDateTime& reading);
std::variant<RowInstant, ClockOutcome> instantOfRow(QDate date, QTime timeOfDay, const QDateTime& shownFrom);
std::variant<ClockMove, ClockOutcome> clockMoveOf(const ClockRequest& request);

// Who refuses what is found wrong before anyone is asked.
QString thisProgram();

}
