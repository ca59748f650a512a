#pragma once

#include <string>
#include <vector>

namespace graphics::displays {

enum class DisplayKind { window, terminal };

// The displays to try, in order, for the value of the environment variable
// that chooses one (null when it is not set). An unknown value gives no
// displays and a message naming the variable.
struct DisplayRequest {
    std::vector<DisplayKind> order;
    bool forced = false;
    std::string problem;
};

DisplayRequest parse_display_request(std::string const& variable, char const* value);

}
