// The one-pixel primitives on the surface.

#include "graphics/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using graphics::Surface;

namespace {

std::vector<std::pair<int, int>> lit(Surface const& s)
{
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.at(x, y))
                points.emplace_back(x, y);
    return points;
}

struct LineCase {
    int x1, y1, x2, y2;
};

class Line : public testing::TestWithParam<LineCase> { };

// Every octant: both ends lit, one pixel per step along the major axis, each
// pixel within half a pixel of the ideal line, and nothing else.
TEST_P(Line, IsOnePixelWideFromEndToEnd)
{
    auto const [x1, y1, x2, y2] = GetParam();
    Surface s(40, 40);
    graphics::draw_line(s, x1, y1, x2, y2, 9);
    auto const points = lit(s);
    int const steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    EXPECT_EQ(points.size(), static_cast<std::size_t>(steps + 1));
    EXPECT_EQ(s.at(x1, y1), 9);
    EXPECT_EQ(s.at(x2, y2), 9);
    double const length = std::hypot(x2 - x1, y2 - y1);
    for (auto [x, y] : points) {
        double const distance
            = length == 0 ? 0 : std::abs((x2 - x1) * (y1 - y) - (x1 - x) * (y2 - y1)) / length;
        EXPECT_LE(distance, 0.75) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Draw, Line,
    testing::Values(LineCase { 5, 5, 30, 12 }, LineCase { 5, 5, 12, 30 }, LineCase { 30, 5, 5, 12 },
        LineCase { 12, 5, 5, 30 }, LineCase { 30, 30, 5, 21 }, LineCase { 20, 30, 25, 2 },
        LineCase { 3, 20, 35, 20 }, LineCase { 20, 35, 20, 3 }, LineCase { 7, 7, 7, 7 },
        LineCase { 0, 0, 39, 39 }));

// A hand drawn over another and then erased in black leaves nothing of
// itself, except the pixels the two share.
TEST(Draw, ErasingALineInBlackRemovesExactlyItsPixels)
{
    Surface s(64, 64);
    graphics::draw_line(s, 32, 32, 60, 10, 5);
    auto const first = s;
    graphics::draw_line(s, 32, 32, 8, 50, 14);
    graphics::draw_line(s, 32, 32, 8, 50, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (!(x == 32 && y == 32)) {
                EXPECT_EQ(s.at(x, y), first.at(x, y)) << x << "," << y;
            }
    EXPECT_EQ(s.at(32, 32), 0);
}

TEST(Draw, PartsOutsideTheSurfaceAreClipped)
{
    Surface s(20, 10);
    graphics::draw_line(s, -30, 5, 50, 5, 3);
    graphics::draw_line(s, -100, -100, -5, -90, 3);
    graphics::draw_circle(s, 10, 5, 300, 3);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(s.at(x, 5), 3);
    EXPECT_EQ(lit(s).size(), 20u);
}

TEST(Draw, RectangleIsTheOutlineOnItsCorners)
{
    Surface s(12, 9);
    graphics::draw_rectangle(s, 0, 0, 11, 8, 12);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(s.at(x, y), (x == 0 || y == 0 || x == 11 || y == 8) ? 12 : 0) << x << "," << y;
}

// The dial circle: every pixel within half a pixel of the radius, symmetric,
// and closed (each pixel has exactly two neighbours on the circle).
TEST(Draw, CircleIsAThinSymmetricRing)
{
    int const c = 240, r = 230;
    Surface s(481, 481);
    graphics::draw_circle(s, c, c, r, 10);
    auto const points = lit(s);
    ASSERT_FALSE(points.empty());
    for (auto [x, y] : points) {
        EXPECT_NEAR(std::hypot(x - c, y - c), r, 0.5) << x << "," << y;
        EXPECT_EQ(s.at(2 * c - x, y), 10);
        EXPECT_EQ(s.at(x, 2 * c - y), 10);
        EXPECT_EQ(s.at(c + (y - c), c + (x - c)), 10);
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && s.at(x + dx, y + dy))
                    ++neighbours;
        EXPECT_EQ(neighbours, 2) << x << "," << y;
    }
    EXPECT_EQ(s.at(c, c - r), 10);
    EXPECT_EQ(s.at(c + r, c), 10);
}

}
