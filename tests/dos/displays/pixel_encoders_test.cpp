#include "kitty_image.h"
#include "pixel_decoders.h"
#include "png_writer.h"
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

namespace {

// How many 8-connected pieces the ink of a picture falls into.
int ink_pieces(Surface const& s)
{
    std::vector<char> seen(s.pixels().size(), 0);
    int pieces = 0;
    for (int y0 = 0; y0 < s.height(); ++y0)
        for (int x0 = 0; x0 < s.width(); ++x0) {
            auto const at = [&](int x, int y) { return static_cast<std::size_t>(y) * s.width() + x; };
            if (s.at(x0, y0) == 0 || seen[at(x0, y0)])
                continue;
            ++pieces;
            std::vector<std::pair<int, int>> todo { { x0, y0 } };
            seen[at(x0, y0)] = 1;
            while (!todo.empty()) {
                auto const [x, y] = todo.back();
                todo.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (s.contains(x + dx, y + dy) && s.at(x + dx, y + dy) != 0
                            && !seen[at(x + dx, y + dy)]) {
                            seen[at(x + dx, y + dy)] = 1;
                            todo.push_back({ x + dx, y + dy });
                        }
            }
        }
    return pieces;
}

}

// Smaller or larger, one-pixel lines stay whole, and the border stays on
// the outermost pixels.
TEST(Downscaler, KeepsOnePixelLinesWholeAtAnySize)
{
    for (Size const target : { Size { 640, 480 }, Size { 580, 460 }, Size { 400, 240 }, Size { 100, 80 },
             Size { 37, 19 }, Size { 1330, 980 } }) {
        SCOPED_TRACE(testing::Message() << target.width << "x" << target.height);
        Downscaler const scaler({ 640, 480 }, target);
        for (int hand = 0; hand < 24; ++hand) {
            // One line alone, at every slope.
            Surface line(640, 480);
            double const a = hand * M_PI / 12 + 0.1;
            for (int r = 0; r < 200; ++r)
                line.set(
                    319 + int(std::lround(r * std::sin(a))), 239 - int(std::lround(r * std::cos(a))), 14);
            ASSERT_EQ(ink_pieces(line), 1);
            Surface const small = scaled(scaler, line);
            EXPECT_EQ(ink_pieces(small), 1) << "hand " << hand;
        }
        Surface const face = scaled(scaler, picture_with_lines(0));
        for (int x = 0; x < target.width; ++x) {
            ASSERT_NE(face.at(x, 0), 0) << x;
            ASSERT_NE(face.at(x, target.height - 1), 0) << x;
        }
        for (int y = 0; y < target.height; ++y) {
            ASSERT_NE(face.at(0, y), 0) << y;
            ASSERT_NE(face.at(target.width - 1, y), 0) << y;
        }
    }
    // The same size is the picture itself.
    Surface const face = picture_with_lines(2);
    EXPECT_EQ(scaled(Downscaler({ 640, 480 }, { 640, 480 }), face).pixels(), face.pixels());
}

// Any rectangle of the result, made at once, holds the pixels made one by
// one: over lines, over blocks of one colour, and over noise, where most
// pixels are voted on.
TEST(Downscaler, ARectangleEqualsItsPixelsOneByOne)
{
    Surface noisy = picture_with_lines(4);
    unsigned seed = 12345;
    for (int y = 300; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Sparse ink in one band, dense in the next.
            int const odds = y < 390 ? 8 : 2;
            if ((seed >> 16) % odds == 0)
                noisy.set(x, y, static_cast<std::uint8_t>((seed >> 8) % 16));
        }
    for (int y = 40; y < 90; ++y)
        for (int x = 50; x < 200; ++x)
            noisy.set(x, y, 6);
    for (Size const target : { Size { 640, 480 }, Size { 610, 460 }, Size { 580, 460 }, Size { 400, 240 },
             Size { 37, 19 }, Size { 700, 500 }, Size { 1330, 980 } }) {
        Downscaler const scaler({ 640, 480 }, target);
        Surface const one_by_one = scaled(scaler, noisy);
        for (PixelRect const rect : { PixelRect { 0, 0, target.width, target.height },
                 PixelRect {
                     target.width / 3, target.height / 2, target.width / 2 + 1, target.height / 3 + 1 },
                 PixelRect { target.width - 1, 0, 1, target.height } }) {
            SCOPED_TRACE(testing::Message() << target.width << "x" << target.height << ", from " << rect.left
                                            << "," << rect.top << " " << rect.width << "x" << rect.height);
            std::vector<std::uint8_t> out;
            scaler.scale(noisy, rect, out);
            ASSERT_EQ(out.size(), static_cast<std::size_t>(rect.width) * rect.height);
            for (int y = 0; y < rect.height; ++y)
                for (int x = 0; x < rect.width; ++x)
                    ASSERT_EQ(out[static_cast<std::size_t>(y) * rect.width + x],
                        one_by_one.at(rect.left + x, rect.top + y))
                        << "at " << x << "," << y;
        }
    }
}

TEST(Downscaler, TheDamageReachedHoldsEveryPixelThatChanged)
{
    for (Size const target : { Size { 580, 460 }, Size { 200, 80 }, Size { 1330, 980 } }) {
        Downscaler const scaler({ 640, 480 }, target);
        Surface surface = picture_with_lines(3);
        Surface const before = scaled(scaler, surface);
        surface.clear_damage();
        surface.set(5, 7, 14);
        surface.set(320, 240, 0);
        for (int x = 200; x < 260; ++x)
            surface.set(x, 400, 10);
        Surface const after = scaled(scaler, surface);
        Damage const reached = scaler.reached(surface.damage());
        for (int y = 0; y < target.height; ++y)
            for (int x = 0; x < target.width; ++x) {
                if (before.at(x, y) == after.at(x, y))
                    continue;
                bool inside = false;
                for (Span const span : reached.spans(y))
                    inside = inside || (x >= span.left && x < span.right);
                ASSERT_TRUE(inside) << target.width << "x" << target.height << " at " << x << "," << y;
            }
    }
}

TEST(PalettePng, PacksAsFewBitsAsThePaletteNeedsAndReadsBackTheSame)
{
    struct Case {
        int colours, depth;
    };
    for (Case const c :
        { Case { 2, 1 }, Case { 3, 2 }, Case { 4, 2 }, Case { 5, 4 }, Case { 16, 4 }, Case { 17, 8 } }) {
        // Odd widths: the last byte of a row is part full.
        Size const size { 13, 5 };
        PalettePng png(size, c.colours);
        EXPECT_EQ(png.depth(), c.depth) << c.colours;
        // Entry 0 is transparent; entry i > 0 is palette colour i - 1.
        std::vector<Rgb> palette { Rgb {} };
        for (int i = 1; i < c.colours; ++i)
            palette.push_back(default_palette[std::size_t(i - 1)]);
        Surface expected(size.width, size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                expected.set(x, y, 15);
                int const entry = (x * 7 + y * 3) % c.colours;
                if (entry == 0)
                    continue;
                png.set(x, y, std::uint8_t(entry));
                expected.set(x, y, std::uint8_t(entry - 1));
            }
        KittyCommand edit { "a=f,r=1,f=100,x=0,y=0", png.file(palette, 1, { 1, Z_RLE }) };
        Surface shown(size.width, size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                shown.set(x, y, 15);
        ASSERT_TRUE(apply_kitty(edit, shown)) << c.colours;
        EXPECT_EQ(shown, expected) << c.colours;
        // Not blended (X=1, or a new image), the transparent pixels are holes.
        edit.keys += ",X=1";
        EXPECT_FALSE(apply_kitty(edit, shown));
    }
    EXPECT_EQ(PalettePng({ 0, 4 }, 2).file(std::vector<Rgb>(2), 1, { 1, Z_RLE }), "");
}

TEST(KittyImage, TheWholeImageIsOnePlacedCompressedImageAtTheBoxSize)
{
    Surface const surface = picture_with_lines(1);
    KittyImage kitty(true);
    kitty.set_geometry({ 8, 0, 64, 23 }, { 10, 20 });
    std::string const out = kitty.whole(surface);
    auto const commands = read_kitty(out);
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->size(), 1u);
    KittyCommand const& image = commands->front();
    EXPECT_EQ(kitty_key(image, "i"), long(KittyImage::id));
    EXPECT_EQ(kitty_key(image, "s"), 640);
    EXPECT_EQ(kitty_key(image, "v"), 460);
    EXPECT_EQ(kitty_key(image, "c"), 64);
    EXPECT_EQ(kitty_key(image, "r"), 23);
    EXPECT_EQ(kitty_key(image, "C"), 1); // the cursor stays: nothing scrolls
    EXPECT_NE(image.keys.find("a=T"), std::string::npos);
    Surface shown(640, 460);
    ASSERT_TRUE(apply_kitty(image, shown));
    EXPECT_EQ(shown, scaled(kitty.scaler(surface), surface));
    // Compressed: far below the 880 KB of raw pixels; chunks of at most 4096.
    EXPECT_LT(out.size(), 30000u);
    for (std::size_t at = 0; (at = out.find("\x1b_G", at)) != std::string::npos; ++at)
        EXPECT_LE(out.find("\x1b\\", at) - at, 4096u + 200u);
}

TEST(KittyImage, EditsTurnTheImageSentIntoTheNewPicture)
{
    for (CellBox const box : { CellBox { 8, 0, 64, 23 }, CellBox { 0, 0, 20, 11 }, CellBox { 2, 0, 7, 4 } }) {
        KittyImage kitty(true);
        kitty.set_geometry(box, { 10, 20 });
        Surface surface = picture_with_lines(0);
        Surface shown(box.columns * 10, box.rows * 20);
        auto const first = read_kitty(kitty.frame(surface, nullptr));
        ASSERT_TRUE(first && first->size() == 1);
        ASSERT_TRUE(apply_kitty(first->front(), shown));
        // Edit upon edit: each one holds what changed since the one before.
        for (int seed = 1; seed < 7; ++seed) {
            surface.clear_damage();
            Surface const next = picture_with_lines(seed);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    surface.set(x, y, next.at(x, y));
            auto const commands = read_kitty(kitty.frame(surface, &surface.damage()));
            ASSERT_TRUE(commands);
            ASSERT_FALSE(commands->empty());
            for (KittyCommand const& edit : *commands) {
                // An edit of the image held, blended over it; never a delete.
                EXPECT_EQ(edit.keys.find("a=f"), 0u) << edit.keys;
                EXPECT_EQ(kitty_key(edit, "r"), 1);
                EXPECT_EQ(kitty_key(edit, "f"), 100);
                EXPECT_NE(kitty_key(edit, "X"), 1);
                EXPECT_EQ(kitty_key(edit, "i"), long(KittyImage::id));
                ASSERT_TRUE(apply_kitty(edit, shown));
            }
            EXPECT_EQ(shown, scaled(kitty.scaler(surface), surface)) << box.columns << " seed " << seed;
        }
        surface.clear_damage();
        EXPECT_EQ(kitty.frame(surface, &surface.damage()), "");
    }
}

TEST(KittyImage, AnEditSendsOnlyThePixelsThatChanged)
{
    KittyImage kitty(true);
    kitty.set_geometry({ 0, 0, 64, 24 }, { 10, 20 });
    Surface surface = picture_with_lines(0);
    kitty.whole(surface);
    // Drawn again where it stands, in its own colour: nothing to send.
    surface.clear_damage();
    for (int x = 1; x < 639; ++x)
        surface.set(x, 0, 12);
    EXPECT_EQ(kitty.frame(surface, &surface.damage()), "");
    // The circle recoloured and a hand drawn over it: applied over a picture
    // of another colour everywhere, the edit changes just those pixels.
    surface.clear_damage();
    Surface const before = scaled(kitty.scaler(surface), surface);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (surface.at(x, y) == 9)
                surface.set(x, y, 14);
    for (int r = 0; r < 240; ++r)
        surface.set(319 + r, 239, 9);
    Surface const after = scaled(kitty.scaler(surface), surface);
    auto const commands = read_kitty(kitty.frame(surface, &surface.damage()));
    ASSERT_TRUE(commands);
    Surface painted(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            painted.set(x, y, 5);
    for (KittyCommand const& edit : *commands)
        ASSERT_TRUE(apply_kitty(edit, painted));
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool const differs = before.at(x, y) != after.at(x, y);
            changed += differs;
            EXPECT_EQ(painted.at(x, y), differs ? after.at(x, y) : 5) << x << "," << y;
        }
    EXPECT_GT(changed, 500);
    // The circle, most of the change and of one colour, went apart at one
    // bit a pixel; the hand beside it.
    ASSERT_EQ(commands->size(), 2u);
    std::string const& circle = (*commands)[0].data;
    ASSERT_GT(circle.size(), 24u);
    EXPECT_EQ(circle[24], 1) << "bits a pixel";
}

TEST(KittyImage, AfterNewGeometryTheImageIsSentWholeAgain)
{
    KittyImage kitty(true);
    kitty.set_geometry({ 0, 0, 64, 24 }, { 10, 20 });
    Surface surface = picture_with_lines(0);
    kitty.whole(surface);
    // What the terminal holds is not known after the box moved.
    kitty.set_geometry({ 0, 0, 32, 12 }, { 10, 20 });
    surface.clear_damage();
    surface.set(5, 5, 3);
    auto const commands = read_kitty(kitty.frame(surface, &surface.damage()));
    ASSERT_TRUE(commands && commands->size() == 1);
    EXPECT_EQ(commands->front().keys.find("a=T"), 0u);
    Surface shown(320, 240);
    ASSERT_TRUE(apply_kitty(commands->front(), shown));
    EXPECT_EQ(shown, scaled(kitty.scaler(surface), surface));
}

TEST(KittyImage, BandsAreAsWideAsTheirChanges)
{
    // The box at the picture's own size: the bands are in its pixels.
    KittyImage kitty(true);
    kitty.set_geometry({ 0, 0, 64, 24 }, { 10, 20 });
    Surface surface(640, 480);
    surface.clear_damage();
    // Two small changes far apart: two small rectangles, not one large one.
    for (int x = 100; x < 110; ++x)
        surface.set(x, 10, 9);
    for (int x = 102; x < 112; ++x)
        surface.set(x, 11, 9);
    for (int x = 500; x < 505; ++x)
        surface.set(x, 400, 9);
    EXPECT_EQ(kitty.changed(surface, surface.damage()),
        (std::vector<PixelRect> { { 100, 10, 12, 2 }, { 500, 400, 5, 1 } }));
    // A line down the middle: one band of its rows.
    surface.clear_damage();
    for (int y = 100; y < 300; ++y)
        surface.set(319, y, 9);
    EXPECT_EQ(kitty.changed(surface, surface.damage()), (std::vector<PixelRect> { { 319, 100, 1, 200 } }));
    surface.clear_damage();
    EXPECT_TRUE(kitty.changed(surface, surface.damage()).empty());
}

TEST(SixelPicture, AnEditSetsTheChangedPixelsAndLeavesTheRestAlone)
{
    for (CellBox const box : { CellBox { 8, 0, 64, 23 }, CellBox { 0, 0, 32, 15 }, CellBox { 1, 2, 7, 4 } }) {
        SCOPED_TRACE(testing::Message() << box.columns << "x" << box.rows);
        Size const cell { 10, 20 };
        SixelPicture sixel;
        sixel.set_geometry(box, cell);
        Surface surface = picture_with_lines(2);
        Size const size { box.columns * cell.width, box.rows * cell.height };
        Surface shown(size.width, size.height);
        ASSERT_TRUE(apply_sixel_output(sixel.frame(surface, nullptr), shown, box, cell));
        Surface const before = scaled(sixel.scaler(surface), surface);
        EXPECT_EQ(shown, before);

        // Other hands, the circle recoloured.
        surface.clear_damage();
        Surface const next = picture_with_lines(3);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                surface.set(x, y, next.at(x, y) == 9 ? 14 : next.at(x, y));
        std::string const edit = sixel.frame(surface, &surface.damage());
        ASSERT_TRUE(apply_sixel_output(edit, shown, box, cell));
        Surface const after = scaled(sixel.scaler(surface), surface);
        EXPECT_EQ(shown, after);

        // Painted over two pictures of one colour each, the pixels the edit
        // sets come out alike in both: every pixel that changed, and none
        // that the damage does not reach.
        Surface black(size.width, size.height), white(size.width, size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                white.set(x, y, 15);
        ASSERT_TRUE(apply_sixel_output(edit, black, box, cell));
        ASSERT_TRUE(apply_sixel_output(edit, white, box, cell));
        Damage const reached = sixel.scaler(surface).reached(surface.damage());
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                bool const set = black.at(x, y) == white.at(x, y);
                bool reaches = false;
                for (Span const span : reached.spans(y))
                    reaches = reaches || (x >= span.left && x < span.right);
                ASSERT_TRUE(set || before.at(x, y) == after.at(x, y)) << x << "," << y;
                ASSERT_TRUE(reaches || !set) << x << "," << y;
            }
    }
}

// Terminals that do not keep what an image leaves unset (mlterm takes over
// every cell an image reaches, Konsole paints unset pixels black in whole
// bands of six rows) still end up showing the picture, tick after tick,
// at cell heights that are and are not whole bands. The picture's
// background is striped, so no pixel blacked or blanked by mistake passes.
TEST(SixelPicture, EditsShowThePictureWhereUnsetPixelsAreNotKept)
{
    auto const striped = [](int seed) {
        Surface surface = picture_with_lines(seed);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (surface.at(x, y) == 0)
                    surface.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 2) % 2 ? 8 : 0));
        return surface;
    };
    auto const tick = [&](Surface& surface, int seed) {
        surface.clear_damage();
        Surface const next = striped(seed);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                surface.set(x, y, next.at(x, y));
    };
    for (SixelLayering const layering : { SixelLayering::replaces_cells, SixelLayering::paints_bands })
        for (Size const cell : { Size { 10, 19 }, Size { 8, 17 }, Size { 9, 18 } }) {
            SCOPED_TRACE(testing::Message() << int(layering) << ": " << cell.width << "x" << cell.height);
            CellBox const box { 3, 1, 58, 23 };
            Size const size { box.columns * cell.width, box.rows * cell.height };
            Surface shown(size.width, size.height);
            auto const show = [&](std::string const& output) {
                return apply_sixel_output(output, shown, box, cell, layering);
            };
            SixelPicture sixel(layering);
            sixel.set_geometry(box, cell);
            Surface surface = striped(2);
            ASSERT_TRUE(show(sixel.frame(surface, nullptr)));
            EXPECT_EQ(shown, scaled(sixel.scaler(surface), surface));
            for (int seed = 3; seed < 9; ++seed) {
                tick(surface, seed);
                ASSERT_TRUE(show(sixel.frame(surface, &surface.damage())));
                ASSERT_EQ(shown, scaled(sixel.scaler(surface), surface)) << "tick " << seed;
            }
            // The edits made for a terminal that keeps unset pixels lose
            // part of the picture there.
            SixelPicture keeping;
            keeping.set_geometry(box, cell);
            (void)keeping.frame(surface, nullptr);
            tick(surface, 9);
            ASSERT_TRUE(show(keeping.frame(surface, &surface.damage())));
            EXPECT_NE(shown, scaled(sixel.scaler(surface), surface));
        }
}

TEST(SixelPicture, EachImageStartsAtACellAndEndsAtItsLastChange)
{
    SixelPicture sixel;
    sixel.set_geometry({ 8, 0, 64, 24 }, { 10, 20 }); // the picture's own size
    Surface surface(640, 480);
    surface.clear_damage();
    // Changes close together share an image, one far from them has its own.
    surface.set(5, 1, 3); // cell 0, 0
    surface.set(15, 19, 3); // cell 1, 0
    surface.set(603, 470, 3); // cell 60, 23
    EXPECT_EQ(sixel.images(surface, surface.damage()),
        (std::vector<PixelRect> { { 0, 0, 16, 20 }, { 600, 460, 4, 11 } }));
    std::string const out = sixel.frame(surface, &surface.damage());
    EXPECT_TRUE(out.starts_with("\x1b[1;9H\x1bP0;1;0q\"1;1;16;20")) << out.substr(0, 24);
    EXPECT_NE(out.find("\x1b[24;69H\x1bP0;1;0q\"1;1;4;11"), std::string::npos);
    surface.clear_damage();
    EXPECT_EQ(sixel.frame(surface, &surface.damage()), "");
}
