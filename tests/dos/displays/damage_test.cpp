#include "damage.h"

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
