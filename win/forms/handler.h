#pragma once

#include <exception>
#include <utility>

namespace forms {

// Reports that the program's handler of an event failed: one line on
// standard error (through Qt's message handler), naming the event and the
// error.
void reportHandlerFailure(const char* event, const char* what) noexcept;

// Runs the program's handler of an event. Handlers run inside Qt's event
// dispatch, which an exception must not cross (it would end the program), so
// whatever a handler throws stops here: it is reported and the program goes
// on with its next event.
template <class Handler> void runHandler(const char* event, Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportHandlerFailure(event, error.what());
    } catch (...) {
        reportHandlerFailure(event, "unknown error");
    }
}

}
