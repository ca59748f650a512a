/*
 * Checks that a length converts between a scale mode's units, twips and pixels in both directions,
 * at 15 twips to the pixel, and that whole pixels are rounded.
 */
#include "forms/units.h"

#include <gtest/gtest.h>

namespace {

using forms::Scale;
using forms::ScaleMode;

struct ScaleCase {
    ScaleMode mode;
    double units;
    double twips;
    double pixels;
};

class ScaleConversion : public testing::TestWithParam<ScaleCase> { };

TEST_P(ScaleConversion, UnitsTwipsAndPixelsAgree)
{
    const auto& c = GetParam();
    const Scale scale { c.mode };
    EXPECT_DOUBLE_EQ(scale.toTwips(c.units), c.twips);
    EXPECT_DOUBLE_EQ(scale.fromTwips(c.twips), c.units);
    // Pixel values such as 37.8 have no exact binary form, so these two allow a small absolute
    // error.
    EXPECT_NEAR(scale.toPixels(c.units), c.pixels, 1e-9);
    EXPECT_NEAR(scale.fromPixels(c.pixels), c.units, 1e-9);
}

// A centimetre counts as 567 whole twips, not 1440 / 2.54 = 566.93, so 3.6 gives 2041.2 twips and
// 136.08 pixels.
INSTANTIATE_TEST_SUITE_P(Modes, ScaleConversion,
    testing::Values(ScaleCase { ScaleMode::Twips, 1440, 1440, 96 },
        ScaleCase { ScaleMode::Centimetres, 1, 567, 37.8 },
        ScaleCase { ScaleMode::Centimetres, 3.6, 2041.2, 136.08 },
        ScaleCase { ScaleMode::Inches, 1, 1440, 96 }, ScaleCase { ScaleMode::Pixels, 339, 5085, 339 },
        ScaleCase { ScaleMode::Points, 72, 1440, 96 }, ScaleCase { ScaleMode::Millimetres, 10, 567, 37.8 }));

TEST(Units, WholePixelsRoundToNearest)
{
    EXPECT_EQ(forms::twipsToWholePixels(5085), 339);
    EXPECT_EQ(forms::twipsToWholePixels(250), 17); // 16.67
    // Half a pixel is 7.5 twips, so 7 and 8 fall either side of it.
    EXPECT_EQ(forms::twipsToWholePixels(7), 0);
    EXPECT_EQ(forms::twipsToWholePixels(8), 1);
}

}
