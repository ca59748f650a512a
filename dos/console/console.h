#pragma once

// The DOS console and clock routines. With a display open, keys come from
// the display and pauses keep it responsive; without one, keys come from
// standard input.

#include "clock.h"

namespace console {

// The time of day as gettime fills it, fields in this order.
struct time {
    unsigned char ti_min;
    unsigned char ti_hour;
    unsigned char ti_hund;
    unsigned char ti_sec;
};

void gettime(struct time*);

// Non-zero while a key is waiting; the key stays waiting.
int kbhit();

// Takes one key, waiting for it, without echo. Without a display, a
// terminal on standard input is read without waiting for Enter, and the end
// of input counts as a key (EOF).
int getch();

// Returns after about that many milliseconds.
void delay(unsigned milliseconds);

// The calendar time in seconds, as time() gives it, from the chosen clock;
// stored through `t` as well when it is not null.
std::time_t time(std::time_t* t);

// Milliseconds on a monotonic clock since an arbitrary start; for pacing.
long long millis();

// For tests and tools: where time comes from. Null restores the real clock.
void use_clock(Clock*);
Clock& current_clock();

}
