// Text in the two fonts: sizes, anchors and justification.

#include "graphics/text.h"

#include <gtest/gtest.h>

using namespace graphics;

namespace {

// A bounding box of the lit pixels with inclusive edges. It starts inside out, so the first lit
// pixel sets all four sides; a blank surface leaves left and top at 1 << 20, right and bottom at
// -1 and pixels at 0.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, pixels = 0;
};

Ink ink_of(Surface const& s)
{
    Ink ink;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.at(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.pixels;
            }
    return ink;
}

TEST(Text, StrokedDigitsAreAbout14PixelsTallAtSize1)
{
    TextStyle const stroked { Face::stroked, Direction::horizontal, 1 };
    EXPECT_EQ(text_height(stroked), 14);
    for (char digit = '0'; digit <= '9'; ++digit) {
        Surface s(60, 60);
        char const text[] = { digit, 0 };
        draw_text(s, 30, 30, text, stroked, { Horizontal::centre, Vertical::centre }, 15);
        auto const ink = ink_of(s);
        // Both edges are inclusive, hence the + 1: ink from row 23 to row 36 is 14 rows tall.
        EXPECT_NEAR(ink.bottom - ink.top + 1, 14, 1) << digit;
        // A difference of 5 means at least six columns, which the narrow "1" has to reach too.
        EXPECT_GE(ink.right - ink.left, 5) << digit;
    }
}

// Centred both ways, the ink of "10" is centred on the anchor; the text grows
// with the size.
TEST(Text, CentredTextIsCentredOnTheAnchor)
{
    for (int size : { 1, 2, 3 }) {
        Surface s(200, 200);
        TextStyle const stroked { Face::stroked, Direction::horizontal, size };
        draw_text(s, 100, 90, "10", stroked, { Horizontal::centre, Vertical::centre }, 15);
        auto const ink = ink_of(s);
        // Dividing by 2.0 keeps the half pixel when the ink spans an even number of columns. The
        // tolerance grows with the size: 1.5 pixels at size 1, 4.5 at size 3.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 1.5 * size) << size;
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 90, 1.0 * size) << size;
        EXPECT_NEAR(ink.bottom - ink.top + 1, 14 * size, size) << size;
    }
}

// The bitmap font: left edge at the anchor, vertically centred, one 8 × 8
// cell per character, the console font's glyphs.
TEST(Text, BitmapTextIsLeftAlignedAndVerticallyCentred)
{
    Surface s(100, 40);
    TextStyle const bitmap {};
    EXPECT_EQ(text_width(bitmap, "Hello"), 40);
    EXPECT_EQ(text_height(bitmap), 8);
    draw_text(s, 10, 20, "HH", bitmap, { Horizontal::left, Vertical::centre }, 15);
    auto const& rows = fonts::vga8().rows('H');
    // The top row is 20 - 8 / 2 = 16, and bit 0x80 of a glyph row is its leftmost column. Unlit
    // pixels are compared as well, so stray ink inside a cell fails.
    for (int cell = 0; cell < 2; ++cell)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                EXPECT_EQ(s.at(10 + 8 * cell + column, 16 + row) != 0, (rows[row] & (0x80 >> column)) != 0)
                    << cell << "," << row << "," << column;
    auto const ink = ink_of(s);
    // The loop looks only inside the two cells; these bounds catch ink outside them. The last
    // column is 10 + 2 * 8 - 1 = 25, the last row 16 + 7 = 23.
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 16);
    EXPECT_LE(ink.bottom, 23);
    EXPECT_LE(ink.right, 25);
}

TEST(Text, JustificationMovesTheBox)
{
    TextStyle const bitmap {};
    struct Case {
        Justify justify;
        int left, top;
    };
    // Two characters make a box of 16 × 8. Right and bottom put its corner at 50 - 16 = 34, 20 - 8
    // = 12; centred it is at 50 - 8 = 42, 20 - 4 = 16.
    for (auto [justify, left, top] : { Case { { Horizontal::left, Vertical::top }, 50, 20 },
             Case { { Horizontal::right, Vertical::bottom }, 34, 12 },
             Case { { Horizontal::centre, Vertical::centre }, 42, 16 } }) {
        Surface s(100, 40);
        draw_text(s, 50, 20, "\x7f\x7f", bitmap, justify, 15); // outside the font: blank
        EXPECT_EQ(ink_of(s).pixels, 0);
        Surface t(100, 40);
        draw_text(t, 50, 20, "##", bitmap, justify, 15);
        Surface reference(100, 40);
        draw_text(reference, left, top, "##", bitmap, { Horizontal::left, Vertical::top }, 15);
        EXPECT_EQ(t.pixels(), reference.pixels()) << left << "," << top;
    }
}

TEST(Text, AHorizontalTextIsRecordedWithItsBox)
{
    Surface s(200, 100);
    TextStyle const bitmap {};
    draw_text(s, 100, 50, "12", bitmap, { Horizontal::centre, Vertical::centre }, 15);
    draw_text(s, 10, 80, "ab", bitmap, { Horizontal::left, Vertical::centre }, 14);
    ASSERT_EQ(s.texts().size(), 2u);
    // The mark holds the box's top-left corner, not the anchor: 100 - 16 / 2 = 92 and 50 - 8 / 2 =
    // 46.
    EXPECT_EQ(s.texts()[0], (TextMark { "12", 92, 46, 16, 8, 15, TextMark::Align::centre }));
    EXPECT_EQ(s.texts()[1], (TextMark { "ab", 10, 76, 16, 8, 14, TextMark::Align::left }));

    // Drawn again over the first one (here in black, to erase it): it
    // replaces the text it overlaps, and only that one.
    draw_text(s, 104, 50, "12", bitmap, { Horizontal::centre, Vertical::centre }, 0);
    // The new box starts at 104 - 8 = 96, inside the old one's 92 to 107. The old mark goes and
    // the new one is appended, so "ab" moves up to index 0.
    ASSERT_EQ(s.texts().size(), 2u);
    EXPECT_EQ(s.texts()[0].text, "ab");
    EXPECT_EQ(s.texts()[1].colour, 0);

    // Vertical text is pixels only.
    draw_text(s, 150, 90, "up", { Face::bitmap, Direction::vertical, 1 }, {}, 15);
    EXPECT_EQ(s.texts().size(), 2u);
}

TEST(Text, VerticalTextReadsUpwards)
{
    Surface s(60, 100);
    TextStyle const up { Face::bitmap, Direction::vertical, 1 };
    draw_text(s, 30, 80, "AAAA", up, { Horizontal::left, Vertical::top }, 15);
    auto const ink = ink_of(s);
    // Four cells are 32 pixels long, so ink spanning more than 24 must reach into the fourth.
    EXPECT_GT(ink.bottom - ink.top, 24);
    EXPECT_LE(ink.right - ink.left, 8);
    // The anchor's y is the lower end of the text, which runs up from there.
    EXPECT_LE(ink.bottom, 80);
}

TEST(Text, TextOffTheSurfaceIsClipped)
{
    Surface s(30, 30);
    draw_text(s, 15, -100, "12", { Face::stroked, Direction::horizontal, 1 },
        { Horizontal::centre, Vertical::centre }, 15);
    draw_text(s, -5, 15, "Clock", {}, { Horizontal::left, Vertical::centre }, 15);
    // The "C" starts at x = -5, leaving its last three columns at 0 to 2. A blank surface would
    // fail here, as left would still be 1 << 20.
    EXPECT_LE(ink_of(s).left, 1);
    EXPECT_GE(ink_of(s).top, 11);
}

}
