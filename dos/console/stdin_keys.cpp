#include "stdin_keys.h"

#include "../graphics/displays/terminal_session.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace console {

namespace {

    // For the time of one call, a terminal on standard input delivers each key
    // at once, unechoed, under the same rules as a terminal display: signals
    // still work and put the terminal back before they act, Ctrl+Z included.
    auto key_by_key() { return graphics::displays::TerminalSession::begin_keys(STDIN_FILENO); }

}

bool stdin_key_waiting()
{
    auto const keys = key_by_key();
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    int ready;
    do
        ready = poll(&input, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready != 0; // a closed or broken input is a key too, or we would wait forever
}

int stdin_take_key()
{
    auto const keys = key_by_key();
    for (;;) {
        // Ctrl+Z and the rest are acted on while waiting.
        if (keys.value) {
            pollfd waits[2] = { { STDIN_FILENO, POLLIN, 0 }, { keys.value->redraw_fd(), POLLIN, 0 } };
            if (poll(waits, 2, -1) < 0 && errno != EINTR)
                return EOF;
            if (waits[1].revents || waits[0].revents == 0) {
                keys.value->take_redraw();
                continue;
            }
        }
        unsigned char byte = 0;
        ssize_t const got = read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR)
            continue;
        return EOF;
    }
}

}
