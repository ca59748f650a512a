#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace forms {

// Where the forms runtime reads the current local date and time. The real
// one asks the system each time; tests use a fake they set and advance.
// A reading that carries its UTC offset (Qt::OffsetFromUTC) stands for one
// instant also in the hour that a zone repeats; a Qt::LocalTime reading
// stands for the first time its fields occur.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The time of day that timers align their ticks to, asked on every
    // tick besides the program's own reading. It may come in the time zone
    // as the last now() found it, which saves looking at the zone again.
    virtual QTime timeOfDay() const { return now().time(); }
};

// How a request to set the clock ended. Refused: nothing was set, `reason`
// says why and `by` who said no. Not known: no answer came from one that
// may still act (the time service went away, or the bus lost it), so the
// clock may have been set or may still be; `reason` says what happened.
// Set: `reason` is empty, or a note about which time was set where the row
// could mean two.
struct ClockOutcome {
    enum class Kind { Set, Refused, NotKnown };

    Kind kind = Kind::Set;
    QString reason;
    QString by;

    static ClockOutcome set(QString note = {}) { return { Kind::Set, std::move(note), {} }; }
    static ClockOutcome refused(QString reason, QString by)
    {
        return { Kind::Refused, std::move(reason), std::move(by) };
    }
    static ClockOutcome notKnown(QString reason, QString by)
    {
        return { Kind::NotKnown, std::move(reason), std::move(by) };
    }
    bool isSet() const { return kind == Kind::Set; }
};

// A request to set the clock: it should show `wanted` (local date and time
// of day, read by their fields; a time the clocks skip gets its own refusal)
// at the moment it showed `asked`, and run on from there. `shownFrom` is the
// reading `wanted` was edited from: its UTC offset says which of two
// occurrences of a repeated hour is meant, and a zone that no longer gives
// that reading its offset has changed under the edit. Without it `asked`
// serves. A setter moves the clock by wanted - asked as of when the system
// acts, so however long the request waits (a password dialog, a busy
// service) it is not set stale.
struct ClockRequest {
    QDateTime wanted;
    QDateTime asked;
    QDateTime shownFrom {};
};

// Sets the system clock.
class ClockSetter {
public:
    using Answer = std::function<void(ClockOutcome)>;

    virtual ~ClockSetter() = default;
    // Starts setting the clock and calls `answer` exactly once, on this
    // thread. The answer may come before setClock returns (a refusal found
    // without asking the system, a setter that acts at once) or later, from
    // the event loop.
    virtual void setClock(const ClockRequest& request, Answer answer) = 0;
};

}
