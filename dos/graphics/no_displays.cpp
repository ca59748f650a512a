#include "display.h"

namespace graphics {

// For programs built without the real displays (tests, tools): nothing is
// ever detected unless a display opener is supplied.
DisplayChoice open_display(DisplaySettings const&, int, int) { return { nullptr, {} }; }

}
