#include "display_request.h"
#include "terminal_display.h"
#include "window_display.h"

#include "graphics/display.h"

#include <display_probe.h>
#include <process_start.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace graphics {

using namespace displays;

namespace {

    // A display that is simply not there (no graphical display, output not a
    // terminal) is only worth a message when it was asked for by name.
    DisplayChoice try_window(int width, int height, bool forced, std::string const& name)
    {
        // The probe's connection stays open until the window display's Qt
        // has its own.
        display_probe::Platform const platform = display_probe::find_platform(forced);
        if (!platform.reachable)
            return { nullptr, forced || platform.misconfigured ? platform.problem : std::string() };
        auto opened = WindowDisplay::open(width, height, platform.platform, name);
        return { std::move(opened.value), opened.problem };
    }

    DisplayChoice try_terminal(int width, int height, bool forced, std::optional<PictureMode> picture)
    {
        if (!::isatty(STDOUT_FILENO))
            return { nullptr, forced ? "standard output is not a terminal" : std::string() };
        auto opened = TerminalDisplay::open(width, height, STDIN_FILENO, STDOUT_FILENO, picture);
        return { std::move(opened.value), opened.problem };
    }

    // A reader of standard output that has gone (`clock | head -c 0`) does
    // not kill the program when it writes its last lines: the write fails
    // instead. A program that chose otherwise keeps its choice.
    void survive_a_gone_reader()
    {
        struct sigaction current { };
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && !(current.sa_flags & SA_SIGINFO))
            ::signal(SIGPIPE, SIG_IGN);
    }

}

DisplayChoice open_display(DisplaySettings const& settings, int width, int height)
{
    // Before any display opens a descriptor (the terminal's resize pipe, the
    // window system's socket) that could take a closed stream's number, and
    // a closed input would be read as that instead of as the end of input.
    display_probe::open_missing_standard_streams();
    display_probe::no_session_bus_autolaunch();
    survive_a_gone_reader();
    std::string const& variable = settings.choice_variable;
    DisplayRequest const request
        = parse_display_request(variable, variable.empty() ? nullptr : std::getenv(variable.c_str()));
    std::string problems = request.problem;
    for (DisplayKind const kind : request.order) {
        DisplayChoice attempt = kind == DisplayKind::window
            ? try_window(width, height, request.forced, settings.name)
            : try_terminal(width, height, request.forced, request.picture);
        // A display that was wanted but refused (a window system that is
        // there, set up wrongly) is still worth saying why, beside the one
        // that opened.
        if (attempt.value)
            return { std::move(attempt.value), problems };
        if (!attempt.problem.empty()) {
            std::string const name = kind == DisplayKind::window ? "window" : "terminal";
            problems += (problems.empty() ? "" : "; ") + name + " display: " + attempt.problem;
        }
    }
    return { nullptr, problems };
}

}
