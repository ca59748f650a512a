#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace forms {

// Where the forms runtime reads the current local date and time. The real
// one asks the system each time; tests use a fake they set and advance.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Why the system did not set its clock, in the system's own words.
struct ClockRefusal {
    QString reason;
    // No answer came (the time service went away, or a reply timed out): the
    // clock may have been set, or may still be.
    bool unknown = false;
};

// A request to set the clock: it should show `wanted` at the moment it showed
// `asked`, and run on from there. Both are local date-times. A setter moves
// the clock by wanted - asked as of when the system acts, so however long the
// request waits (a password dialog, a busy service) it is not set stale.
struct ClockRequest {
    QDateTime wanted;
    QDateTime asked;
};

// Sets the system clock.
class ClockSetter {
public:
    using Answer = std::function<void(std::optional<ClockRefusal>)>;

    virtual ~ClockSetter() = default;
    // Starts setting the clock and calls `answer` exactly once, on this
    // thread: empty when the clock was set, otherwise why not. The answer may
    // come before setClock returns (a refusal found without asking the system,
    // a setter that acts at once) or later, from the event loop.
    virtual void setClock(const ClockRequest& request, Answer answer) = 0;
};

}
