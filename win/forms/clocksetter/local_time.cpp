/*
 * Resolves local dates and times to UTC instants with offsets asked of the C library, and turns a
 * clock request into a signed move in microseconds. Fields are first read as if they were UTC;
 * candidate offsets are then subtracted, and each result is kept only if the zone really has that
 * offset there. clockMoveOf sends the wanted row through instantOfRow and the asked reading
 * through instantOfReading, and a refusal from either ends the work. The zone is process-wide
 * state in the C library, so the functions that begin a lookup call tzset() before the first
 * localtime_r.
 */
#include "forms/clocksetter/local_time.h"

#include <ctime>
#include <optional>
#include <set>
#include <vector>

namespace forms {

namespace {

    constexpr std::int64_t secondsPerDay = 86'400;

    // The UTC offset, in seconds, that the local zone has at instant t.
    std::optional<long> utcOffsetAt(std::int64_t t)
    {
        const auto time = static_cast<std::time_t>(t);
        std::tm local {};
        // Fails where the year does not fit in tm's int. The empty result equals no offset, so
        // genuine() then says no.
        if (!localtime_r(&time, &local))
            return std::nullopt;
        return local.tm_gmtoff;
    }

    // The date and time read as if they were UTC: local = utc + offset.
    std::int64_t fieldsAsUtc(QDate date, QTime time)
    {
        // Days before 1970 count negative while the time of day is still added: 1969-12-31
        // 23:59:59 gives -86400 + 86399 = -1. Milliseconds are dropped here, and callers put them
        // back in UtcInstant.
        const std::int64_t days = QDate(1970, 1, 1).daysTo(date);
        return days * secondsPerDay + time.msecsSinceStartOfDay() / 1000;
    }

    // Where the zone goes from +1 h to +2 h at 01:00 UTC, 02:30 fails both ways: less 1 h it is
    // 01:30 UTC, where +2 h holds, and less 2 h it is 00:30 UTC, where +1 h still holds.
    bool genuine(std::int64_t asUtc, long offset) { return utcOffsetAt(asUtc - offset) == offset; }

    // Every instant (seconds) at which the local clock shows these fields, in
    // order: none in a gap, two in a repeated hour. Every offset in force
    // within a day either side is tried; an offset counts only if it is the
    // one in force at the instant it gives.
    std::vector<std::int64_t> occurrences(std::int64_t asUtc)
    {
        std::set<long> offsets;
        for (std::int64_t probe : { asUtc - secondsPerDay, asUtc, asUtc + secondsPerDay }) {
            if (auto offset = utcOffsetAt(probe))
                offsets.insert(*offset);
        }
        // The set's ascending order makes front() the earliest instant, which utcInstantOf relies
        // on.
        std::set<std::int64_t> found;
        for (long offset : offsets) {
            if (genuine(asUtc, offset))
                found.insert(asUtc - offset);
        }
        return { found.begin(), found.end() };
    }

    QString offsetText(long offset)
    {
        // The sign is split off so that division and remainder work on a non-negative number:
        // -12600 gives 3 and 30, shown as UTC-03:30.
        const long magnitude = offset < 0 ? -offset : offset;
        return QStringLiteral("UTC%1%2:%3")
            .arg(offset < 0 ? '-' : '+')
            .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
            .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
    }

    // Takes an instant with its offset already added; formatting it as UTC keeps a zone from being
    // applied a second time.
    QString localText(std::int64_t asUtc)
    {
        return QDateTime::fromSecsSinceEpoch(asUtc, Qt::UTC).time().toString(QStringLiteral("HH:mm:ss"));
    }

    // The refusal of a time the clocks skip, naming the gap: the last
    // offset before it and the first after it are found around the fields,
    // and the change between them by halving.
    ClockOutcome gapRefusal(QDate date, QTime timeOfDay, std::int64_t asUtc)
    {
        const auto before = utcOffsetAt(asUtc - secondsPerDay);
        const auto after = utcOffsetAt(asUtc + secondsPerDay);
        QString gap;
        // Without two offsets and a forward change between them there is no gap to name, and the
        // refusal goes out without its times.
        if (before && after && *after > *before) {
            std::int64_t low = asUtc - *after; // the offset before is in force here
            std::int64_t high = asUtc - *before; // and the one after here
            // Low keeps the old offset and high stays past the change, so high ends as the first
            // second of the new one. For 02:30 skipped by a change from +1 h to +2 h at 01:00 UTC,
            // the search runs from 00:30 to 01:30 UTC, ends with high at 01:00 and names 02:00:00
            // to 03:00:00.
            while (high - low > 1) {
                const std::int64_t middle = low + (high - low) / 2;
                (utcOffsetAt(middle) == before ? low : high) = middle;
            }
            gap = QStringLiteral(" from %1 to %2").arg(localText(high + *before), localText(high + *after));
        }
        return ClockOutcome::refused(
            QStringLiteral("%1 does not exist on %2 in the local time zone: the clocks jump over it%3")
                .arg(timeOfDay.toString(QStringLiteral("HH:mm:ss")), date.toString(Qt::ISODate), gap),
            thisProgram());
    }

    bool carriesOffset(const QDateTime& reading)
    {
        return reading.timeSpec() == Qt::OffsetFromUTC || reading.timeSpec() == Qt::UTC;
    }

}

QString thisProgram() { return QStringLiteral("this program"); }

std::variant<UtcInstant, ClockOutcome> utcInstantOf(QDate date, QTime timeOfDay)
{
    if (!date.isValid() || !timeOfDay.isValid())
        return ClockOutcome::refused(QStringLiteral("Not a valid date and time of day"), thisProgram());
    tzset();
    const std::int64_t asUtc = fieldsAsUtc(date, timeOfDay);
    const auto found = occurrences(asUtc);
    if (found.empty())
        return gapRefusal(date, timeOfDay, asUtc);
    return UtcInstant { found.front(), timeOfDay.msec() };
}

std::variant<UtcInstant, ClockOutcome> instantOfReading(const QDateTime& reading)
{
    if (carriesOffset(reading) && reading.isValid()) {
        const qint64 ms = reading.toMSecsSinceEpoch();
        // Rounds down, also before 1970, so that the milliseconds stay within 0 to 999: -1 ms
        // becomes second -1 and 999 ms, where plain division would give 0 and -1.
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return UtcInstant { seconds, static_cast<int>(ms - seconds * 1000) };
    }
    return utcInstantOf(reading.date(), reading.time());
}

std::variant<RowInstant, ClockOutcome> instantOfRow(QDate date, QTime timeOfDay, const QDateTime& shownFrom)
{
    if (!date.isValid() || !timeOfDay.isValid())
        return ClockOutcome::refused(QStringLiteral("Not a valid date and time of day"), thisProgram());
    // With no offset to hold the row to, the first occurrence is taken and no note is made.
    if (!carriesOffset(shownFrom) || !shownFrom.isValid()) {
        const auto first = utcInstantOf(date, timeOfDay);
        if (const auto* refusal = std::get_if<ClockOutcome>(&first))
            return *refusal;
        return RowInstant { std::get<UtcInstant>(first), {} };
    }

    tzset();
    const std::int64_t from = shownFrom.toSecsSinceEpoch();
    const long fromOffset = shownFrom.offsetFromUtc();
    const auto offsetNow = utcOffsetAt(from);
    // An empty offsetNow also differs from fromOffset, so a failed lookup is refused too.
    if (offsetNow != fromOffset) {
        return ClockOutcome::refused(
            QStringLiteral("The time zone changed while the time was being edited: the time shown was "
                           "read at %1, the zone now gives %2 for that moment")
                .arg(
                    offsetText(fromOffset), offsetNow ? offsetText(*offsetNow) : QStringLiteral("no offset")),
            thisProgram());
    }

    const std::int64_t asUtc = fieldsAsUtc(date, timeOfDay);
    const auto found = occurrences(asUtc);
    if (found.empty())
        return gapRefusal(date, timeOfDay, asUtc);

    std::int64_t chosen = found.front();
    // Keeps an edit within the repeated hour on the side it began: from 02:30 read at +1 h, a row
    // of 02:40 stays at +1 h, 01:40 UTC, though 02:40 at +2 h came first.
    if (genuine(asUtc, fromOffset)) {
        chosen = asUtc - fromOffset;
    } else if (found.size() > 1) {
        const auto distance = [from](std::int64_t t) { return t > from ? t - from : from - t; };
        for (std::int64_t candidate : found) {
            // Strictly less, so at equal distance the earlier instant stays.
            if (distance(candidate) < distance(chosen))
                chosen = candidate;
        }
    }

    QString note;
    // Compared in whole seconds: a difference in milliseconds alone does not count as an edit and
    // brings no note.
    const bool moved = shownFrom.date() != date
        || shownFrom.time().msecsSinceStartOfDay() / 1000 != timeOfDay.msecsSinceStartOfDay() / 1000;
    if (found.size() > 1 && moved) {
        // Undoes the subtraction that gave the instant, which leaves the offset in force there.
        const long offset = static_cast<long>(asUtc - chosen);
        note = QStringLiteral("%1 comes twice on %2; the clock was set to the one at %3, the nearer to "
                              "the time shown before the edit.")
                   .arg(timeOfDay.toString(QStringLiteral("HH:mm:ss")), date.toString(Qt::ISODate),
                       offsetText(offset));
    }
    return RowInstant { UtcInstant { chosen, timeOfDay.msec() }, note };
}

std::variant<ClockMove, ClockOutcome> clockMoveOf(const ClockRequest& request)
{
    // A request without a valid shownFrom is resolved as if edited from the asked reading.
    const QDateTime& from = request.shownFrom.isValid() ? request.shownFrom : request.asked;
    const auto wanted = instantOfRow(request.wanted.date(), request.wanted.time(), from);
    if (const auto* refusal = std::get_if<ClockOutcome>(&wanted))
        return *refusal;
    const auto asked = instantOfReading(request.asked);
    if (const auto* refusal = std::get_if<ClockOutcome>(&asked))
        return *refusal;
    const RowInstant& row = std::get<RowInstant>(wanted);
    // Positive moves the clock forward, negative back: wanted 10:00:00.000 against asked
    // 09:59:58.500 at the same offset gives 1,500,000.
    return ClockMove { row.instant.microseconds() - std::get<UtcInstant>(asked).microseconds(), row.note };
}

}
