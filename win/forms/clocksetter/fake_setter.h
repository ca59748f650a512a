#pragma once

// forms::FakeSetter — a forms::ClockSetter for tests. It records every
// request, and either accepts (moving a FakeClock, when given one, by the
// request's move: it then shows the wanted moment plus whatever time passed
// since it was asked) or refuses with the reason it was told. It answers at
// once, or, after holdAnswers(), only when answerHeld() is called, as a time
// service that takes its time.
//
//     forms::FakeClock clock;
//     forms::FakeSetter setter(&clock);
//     setter.refuseWith("Automatic time synchronization is enabled");
//     setter.accept();
//     setter.requests();   // the wanted time of day of every request, in order
//     setter.asked();      // every request whole: wanted and asked date-times

#include "forms/clocksetter/fake_clock.h"
#include "forms/systemclock.h"

#include <vector>

namespace forms {

class FakeSetter final : public ClockSetter {
public:
    explicit FakeSetter(FakeClock* clock = nullptr)
        : m_clock(clock)
    {
    }

    void setClock(const ClockRequest& request, Answer answer) override
    {
        m_asked.push_back(request);
        m_requests.push_back(request.wanted.time());
        if (m_holding)
            m_held.push_back({ request, std::move(answer) });
        else
            act(request, answer);
    }

    // Refuses (or, with `unknown`, leaves it not known) from now on.
    void refuseWith(QString reason, bool unknown = false)
    {
        m_outcome = unknown ? ClockOutcome::notKnown(std::move(reason), QStringLiteral("the fake"))
                            : ClockOutcome::refused(std::move(reason), QStringLiteral("the fake"));
    }
    void accept() { m_outcome = ClockOutcome::set(); }

    // From now on answers wait for answerHeld().
    void holdAnswers() { m_holding = true; }
    // Acts on every held request now and answers it, then answers at once again.
    void answerHeld()
    {
        m_holding = false;
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& [request, answer] : held)
            act(request, answer);
    }
    std::size_t heldAnswers() const { return m_held.size(); }

    const std::vector<QTime>& requests() const { return m_requests; }
    const std::vector<ClockRequest>& asked() const { return m_asked; }

private:
    void act(const ClockRequest& request, const Answer& answer)
    {
        if (m_outcome.isSet() && m_clock)
            m_clock->advance(request.asked.msecsTo(request.wanted));
        answer(m_outcome);
    }

    FakeClock* m_clock;
    ClockOutcome m_outcome;
    bool m_holding = false;
    std::vector<std::pair<ClockRequest, Answer>> m_held;
    std::vector<QTime> m_requests;
    std::vector<ClockRequest> m_asked;
};

}
