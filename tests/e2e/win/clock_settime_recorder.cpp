// Preloaded into systemd-timedated by the timedated test: every attempt to set
// the system clock is written to the file named by CLOCK_SETTIME_RECORD
// ("<clock id> <seconds> <nanoseconds>" per line) and reported as done; the
// clock itself is never touched. The test runs timedated without
// CAP_SYS_TIME as well, so that a call this library misses fails instead.

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void record(long clock, long long seconds, long nanoseconds)
{
    const char* path = std::getenv("CLOCK_SETTIME_RECORD");
    if (!path || !*path)
        return;
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%ld %lld %ld\n", clock, seconds, nanoseconds);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write of a whole line: O_APPEND keeps lines whole. A short write
    // shows in the test as a line it cannot read.
    [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<std::size_t>(length));
    close(fd);
}

}

extern "C" {

// glibc declares the time non-null.
int clock_settime(clockid_t clock, const timespec* time) noexcept
{
    record(static_cast<long>(clock), static_cast<long long>(time->tv_sec), time->tv_nsec);
    return 0;
}

int settimeofday(const timeval* time, const struct timezone*) noexcept
{
    if (time)
        record(
            static_cast<long>(CLOCK_REALTIME), static_cast<long long>(time->tv_sec), time->tv_usec * 1000L);
    return 0;
}
}
