#pragma once

#include <string>
#include <vector>

namespace graphics::displays {

// Which Qt platform plugin could show a window here, found by really
// connecting to the graphical display, so that Qt is started only when it
// can start (it aborts the process when its platform fails).
struct WindowPlatform {
    bool reachable = false;
    std::string platform; // for Qt's -platform; empty: Qt's own choice (QT_QPA_PLATFORM)
    std::string problem; // why not, when not reachable
    // A problem worth telling even when the window was not asked for by
    // name: the environment names a platform that is not installed.
    bool misconfigured = false;
};

// With `forced`, a QT_QPA_PLATFORM naming a plugin that needs no display
// (offscreen, vnc, ...) is trusted; without, only an X or Wayland display counts.
// A QT_QPA_PLATFORM none of whose entries is an installed plugin never is:
// Qt would abort the process on it.
WindowPlatform find_window_platform(bool forced);

// Whether one of `folders` holds a Qt platform plugin for `name` (any case),
// as Qt finds it: by the keys in the plugins' metadata.
bool platform_plugin_installed(std::string const& name, std::vector<std::string> const& folders);

}
