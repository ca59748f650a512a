#pragma once

#include <string>
#include <vector>

namespace graphics::displays {

enum class DisplayKind { window, terminal };

// The displays to try, in order, for a value of CLOCK_DISPLAY (null when the
// variable is not set). An unknown value gives no displays and a message.
struct DisplayRequest {
    std::vector<DisplayKind> order;
    bool forced = false;
    std::string problem;
};

DisplayRequest parse_display_request(char const* clock_display);

}
