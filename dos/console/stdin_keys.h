#pragma once

namespace console {

// Keys from standard input, for when no display is open. A terminal is read
// without echo and without waiting for Enter, and left as it was found
// (also when a signal ends the program meanwhile). The end of input, or an
// input that cannot be read, counts as a key.
bool stdin_key_waiting();
int stdin_take_key(); // the byte, or EOF at the end of input

}
