/*
 * Turns the text marks of a pixel surface into characters on a cell grid, and removes their drawn
 * glyphs from a copy of the picture. Placement picks a row and column for each text, and
 * write_texts then puts those characters into the grid, taking each background from the surface's
 * pixels. Erasing works separately, on pixel boxes around the marks, either for a band of rows or
 * for the boxes that a damaged area affects. Both sides choose a background by counting the 16
 * palette colours and leaving out the text's own.
 */
#include "text_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace graphics::displays {

std::vector<PlacedText> place_texts(Surface const& surface, Size cells)
{
    std::vector<PlacedText> placed;
    if (cells.width <= 0 || cells.height <= 0 || surface.width() <= 0 || surface.height() <= 0)
        return placed;
    // The outermost cells are kept clear where the box is large enough.
    int const first_column = cells.width > 2 ? 1 : 0;
    int const last_column = cells.width > 2 ? cells.width - 2 : cells.width - 1;
    int const first_row = cells.height > 2 ? 1 : 0;
    int const last_row = cells.height > 2 ? cells.height - 2 : cells.height - 1;
    // With 80 columns the usable ones are 1 to 78, so room is 78; with 2 columns both are used and
    // room is 2.
    int const room = last_column - first_column + 1;

    std::vector<TextMark> const& marks = surface.texts();
    // Lowest first, so a text moves up away from the ones below it.
    std::vector<std::size_t> order(marks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Compares twice the middle, which keeps half pixels in whole numbers. The sort is stable,
        // so of two texts at the same height the earlier mark is placed first and keeps its row.
        return 2 * marks[a].top + marks[a].height > 2 * marks[b].top + marks[b].height;
    });
    for (std::size_t const index : order) {
        TextMark const& mark = marks[index];
        double const middle_x = mark.left + mark.width / 2.0;
        double const middle_y = mark.top + mark.height / 2.0;
        if (middle_x < 0 || middle_y < 0 || middle_x >= surface.width() || middle_y >= surface.height())
            continue;
        std::string text;
        // Every byte becomes exactly one printable ASCII character, so the text's size is also its
        // width in cells, which the arithmetic below and write_texts rely on.
        for (char const c : mark.text)
            text += c >= 0x20 && c < 0x7F ? c : '?';
        if (static_cast<int>(text.size()) > room)
            text.resize(static_cast<std::size_t>(room));
        int const length = static_cast<int>(text.size());
        double const per_column = static_cast<double>(cells.width) / surface.width();
        int column;
        switch (mark.align) {
        case TextMark::Align::left:
            column = static_cast<int>(std::floor(mark.left * per_column));
            break;
        case TextMark::Align::right:
            // Rounding the right edge up lets the last character stand in the cell which that edge
            // reaches. With 640 pixels over 80 columns, an edge at 636 gives 79.5, so 80, and five
            // characters start at column 75.
            column = static_cast<int>(std::ceil((mark.left + mark.width) * per_column)) - length;
            break;
        case TextMark::Align::centre:
        default:
            column = static_cast<int>(std::lround(middle_x * per_column - length / 2.0));
            break;
        }
        // The cut to room above keeps the upper bound from falling below the lower one, which
        // std::clamp requires. In the 80-column case five characters start at column 74 at the
        // latest.
        column = std::clamp(column, first_column, last_column + 1 - length);
        int row = std::clamp(
            static_cast<int>(std::floor(middle_y * cells.height / surface.height())), first_row, last_row);
        // Tests half-open column ranges, so texts that merely adjoin do not count as covering each
        // other. It reads column, which must have its final value by now.
        auto covers = [&](int at) {
            return std::any_of(placed.begin(), placed.end(), [&](PlacedText const& other) {
                return other.row == at && column < other.column + static_cast<int>(other.text.size())
                    && other.column < column + length;
            });
        };
        int free_row = row;
        while (free_row > first_row && covers(free_row))
            --free_row;
        // If even the first usable row is taken, the text stays on its original row and overlaps
        // there; write_texts then lets the one placed later overwrite the shared cells.
        if (!covers(free_row))
            row = free_row;
        placed.push_back({ column, row, std::move(text), mark.colour });
    }
    return placed;
}

namespace {

    bool touches(Damage const& damage, int left, int top, int right, int bottom)
    {
        // The rows are cut to the damage's own range first, so spans are asked for only inside it.
        for (int y = std::max(top, damage.top()); y < std::min(bottom, damage.bottom()); ++y)
            for (Span const span : damage.spans(y))
                if (span.left < right && left < span.right)
                    return true;
        return false;
    }

}

namespace {

    // A text's box with the pixel around it, clipped to the picture.
    struct Box {
        // Right and bottom are exclusive. A mark wholly outside the picture can give a box with
        // left >= right or top >= bottom, which erase_one checks for before it counts anything.
        int left, top, right, bottom;
        bool overlaps(Box const& other) const
        {
            return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
        }
    };
    Box box_of(TextMark const& mark, Surface const& picture)
    {
        return { std::max(0, mark.left - 1), std::max(0, mark.top - 1),
            std::min(picture.width(), mark.left + mark.width + 1),
            std::min(picture.height(), mark.top + mark.height + 1) };
    }

    void erase_one(Surface& target, Surface const& picture, TextMark const& mark, int top, int bottom)
    {
        Box const box = box_of(mark, picture);
        int const from = std::max(box.top, top);
        int const to = std::min(box.bottom, bottom);
        if (from >= to || box.left >= box.right)
            return;
        std::array<int, 16> counts {};
        // The count covers the whole box even when only some rows are to be erased, so bands
        // erased one by one all get the same colour. It reads picture, not target, so earlier
        // erasing cannot sway it.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                ++counts[picture.at(x, y) & 0x0F];
        counts[mark.colour & 0x0F] = 0;
        // max_element returns the first maximum, so a tie goes to the lowest colour number, and a
        // box holding nothing but the text's colour gives 0.
        auto const background
            = static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        for (int y = from; y < to; ++y)
            for (int x = box.left; x < box.right; ++x)
                if ((picture.at(x, y) & 0x0F) == (mark.colour & 0x0F))
                    target.set(x, y, background);
    }

}

void erase_text_pixels(Surface& target, Surface const& picture, int top, int bottom)
{
    for (TextMark const& mark : picture.texts())
        erase_one(target, picture, mark, top, bottom);
}

void erase_text_pixels(Surface& target, Surface const& picture, Damage const& changed)
{
    std::vector<TextMark> const& marks = picture.texts();
    std::vector<char> again(marks.size(), 0);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        Box const box = box_of(marks[i], picture);
        again[i] = box.left < box.right && touches(changed, box.left, box.top, box.right, box.bottom);
    }
    // Where boxes overlap, the later text's erasing wins: erasing one box
    // again takes the others over it along.
    for (bool grown = true; grown;) {
        // Repeats until a pass adds nothing, because overlap spreads along chains. If A overlaps
        // B, B overlaps C and only C was touched, the first pass marks B and the second marks A.
        // Each further pass needs a newly marked text, so the loop ends.
        grown = false;
        for (std::size_t i = 0; i < marks.size(); ++i)
            for (std::size_t j = 0; j < marks.size() && !again[i]; ++j)
                if (again[j] && box_of(marks[i], picture).overlaps(box_of(marks[j], picture)))
                    again[i] = grown = true;
    }
    // Runs in the order of the marks, as the full erasing does, so shared pixels end up with the
    // same colour either way.
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (again[i])
            erase_one(target, picture, marks[i], 0, picture.height());
}

namespace {

    bool holds(Damage const& cells, int column, int row)
    {
        if (row < cells.top() || row >= cells.bottom())
            return false;
        for (Span const span : cells.spans(row))
            if (span.left <= column && column < span.right)
                return true;
        return false;
    }

}

void write_texts(
    CellGrid& grid, Surface const& surface, std::vector<PlacedText> const& texts, Damage const* cells)
{
    for (PlacedText const& placed : texts) {
        if (placed.row < 0 || placed.row >= grid.rows())
            continue;
        int const top = placed.row * surface.height() / grid.rows();
        // A cell takes at least one pixel row even where the grid is finer than the surface. With
        // 200 pixel rows over 25 cell rows, row 12 covers pixels 96 to 103.
        int const bottom = std::max(top + 1, (placed.row + 1) * surface.height() / grid.rows());
        for (std::size_t i = 0; i < placed.text.size(); ++i) {
            int const column = placed.column + static_cast<int>(i);
            // Skips single characters, not the whole text, so a text reaching past the grid still
            // shows its inner part.
            if (column < 0 || column >= grid.columns())
                continue;
            if (cells && !holds(*cells, column, placed.row))
                continue;
            int const left = column * surface.width() / grid.columns();
            int const right = std::max(left + 1, (column + 1) * surface.width() / grid.columns());
            std::array<int, 16> counts {};
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    ++counts[surface.at(x, y) & 0x0F];
            // Without this, a cell mostly filled by a glyph would get the text's own colour as
            // background and the character would vanish.
            counts[placed.colour & 0x0F] = 0;
            auto const background
                = static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
            grid.set(
                column, placed.row, { static_cast<char32_t>(placed.text[i]), placed.colour, background });
        }
    }
}

}
