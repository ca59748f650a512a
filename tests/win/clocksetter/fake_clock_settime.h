#pragma once

// A stand-in for clock_settime: it records what it was asked and fails with
// the errno it is told. The machine's clock is never touched.

#include <cerrno>
#include <ctime>
#include <vector>

namespace clocksetter_test {

struct ClockSettimeCall {
    clockid_t clock;
    timespec time;
};

struct FakeClockSettime {
    static inline std::vector<ClockSettimeCall> calls;
    static inline int failWithErrno = 0; // 0: succeed
    static inline bool failWithoutErrno = false;

    static void reset()
    {
        calls.clear();
        failWithErrno = 0;
        failWithoutErrno = false;
    }

    static int call(clockid_t clock, const timespec* time)
    {
        calls.push_back({ clock, *time });
        if (failWithoutErrno)
            return -1;
        if (failWithErrno) {
            errno = failWithErrno;
            return -1;
        }
        return 0;
    }
};

}
