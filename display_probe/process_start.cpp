#include "process_start.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace display_probe {

namespace {

    // The bounds of a usable factor: below, the window is a few pixels; above,
    // larger than any screen.
    constexpr double smallest_scale = 0.1;
    constexpr double largest_scale = 16.0;

    // A value as it may be shown on standard error: bytes outside printable
    // ASCII as \xNN.
    std::string printable(std::string const& value)
    {
        std::string shown;
        for (unsigned char const c : value) {
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                shown += char(c);
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                shown += escaped;
            }
        }
        return shown;
    }

}

void open_missing_standard_streams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int const opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) { // not the lowest free number: cannot happen, but never leak it
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void no_session_bus_autolaunch()
{
    char const* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return;
    // The session bus a service manager starts for the user; D-Bus looks
    // there itself.
    if (char const* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        struct stat bus { };
        if (::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode))
            return;
    }
    // An address no transport answers: connecting fails at once, quietly.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

std::string scale_factor_problem()
{
    char const* value = std::getenv("QT_SCALE_FACTOR");
    if (value == nullptr || *value == '\0')
        return {};
    char* end = nullptr;
    errno = 0;
    double const factor = std::strtod(value, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    bool const number
        = end != value && end != nullptr && *end == '\0' && errno != ERANGE && std::isfinite(factor);
    if (number && factor >= smallest_scale && factor <= largest_scale)
        return {};
    char range[64];
    std::snprintf(range, sizeof range, "a number from %g to %g", smallest_scale, largest_scale);
    return "QT_SCALE_FACTOR=" + printable(value) + " is not a usable scale factor (" + range + ")";
}

}
