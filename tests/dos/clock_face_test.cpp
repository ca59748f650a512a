// The face that start-up draws: border, numerals, banners, on VGA and EGA.

#include "clock_run.h"
#include "graphics/draw.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace clocktest;

namespace {

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int pixels = 0;
    void add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        ++pixels;
    }
    double centre_x() const { return (left + right) / 2.0; }
    double centre_y() const { return (top + bottom) / 2.0; }
};

// The white ink within `reach` pixels of a point.
Box white_around(Surface const& s, int x, int y, int reach)
{
    Box box;
    for (int py = y - reach; py <= y + reach; ++py)
        for (int px = x - reach; px <= x + reach; ++px)
            if (s.contains(px, py) && s.at(px, py) == 15)
                box.add(px, py);
    return box;
}

Surface const& face(graphics::Adapter adapter)
{
    static ClockRun vga({ 0, 0, 0, 0 });
    static ClockRun ega({ 0, 0, 0, 0 });
    auto& run = adapter == graphics::Adapter::vga ? vga : ega;
    if (!run.screen.frame)
        run.run(0, adapter);
    return run.frame();
}

class FaceOn : public testing::TestWithParam<graphics::Adapter> { };

TEST_P(FaceOn, BorderIsLightRedOnExactlyTheOutermostRowsAndColumns)
{
    auto const& s = face(GetParam());
    int const w = s.width(), h = s.height();
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, GetParam() == graphics::Adapter::vga ? 480 : 350);
    // The dial circle, in a random colour, crosses the border on EGA; the
    // cut-off numerals may reach the edge there too.
    Surface dial(w, h);
    graphics::draw_circle(dial, (w - 1) / 2, (h - 1) / 2, 230, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (dial.at(x, y) || s.at(x, y) == 15)
                continue;
            bool const edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            ASSERT_EQ(s.at(x, y) == 12, edge) << x << "," << y;
        }
    }
}

TEST_P(FaceOn, BannersAreLeftAlignedAtTheirLines)
{
    auto const& s = face(GetParam());
    int const maxy = s.height() - 1;
    int const left = 639 - 220;
    for (int line : { maxy - 23, maxy - 10 }) {
        Box box;
        for (int y = line - 6; y <= line + 6; ++y)
            for (int x = left - 10; x < 639; ++x)
                if (s.at(x, y) == 15)
                    box.add(x, y);
        ASSERT_GT(box.pixels, 0) << line;
        // 8 × 8 cells centred on the line: rows line − 4 .. line + 3.
        EXPECT_GE(box.top, line - 4);
        EXPECT_LE(box.bottom, line + 3);
        EXPECT_GE(box.left, left);
        EXPECT_LT(box.left, left + 3);
    }
    // "Clock - By Orvek Talmin" is 23 cells long, "Quellmere College" 17.
    EXPECT_GT(white_around(s, left + 23 * 8 - 4, maxy - 23, 3).pixels, 0);
    EXPECT_EQ(white_around(s, left + 17 * 8 + 4, maxy - 10, 3).pixels, 0);
}

INSTANTIATE_TEST_SUITE_P(Clock, FaceOn, testing::Values(graphics::Adapter::vga, graphics::Adapter::ega));

// The numerals sit centred on the ring of radius 210 about (319, 239), about
// 14 pixels tall.
TEST(Face, NumeralsAreCentredOnTheirAnchors)
{
    auto const& s = face(graphics::Adapter::vga);
    struct Anchor {
        int numeral, x, y;
    };
    for (auto [numeral, x, y] :
        { Anchor { 12, 319, 29 }, { 3, 529, 239 }, { 6, 319, 449 }, { 9, 109, 239 } }) {
        auto const box = white_around(s, x, y, 14);
        EXPECT_NEAR(box.centre_x(), x, 1.5) << numeral;
        EXPECT_NEAR(box.centre_y(), y, 1.5) << numeral;
        EXPECT_NEAR(box.bottom - box.top + 1, 15, 1) << numeral;
    }
    for (int n = 1; n <= 12; ++n) {
        double const a = n * M_PI / 6;
        EXPECT_GT(white_around(s, int(319 + 210 * std::sin(a)), int(239 - 210 * std::cos(a)), 8).pixels, 20)
            << n;
    }
}

// On EGA's 640 × 350 the centre is (319, 174): 12 lies wholly above the top
// edge and 6 below the bottom, 11 and 1 are cut off at the top and 5 and 7
// at the bottom; the rest look as on VGA.
TEST(Face, EgaClipsTheNumeralsBeyondItsEdges)
{
    auto const& vga = face(graphics::Adapter::vga);
    auto const& ega = face(graphics::Adapter::ega);
    for (int n = 1; n <= 12; ++n) {
        double const a = n * M_PI / 6;
        int const x = int(319 + 210 * std::sin(a));
        int const on_vga = white_around(vga, x, int(239 - 210 * std::cos(a)), 14).pixels;
        int const on_ega = white_around(ega, x, int(174 - 210 * std::cos(a)), 14).pixels;
        if (n == 12 || n == 6) {
            EXPECT_EQ(on_ega, 0) << n;
        } else if (n == 11 || n == 1 || n == 5 || n == 7) {
            EXPECT_GT(on_ega, 0) << n;
            EXPECT_LT(on_ega, on_vga) << n;
        } else {
            EXPECT_EQ(on_ega, on_vga) << n;
        }
    }
}

}
