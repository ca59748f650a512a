#pragma once

// Asks a clock setter and waits for its answer with the event loop running
// (D-Bus replies arrive through it). No answer within the limit fails the
// test instead of hanging it.
//
//     auto refusal = clocksetter_test::answerOf(setter, { wanted, clock.now() });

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

inline std::optional<forms::ClockRefusal> answerOf(
    forms::ClockSetter& setter, const forms::ClockRequest& request, int limitMs = 10'000)
{
    // Shared with the answer, which may outlive this call when it is late.
    struct State {
        int answers = 0;
        std::optional<forms::ClockRefusal> refusal;
    };
    auto state = std::make_shared<State>();
    setter.setClock(request, [state](std::optional<forms::ClockRefusal> answer) {
        ++state->answers;
        state->refusal = std::move(answer);
    });
    if (!spinUntil([&] { return state->answers > 0; }, limitMs)) {
        ADD_FAILURE() << "no answer came";
        return forms::ClockRefusal { QStringLiteral("no answer came") };
    }
    EXPECT_EQ(state->answers, 1);
    return state->refusal;
}

}
