#pragma once

// Before the window program asks Qt for a platform: which one it can reach.
// Qt ends the process with an abort when its platform plugin finds no
// display; the program would rather say so and end with status 1.

#include <string>

namespace displaycheck {

struct Choice {
    bool usable = false;
    // The platform to ask Qt for when none was named: "xcb" or "wayland";
    // empty to leave Qt's choice alone.
    std::string platform;
    // Why there is no display, when not usable.
    std::string problem;
};

// Looks at QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR and
// tries to connect to the display they name. A platform named in
// QT_QPA_PLATFORM other than xcb or wayland (offscreen, vnc, ...) is taken
// as it is.
Choice choose();

}
