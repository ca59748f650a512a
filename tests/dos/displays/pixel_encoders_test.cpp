#include "kitty_image.h"
#include "pixel_decoders.h"
#include "sixel_picture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace graphics;
using namespace graphics::displays;

namespace {

// A face-like picture: a frame, a circle of dots, a few coloured lines.
Surface picture_with_lines(int seed)
{
    Surface surface(640, 480);
    for (int x = 0; x < 640; ++x) {
        surface.set(x, 0, 12);
        surface.set(x, 479, 12);
    }
    for (int y = 0; y < 480; ++y) {
        surface.set(0, y, 12);
        surface.set(639, y, 12);
    }
    for (int step = 0; step < 720; ++step) {
        double const a = step * M_PI / 360;
        surface.set(319 + int(std::lround(230 * std::sin(a))), 239 - int(std::lround(230 * std::cos(a))), 9);
    }
    for (int hand = 0; hand < 3; ++hand) {
        double const a = seed * 0.37 + hand * 2.1;
        for (int r = 0; r < 200; ++r)
            surface.set(319 + int(r * std::sin(a)), 239 - int(r * std::cos(a)),
                static_cast<std::uint8_t>(1 + (seed + hand) % 15));
    }
    return surface;
}

}

TEST(Base64, EncodesWithPadding)
{
    struct Case {
        std::string_view in, out;
    };
    for (auto const& [in, out] :
        { Case { "", "" }, Case { "f", "Zg==" }, Case { "fo", "Zm8=" }, Case { "foo", "Zm9v" },
            Case { "foob", "Zm9vYg==" }, Case { std::string_view("\xff\xfe\x00", 3), "//4A" } })
        EXPECT_EQ(base64(std::string(in.data(), in.size())), out) << in;
}

TEST(KittyImage, TheWholeImageIsOnePlacedCompressedImage)
{
    Surface const surface = picture_with_lines(1);
    std::string const out = KittyImage::whole(surface, { 64, 23 });
    auto const commands = read_kitty(out);
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->size(), 1u);
    KittyCommand const& image = commands->front();
    EXPECT_EQ(kitty_key(image, "i"), long(KittyImage::id));
    EXPECT_EQ(kitty_key(image, "c"), 64);
    EXPECT_EQ(kitty_key(image, "r"), 23);
    EXPECT_EQ(kitty_key(image, "C"), 1); // the cursor stays: nothing scrolls
    EXPECT_NE(image.keys.find("a=T"), std::string::npos);
    Surface shown(640, 480);
    ASSERT_TRUE(apply_kitty(image, shown));
    EXPECT_EQ(shown, surface);
    // Compressed: far below the 900 KB of raw pixels; chunks of at most 4096.
    EXPECT_LT(out.size(), 20000u);
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos; ++at)
        EXPECT_LE(out.find("\x1b\\", at) - at, 4096u + 200u);
}

TEST(KittyImage, EditsTurnTheImageSentIntoTheNewPicture)
{
    for (int seed = 0; seed < 6; ++seed) {
        Surface const before = picture_with_lines(seed);
        Surface const after = picture_with_lines(seed + 1);
        auto const commands = read_kitty(KittyImage::changes(after, damage_between(before, after)));
        ASSERT_TRUE(commands);
        ASSERT_FALSE(commands->empty());
        Surface shown = before;
        for (KittyCommand const& edit : *commands) {
            // An edit of the image held, replacing its pixels; never a delete.
            EXPECT_EQ(edit.keys.find("a=f"), 0u) << edit.keys;
            EXPECT_EQ(kitty_key(edit, "r"), 1);
            EXPECT_EQ(kitty_key(edit, "X"), 1);
            EXPECT_EQ(kitty_key(edit, "i"), long(KittyImage::id));
            ASSERT_TRUE(apply_kitty(edit, shown));
        }
        EXPECT_EQ(shown, after) << "seed " << seed;
    }
    Surface const same = picture_with_lines(3);
    EXPECT_EQ(KittyImage::changes(same, damage_between(same, same)), "");
}

Damage damage_of(std::vector<RowChange> const& rows)
{
    Damage damage(static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        damage.add(static_cast<int>(y), rows[y].left, rows[y].right);
    return damage;
}

TEST(KittyImage, BandsAreAsWideAsTheirChanges)
{
    std::vector<RowChange> rows(480);
    // Two small changes far apart: two small rectangles, not one large one.
    rows[10] = { 100, 110 };
    rows[11] = { 102, 112 };
    rows[400] = { 500, 505 };
    EXPECT_EQ(KittyImage::bands(damage_of(rows)),
        (std::vector<PixelRect> { { 100, 10, 12, 2 }, { 500, 400, 5, 1 } }));
    // A line down the middle: one band of its rows.
    std::vector<RowChange> line(480);
    for (int y = 100; y < 300; ++y)
        line[static_cast<std::size_t>(y)] = { 319, 320 };
    EXPECT_EQ(KittyImage::bands(damage_of(line)), (std::vector<PixelRect> { { 319, 100, 1, 200 } }));
    EXPECT_TRUE(KittyImage::bands(damage_of(std::vector<RowChange>(480))).empty());
}

TEST(SixelPicture, AtOnePixelAPixelTheBandsShowThePictureExactly)
{
    // 64 × 24 cells of 10 × 20 pixels: the picture's own size.
    SixelPicture sixel;
    sixel.set_geometry({ 640, 480 }, { 64, 24 }, { 10, 20 });
    Surface const surface = picture_with_lines(2);
    Surface shown(640, 480);
    ASSERT_TRUE(apply_sixel(sixel.band(surface, 0, 24), shown, 0, 0));
    EXPECT_EQ(shown, surface);

    // Only the rows of cells that changed, each run painted at its rows,
    // and nothing painted outside them.
    Surface const after = picture_with_lines(3);
    auto const runs = sixel.changed(damage_between(surface, after));
    ASSERT_FALSE(runs.empty());
    for (auto const& [first, count] : runs) {
        Surface band = shown;
        ASSERT_TRUE(apply_sixel(sixel.band(after, first, count), band, 0, first * 20));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool const inside = y >= first * 20 && y < (first + count) * 20;
                ASSERT_EQ(band.at(x, y), inside ? after.at(x, y) : shown.at(x, y)) << x << "," << y;
            }
        shown = band;
    }
    EXPECT_EQ(shown, after);
}

TEST(SixelPicture, ChangedRunsCoverTheCellRowsChangesReach)
{
    SixelPicture sixel;
    sixel.set_geometry({ 640, 480 }, { 32, 15 }, { 9, 17 }); // 288 × 255 pixels, rows of 32 source pixels
    Surface const before(640, 480);
    Surface after = before;
    after.set(5, 0, 3); // row 0
    after.set(5, 31, 3); // still row 0
    after.set(5, 100, 3); // row 3
    after.set(5, 127, 3); // row 3 (and 4: the scaled rows reach across)
    using Rows = SixelPicture::Rows;
    auto const runs = sixel.changed(damage_between(before, after));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), (Rows { 0, 1 }));
    EXPECT_EQ(runs.back().first, 3);
    EXPECT_TRUE(sixel.changed(damage_between(before, before)).empty());
}

TEST(SixelPicture, AReducedThinLineStaysWhole)
{
    // Half size: each scaled pixel covers four of the picture's.
    SixelPicture sixel;
    sixel.set_geometry({ 640, 480 }, { 32, 12 }, { 10, 20 });
    Surface surface(640, 480);
    for (int i = 0; i < 400; ++i)
        surface.set(100 + i, 40 + i, 14); // a diagonal line
    Surface shown(320, 240);
    ASSERT_TRUE(apply_sixel(sixel.band(surface, 0, 12), shown, 0, 0));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(shown.at(50 + i, 20 + i), 14) << i;
}
