#include "text_cells.h"

#include <gtest/gtest.h>

using namespace graphics;
using namespace graphics::displays;

namespace {

TextMark mark(std::string text, int left, int top, int width, TextMark::Align align = TextMark::Align::left)
{
    return { std::move(text), left, top, width, 8, 15, align };
}

}

TEST(PlaceTexts, EachTextOnTheCellsOfItsPlaceKeptInsideTheEdges)
{
    // A 640 × 480 picture in 64 × 24 cells of 10 × 20 pixels.
    struct Case {
        char const* what;
        TextMark mark;
        PlacedText placed;
    };
    for (auto const& [what, text, placed] : {
             Case { "left-aligned from its left edge", mark("ab", 105, 96, 16), { 10, 5, "ab", 15 } },
             Case { "centred on its middle", mark("12", 309, 25, 20, TextMark::Align::centre),
                 { 31, 1, "12", 15 } },
             Case { "right-aligned up to its right edge", mark("xyz", 100, 200, 24, TextMark::Align::right),
                 { 10, 10, "xyz", 15 } },
             Case { "wider in cells than in pixels: moved in off the last column",
                 mark("Clock - By Orvek Talmin", 419, 452, 184), { 40, 22, "Clock - By Orvek Talmin", 15 } },
             Case { "on the top row: moved down onto the second", mark("top", 300, 2, 24),
                 { 30, 1, "top", 15 } },
             Case { "on the first column: moved in", mark("a", 2, 200, 8), { 1, 10, "a", 15 } },
             Case { "wider than the box: cut", mark(std::string(70, 'w'), 0, 200, 560),
                 { 1, 10, std::string(62, 'w'), 15 } },
         }) {
        Surface surface(640, 480);
        surface.add_text(text);
        auto const result = place_texts(surface, { 64, 24 });
        ASSERT_EQ(result.size(), 1u) << what;
        EXPECT_EQ(result.front(), placed) << what;
    }
}

TEST(PlaceTexts, ATextThatWouldCoverOneBelowMovesUp)
{
    // Two lines 13 pixels apart: the lower one is kept off the last row and
    // lands on the upper one's row, which moves up to make room.
    Surface surface(640, 480);
    surface.add_text(mark("Clock - By Orvek Talmin", 419, 452, 184));
    surface.add_text(mark("Quellmere College", 419, 465, 136));
    auto const result = place_texts(surface, { 64, 24 });
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], (PlacedText { 41, 22, "Quellmere College", 15 }));
    EXPECT_EQ(result[1], (PlacedText { 40, 21, "Clock - By Orvek Talmin", 15 }));
}

TEST(PlaceTexts, ATextWhoseMiddleIsOutsideThePictureIsLeftOut)
{
    Surface surface(640, 350);
    surface.add_text(mark("12", 309, -40, 20, TextMark::Align::centre));
    EXPECT_TRUE(place_texts(surface, { 64, 18 }).empty());
}

TEST(WriteTexts, CharactersInTheTextColourOnTheCellsOtherColour)
{
    Surface surface(640, 480);
    for (int y = 100; y < 120; ++y)
        for (int x = 100; x < 113; ++x)
            surface.set(x, y, 1); // a blue cell, and a little of the next
    CellGrid grid(64, 24);
    write_texts(grid, surface, { { 10, 5, "ab", 14 } });
    EXPECT_EQ(grid.at(10, 5), (Cell { U'a', 14, 1 }));
    EXPECT_EQ(grid.at(11, 5), (Cell { U'b', 14, 0 }));
    EXPECT_EQ(grid.at(12, 5), Cell {});
}

// Erasing again only where a change reached gives what erasing the whole
// picture gives: when a box's commonest colour turns, in all of its rows,
// and where two boxes overlap (texts two rows apart), as the later text's.
TEST(EraseTextPixels, AgainWhereAChangeReachedEqualsErasingAll)
{
    struct Case {
        char const* what;
        int second_top; // of a second text below the first (0: none)
        int from, to; // the rows of the first text's box recoloured in the change
        std::uint8_t colour; // to this
    };
    for (auto const& [what, second_top, from, to, colour] : {
             Case { "the box's commonest colour turns", 0, 104, 107, 1 },
             Case { "a box overlapping the one reached", 108, 99, 101, 2 },
         }) {
        SCOPED_TRACE(what);
        // The first text's box: rows 99..108, blue in its upper rows before
        // the change (black still its commonest colour), its glyph pixels
        // every other column; the second, where there is one, right below
        // (its first row in the first's box) on a blue ground of its own.
        Surface picture(640, 480);
        picture.add_text(mark("ab", 100, 100, 16));
        if (second_top)
            picture.add_text(mark("cd", 100, second_top, 16));
        for (int y = 99; y < (second_top ? second_top + 9 : 104); ++y)
            for (int x = 99; x < 117; ++x)
                picture.set(x, y, y >= 103 && y < 110 ? 0 : 1);
        for (TextMark const& text : picture.texts())
            for (int y = text.top; y < text.top + text.height; ++y)
                for (int x = text.left; x < text.left + text.width; x += 2)
                    picture.set(x, y, 15);
        Surface target = picture;
        erase_text_pixels(target, picture, 0, 480);

        picture.clear_damage();
        for (int y = from; y < to; ++y)
            for (int x = 99; x < 117; ++x)
                if (picture.at(x, y) != 15)
                    picture.set(x, y, colour);
        ASSERT_FALSE(picture.damage().empty());
        for (int y = picture.damage().top(); y < picture.damage().bottom(); ++y)
            for (Span const span : picture.damage().spans(y))
                target.copy_span(picture, y, span);
        erase_text_pixels(target, picture, picture.damage());

        Surface all = picture;
        erase_text_pixels(all, picture, 0, 480);
        EXPECT_EQ(target.pixels(), all.pixels());
    }
}
