#pragma once

#include <string>

namespace graphics::displays {

// Which Qt platform plugin could show a window here, found by really
// connecting to the graphical display, so that Qt is started only when it
// can start (it aborts the process when its platform fails).
struct WindowPlatform {
    bool reachable = false;
    std::string platform; // for Qt's -platform; empty: Qt's own choice (QT_QPA_PLATFORM)
    std::string problem;  // why not, when not reachable
};

// With `forced`, a QT_QPA_PLATFORM naming a plugin that needs no display
// (offscreen, vnc, ...) is trusted; without, only an X or Wayland display counts.
WindowPlatform find_window_platform(bool forced);

}
