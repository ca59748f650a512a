#include "graphics/display.h"

namespace graphics {

// Placeholder until the window and terminal displays exist.
DisplayChoice open_display(int, int)
{
    return { nullptr, {} };
}

}
