#include "stdin_keys.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console {

namespace {

    // The terminal mode to put back if a signal ends the program while keys are
    // read; a signal handler can only reach it through static storage.
    termios saved_mode {};
    volatile std::sig_atomic_t mode_saved = 0;

    constexpr std::array caught_signals { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

    extern "C" void restore_and_reraise(int signal_number)
    {
        if (mode_saved)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
    }

    // While it lives, a terminal on standard input delivers each key at once,
    // unechoed; signals still work and put the terminal back before they act.
    class KeyMode {
    public:
        KeyMode()
        {
            if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0)
                return;
            mode_saved = 1;
            struct sigaction action { };
            action.sa_handler = restore_and_reraise;
            sigemptyset(&action.sa_mask);
            for (std::size_t i = 0; i < caught_signals.size(); ++i)
                sigaction(caught_signals[i], &action, &m_previous[i]);

            termios keys = saved_mode;
            keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            keys.c_cc[VMIN] = 1;
            keys.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &keys);
            m_active = true;
        }

        ~KeyMode()
        {
            if (!m_active)
                return;
            // TCSANOW, not TCSAFLUSH: a key typed ahead stays for whoever reads next.
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
            mode_saved = 0;
            for (std::size_t i = 0; i < caught_signals.size(); ++i)
                sigaction(caught_signals[i], &m_previous[i], nullptr);
        }

        KeyMode(KeyMode const&) = delete;
        KeyMode& operator=(KeyMode const&) = delete;

    private:
        bool m_active = false;
        std::array<struct sigaction, caught_signals.size()> m_previous {};
    };

}

bool stdin_key_waiting()
{
    KeyMode const mode;
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    int ready;
    do
        ready = poll(&input, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready != 0; // a closed or broken input is a key too, or we would wait forever
}

int stdin_take_key()
{
    KeyMode const mode;
    unsigned char byte = 0;
    ssize_t got;
    do
        got = read(STDIN_FILENO, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 ? byte : EOF;
}

}
