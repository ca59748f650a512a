/*
 * Answers keyboard and time requests from whichever source is active at the moment of the call: an
 * open graphics display or standard input, a chosen clock or the system's. kbhit, getch and delay
 * first present pending drawing, so a program need not flush its picture before it polls or waits.
 */
#include "console.h"

#include "../graphics/bgi.h"
#include "stdin_keys.h"
#include "system_clock.h"

#include <cstdio>

namespace console {

namespace {

    Clock*& chosen_clock()
    {
        static Clock* clock = nullptr;
        return clock;
    }

}

// Only the pointer is kept, so the clock must outlive its use here or be replaced first.
void use_clock(Clock* clock) { chosen_clock() = clock; }

Clock& current_clock()
{
    static SystemClock system;
    Clock* chosen = chosen_clock();
    return chosen ? *chosen : system;
}

void gettime(struct time* t)
{
    auto const now = current_clock().time_of_day();
    t->ti_min = static_cast<unsigned char>(now.minute);
    t->ti_hour = static_cast<unsigned char>(now.hour);
    t->ti_hund = static_cast<unsigned char>(now.hundredths);
    t->ti_sec = static_cast<unsigned char>(now.second);
}

int kbhit()
{
    graphics::present_changes();
    if (auto* display = graphics::active_display())
        return display->key_waiting() ? 1 : 0;
    return stdin_key_waiting() ? 1 : 0;
}

int getch()
{
    graphics::present_changes();
    if (auto* display = graphics::active_display())
        return display->take_key();
    std::fflush(stdout); // a prompt shows before the wait
    return stdin_take_key();
}

void delay(unsigned milliseconds)
{
    // The pause counts from the call: showing the picture is part of it.
    auto& clock = current_clock();
    // If delay(100) spends 30 ms presenting, only 70 ms are left to wait; if presenting takes
    // longer than the delay, nothing is slept.
    auto const deadline = clock.monotonic() + std::chrono::milliseconds(milliseconds);
    graphics::present_changes();
    if (auto* display = graphics::active_display())
        display->idle_until(clock, deadline);
    else if (auto const now = clock.monotonic(); deadline > now)
        clock.sleep_for(deadline - now);
}

std::time_t time(std::time_t* t)
{
    std::time_t const now = current_clock().calendar_time();
    if (t)
        *t = now;
    return now;
}

long long millis()
{
    // The cast drops the fraction: 1,999,999 ns gives 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(current_clock().monotonic()).count();
}

}
