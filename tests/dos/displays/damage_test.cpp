#include "damage.h"

#include "graphics/draw.h"

#include <gtest/gtest.h>

using namespace graphics;
using namespace graphics::displays;

TEST(ChangedArea, BoundsEveryChangedPixel)
{
    struct Case {
        std::vector<std::pair<int, int>> changed;
        PixelRect area;
    };
    for (auto const& [changed, area] : {
             Case { { { 0, 0 } }, { 0, 0, 1, 1 } },
             Case { { { 39, 29 } }, { 39, 29, 1, 1 } },
             Case { { { 5, 7 }, { 2, 9 }, { 8, 7 } }, { 2, 7, 7, 3 } },
             Case { { { 0, 15 }, { 39, 15 } }, { 0, 15, 40, 1 } },
         }) {
        Surface const before(40, 30);
        Surface after = before;
        for (auto const& [x, y] : changed)
            after.set(x, y, 9);
        EXPECT_EQ(changed_area(before.pixels(), after), area);
    }
}

TEST(ChangedArea, NothingChangedOrEverything)
{
    Surface const picture(40, 30);
    EXPECT_EQ(changed_area(picture.pixels(), picture), std::nullopt);
    EXPECT_EQ(changed_area({}, picture), (PixelRect { 0, 0, 40, 30 }));
}

TEST(ChangedRows, SpanFromTheFirstToTheLastChangedPixelOfEachRow)
{
    Surface const before(40, 4);
    Surface after = before;
    for (auto const& [x, y] : std::vector<std::pair<int, int>> { { 0, 0 }, { 7, 2 }, { 30, 2 }, { 39, 3 } })
        after.set(x, y, 9);
    EXPECT_EQ(changed_rows(before.pixels(), after),
        (std::vector<RowChange> { { 0, 1 }, { 0, 0 }, { 7, 31 }, { 39, 40 } }));
    // A picture of another size: every row whole.
    EXPECT_EQ(changed_rows({}, after), (std::vector<RowChange>(4, RowChange { 0, 40 })));
}

TEST(ChangedRows, AnyPairOfChangesInARowOfOddWidth)
{
    // Rows are compared eight pixels at a time; every pair of positions
    // across those steps and the ragged end gives the same span.
    Surface const before(37, 1);
    for (int first = 0; first < 37; ++first)
        for (int last = first; last < 37; ++last) {
            Surface after = before;
            after.set(first, 0, 5);
            after.set(last, 0, 6);
            EXPECT_EQ(changed_rows(before.pixels(), after).front(), (RowChange { first, last + 1 }))
                << first << ".." << last;
        }
}

// The damage the drawing records: per row a few spans that hold every
// changed pixel, changes close together in one.
TEST(Damage, SpansHoldTheChangedPixelsOfARow)
{
    struct Case {
        std::vector<Span> added;
        std::vector<Span> spans; // sorted by left edge
    };
    for (auto const& [added, spans] : {
             Case { { { 5, 6 } }, { { 5, 6 } } },
             Case { { { 5, 6 }, { 6, 7 }, { 7, 8 } }, { { 5, 8 } } }, // a line along the row
             Case { { { 10, 11 }, { 20, 21 } }, { { 10, 21 } } }, // close: one span
             Case { { { 10, 11 }, { 300, 301 } }, { { 10, 11 }, { 300, 301 } } }, // far apart: two
             Case { { { 10, 11 }, { 300, 301 }, { 150, 151 }, { 11, 299 } }, { { 10, 301 } } }, // joined up
             // Five far apart: the last joins the nearest of the four.
             Case { { { 0, 1 }, { 100, 101 }, { 200, 201 }, { 300, 301 }, { 260, 261 } },
                 { { 0, 1 }, { 100, 101 }, { 200, 201 }, { 260, 301 } } },
         }) {
        Damage damage(3);
        for (Span const s : added)
            damage.add(1, s.left, s.right);
        std::vector<Span> got(damage.spans(1).begin(), damage.spans(1).end());
        std::sort(got.begin(), got.end(), [](Span a, Span b) { return a.left < b.left; });
        EXPECT_EQ(got, spans) << added.size() << " added";
        EXPECT_EQ(damage.row(1), (Span { spans.front().left, spans.back().right }));
        EXPECT_TRUE(damage.spans(0).empty());
        EXPECT_EQ(damage.top(), 1);
        EXPECT_EQ(damage.bottom(), 2);
    }
}

// A line records its damage a row at a time; the spans are those its
// changed pixels set one by one give, over pixels already in its colour too.
TEST(Damage, ALineRecordsWhatItsPixelsOneByOneWould)
{
    struct Case {
        int x1, y1, x2, y2;
    };
    for (auto const& [x1, y1, x2, y2] : {
             Case { 0, 10, 63, 10 }, // along the row that is partly that colour already
             Case { 63, 10, 0, 10 }, Case { 2, 3, 60, 20 }, // shallow, every direction
             Case { 60, 20, 2, 3 }, Case { 60, 3, 2, 20 }, Case { 5, 2, 20, 45 }, // steep
             Case { 20, 45, 5, 2 }, Case { 0, 0, 47, 47 }, // diagonal
             Case { -20, -5, 80, 50 }, // running off the picture
             Case { 30, 30, 30, 30 }, // one pixel
         }) {
        Surface before(64, 48);
        for (int x = 20; x < 40; ++x)
            before.set(x, 10, 9);
        for (int i = 0; i < 48; i += 3)
            before.set(i, i / 2, 9);
        before.clear_damage();
        Surface drawn = before;
        draw_line(drawn, x1, y1, x2, y2, 9);
        Surface one_by_one = before;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (drawn.at(x, y) != before.at(x, y))
                    one_by_one.set(x, y, drawn.at(x, y));
        auto spans = [](Damage const& damage, int y) {
            std::vector<Span> row(damage.spans(y).begin(), damage.spans(y).end());
            std::sort(row.begin(), row.end(), [](Span a, Span b) { return a.left < b.left; });
            return row;
        };
        for (int y = 0; y < 48; ++y)
            EXPECT_EQ(spans(drawn.damage(), y), spans(one_by_one.damage(), y))
                << x1 << "," << y1 << " to " << x2 << "," << y2 << ": row " << y;
        EXPECT_FALSE(drawn.damage().empty());
    }
}

TEST(Damage, ASurfaceRecordsOnlyRealChangesUntilCleared)
{
    Surface surface(40, 30);
    // New: changed all over.
    EXPECT_EQ(surface.damage().top(), 0);
    EXPECT_EQ(surface.damage().bottom(), 30);
    EXPECT_EQ(surface.damage().row(29), (Span { 0, 40 }));
    EXPECT_TRUE(surface.damage().texts());
    surface.clear_damage();
    EXPECT_TRUE(surface.damage().empty());

    surface.set(3, 4, 0); // black on black: nothing changes
    surface.set(-1, 4, 9); // clipped away
    EXPECT_TRUE(surface.damage().empty());
    surface.set(3, 4, 9);
    surface.set(7, 20, 9);
    EXPECT_EQ(surface.damage().top(), 4);
    EXPECT_EQ(surface.damage().bottom(), 21);
    EXPECT_EQ(surface.damage().row(4), (Span { 3, 4 }));
    EXPECT_TRUE(surface.damage().row(10).empty());
    EXPECT_FALSE(surface.damage().texts());

    surface.clear_damage();
    surface.add_text({ "12", 1, 1, 10, 8, 15 });
    EXPECT_TRUE(surface.damage().texts());
    surface.clear_damage();
    surface.add_text({ "12", 1, 1, 10, 8, 15 }); // the same text again, in place
    EXPECT_TRUE(surface.damage().empty());
}
