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
    unsigned char byte = 0;
    ssize_t got;
    do
        got = read(STDIN_FILENO, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 ? byte : EOF;
}

}
