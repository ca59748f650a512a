#pragma once

// What a program does to its process before Qt starts, so that what it was
// started with cannot break Qt: closed standard streams, no session bus, a
// scale factor no window can be shown at.

#include <string>

namespace display_probe {

// A standard stream the program was started without (a launcher's
// `prog >&- 2>&-`) is opened on /dev/null. Otherwise the next descriptor
// opened (the window system's socket) takes its number, and what is then
// written to that stream — Qt's first warning — goes into the socket.
void open_missing_standard_streams();

// Without a session bus in the environment or in XDG_RUNTIME_DIR, Qt's
// D-Bus library would start one itself (`dbus-launch --autolaunch`), which
// stays behind, a bus and its launcher per X display, after the program
// ends. Nothing a clock does needs one: where none is there, none is used.
void no_session_bus_autolaunch();

// Why QT_SCALE_FACTOR cannot be used (not a number, not above zero, or so
// large or small that no window shows), naming the variable; empty when it
// is unset or usable.
std::string scale_factor_problem();

}
