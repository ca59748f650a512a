#pragma once

#include "../console/clock.h"
#include "opened.h"
#include "surface.h"

namespace graphics {

// Where the surface is shown and where keys come from: a desktop window,
// the terminal, or memory (tests and tools).
class Display {
public:
    virtual ~Display() = default;

    // Shows the surface as it stands now; `damage` holds everything that
    // changed since the last call (all of it on the first), and a display
    // sends only that. The display may look at the surface again until the
    // next call (to draw it afresh after a resize): it keeps no copy.
    virtual void present(Surface const&, Damage const&) = 0;

    // True while a key is waiting. The key stays waiting.
    virtual bool key_waiting() = 0;

    // Takes the next key, waiting for one if none is there. Closing a
    // window or the end of input counts as a key.
    virtual int take_key() = 0;

    // Lets time pass until the monotonic deadline while staying responsive
    // (window events, terminal resizes). The default simply sleeps.
    virtual void idle_until(console::Clock& clock, console::Clock::Duration deadline)
    {
        auto const now = clock.monotonic();
        if (deadline > now)
            clock.sleep_for(deadline - now);
    }
};

// Presents the surface's damage and clears it.
inline void present(Display& display, Surface& surface)
{
    display.present(surface, surface.damage());
    surface.clear_damage();
}

// The display opened, or why none could be.
using DisplayChoice = Opened<Display>;

// What the program tells about its display: the environment variable whose
// value, window or terminal, chooses one by hand (none: no such choice), and
// the program's name, which titles a window (empty: the process's name).
struct DisplaySettings {
    std::string choice_variable;
    std::string name;
};

// Opens the first display that works, in this order: a desktop window when a
// graphical display is reachable, the terminal when standard output is one.
// Beside the display that opened, the problem says why one wanted before it
// was refused (a window system that is there but set up wrongly).
DisplayChoice open_display(DisplaySettings const&, int width, int height);

}
