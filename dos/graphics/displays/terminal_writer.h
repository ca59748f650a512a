#pragma once

#include <string_view>

namespace graphics::displays {

// Writes whole strings to a file descriptor, riding out interrupted and
// partial writes. After the first real failure (a terminal that went away)
// it stops trying and says so.
class TerminalWriter {
public:
    explicit TerminalWriter(int fd)
        : m_fd(fd)
    {
    }

    bool write(std::string_view text);
    bool failed() const { return m_failed; }

private:
    int m_fd;
    bool m_failed = false;
};

// The same without any state, safe inside a signal handler.
bool write_fully(int fd, char const* data, std::size_t length);

}
