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

// Per row of the picture, the columns [left, right) from its first to its
// last changed pixel; left == right where the row did not change. Every row
// whole when `before` is of another size.
using RowChange = Span;
std::vector<RowChange> changed_rows(std::vector<std::uint8_t> const& before, Surface const& after);

// The changed rows gathered into bands, each as wide as its rows' changes,
// top to bottom. A band grows by the next changed row while that adds less
// area than a band of its own would, a band costing `overhead` pixels of
// area beside its own.
std::vector<PixelRect> damage_bands(Damage const&, long overhead);
std::vector<PixelRect> damage_bands(std::vector<RowChange> const& rows, long overhead);

// The damage gathered into rectangles that hold all of it, each growing
// down by the spans below it while that adds less area than a rectangle of
// its own would, a rectangle costing `overhead` pixels of area beside its
// own. Spans far apart in a row (the two sides of a circle) stay in
// rectangles apart, so what lies between them is not sent again.
std::vector<PixelRect> damage_rects(Damage const&, long overhead);

// The damage that turns `before` into `after`: each row's changed pixels
// from the first to the last, texts when they differ; everything when
// `before` is of another size.
Damage damage_between(Surface const& before, Surface const& after);

}
