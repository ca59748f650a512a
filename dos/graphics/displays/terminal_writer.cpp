/*
 * Sends bytes to a file descriptor until none are left or a write fails for good; the class
 * remembers that failure in m_failed, and later calls return false without touching the
 * descriptor.
 */
#include "terminal_writer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace graphics::displays {

bool write_fully(int fd, char const* data, std::size_t length)
{
    while (length > 0) {
        ssize_t const written = ::write(fd, data, length);
        if (written > 0) {
            data += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full non-blocking descriptor gets up to a second to take more; a timeout counts as
            // failure.
            pollfd out { fd, POLLOUT, 0 };
            if (::poll(&out, 1, 1000) > 0 && !(out.revents & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
        }
        return false;
    }
    return true;
}

bool TerminalWriter::write(std::string_view text)
{
    if (m_failed)
        return false;
    if (!write_fully(m_fd, text.data(), text.size()))
        m_failed = true;
    return !m_failed;
}

}
