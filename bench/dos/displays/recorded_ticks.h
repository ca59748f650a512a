#pragma once

#include "graphics/surface.h"

#include <vector>

// The pictures the DOS clock presents on a fake clock started at 10:11:55
// (so its fifth tick steps the minute and the hour hand), each with the
// damage since the one before; the first two (the empty screen, the face)
// are left out. A minute step presents twice in its second: both count as
// its tick.
struct RecordedTicks {
    graphics::Surface face { 640, 480 };
    std::vector<graphics::Surface> frames;
    std::vector<long> second; // of each frame
};

// Recorded once, on the first call.
RecordedTicks const& recorded();
