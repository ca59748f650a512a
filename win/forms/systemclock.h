#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace forms {

// Where the forms runtime reads the current local date and time. The real
// one asks the system each time; tests use a fake they set and advance.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Why the system refused to set its clock, in the system's own words.
struct ClockRefusal {
    QString reason;
};

// Sets the system clock's time of day, leaving the date alone.
class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Empty when the clock was set; otherwise the system's reason.
    virtual std::optional<ClockRefusal> setTimeOfDay(QTime) = 0;
};

}
