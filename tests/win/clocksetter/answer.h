#pragma once

// Asks a clock setter and waits for its answer with the event loop running
// (D-Bus replies arrive through it). No answer within the limit fails the
// test instead of hanging it.
//
//     auto outcome = clocksetter_test::answerOf(setter, { wanted, clock.now() });

#include "forms/systemclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace clocksetter_test {

// Lets the event loop run until `done` holds or `limitMs` has passed.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 10'000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline forms::ClockOutcome answerOf(
    forms::ClockSetter& setter, const forms::ClockRequest& request, int limitMs = 10'000)
{
    // Shared with the answer, which may outlive this call when it is late.
    struct State {
        int answers = 0;
        forms::ClockOutcome outcome;
    };
    auto state = std::make_shared<State>();
    setter.setClock(request, [state](forms::ClockOutcome answer) {
        ++state->answers;
        state->outcome = std::move(answer);
    });
    if (!spinUntil([&] { return state->answers > 0; }, limitMs)) {
        ADD_FAILURE() << "no answer came";
        return forms::ClockOutcome::notKnown(QStringLiteral("no answer came"), QStringLiteral("the test"));
    }
    EXPECT_EQ(state->answers, 1);
    return state->outcome;
}

// The outcome is "set", else the test fails with what it was.
#define EXPECT_SET(outcome)                                                                                  \
    do {                                                                                                     \
        const forms::ClockOutcome expectedSet = (outcome);                                                   \
        EXPECT_TRUE(expectedSet.isSet()) << expectedSet.kind << ": " << expectedSet.reason.toStdString();    \
    } while (false)

}

namespace forms {

inline std::ostream& operator<<(std::ostream& out, ClockOutcome::Kind kind)
{
    switch (kind) {
    case forms::ClockOutcome::Kind::Set:
        return out << "set";
    case forms::ClockOutcome::Kind::Refused:
        return out << "refused";
    case forms::ClockOutcome::Kind::NotKnown:
        return out << "not known";
    }
    return out;
}

}
