#pragma once

#include "graphics/surface.h"

#include <optional>
#include <vector>

namespace graphics::displays {

struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(PixelRect const&) const = default;
};

// The smallest rectangle holding every pixel in which `after` differs from
// the pixels shown `before` (row by row, as Surface keeps them). All of it
// when `before` is of another size; nothing when they are the same.
std::optional<PixelRect> changed_area(std::vector<std::uint8_t> const& before, Surface const& after);

}
