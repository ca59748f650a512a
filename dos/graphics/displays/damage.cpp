/*
 * Finds where two pictures differ and packs the differing spans into few rectangles. Buffers are
 * compared row by row, giving one span from the first to the last difference in each row;
 * damage_between() collects these in a Damage, marking everything when the sizes differ. The
 * damage_bands() and damage_rects() functions then walk such a Damage from top to bottom, merging
 * spans as long as the extra area covered costs no more than `overhead`, the price in pixels of
 * one more rectangle.
 */
#include "damage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace graphics::displays {

namespace {

    // Eight bytes at a time, then byte by byte: most of a changed row is
    // the same, and std::mismatch goes a byte at a time.
    std::size_t first_difference(std::uint8_t const* a, std::uint8_t const* b, std::size_t n)
    {
        std::size_t i = 0;
        for (std::uint64_t x, y; i + 8 <= n; i += 8) {
            // memcpy, as the rows may start at any address and a direct 64-bit read could be
            // misaligned.
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                break;
        }
        // Finds the byte within the eight that differed, or goes through the last n % 8 bytes.
        // With the first difference at byte 13 the loop above stops at i = 8 and this one at 13;
        // equal rows give n.
        while (i < n && a[i] == b[i])
            ++i;
        return i;
    }

    // One past the last byte in which they differ; 0 when none does.
    std::size_t end_of_difference(std::uint8_t const* a, std::uint8_t const* b, std::size_t n)
    {
        std::size_t i = n;
        // Works down from the end, i being one past the bytes still to compare. With n = 20 and
        // the last difference at byte 13, bytes 12 to 19 differ at once, i stays 20, and the byte
        // loop brings it down to 14.
        for (std::uint64_t x, y; i >= 8; i -= 8) {
            std::memcpy(&x, a + i - 8, 8);
            std::memcpy(&y, b + i - 8, 8);
            if (x != y)
                break;
        }
        while (i > 0 && a[i - 1] == b[i - 1])
            --i;
        return i;
    }

}

std::optional<PixelRect> changed_area(std::vector<std::uint8_t> const& before, Surface const& after)
{
    std::vector<std::uint8_t> const& pixels = after.pixels();
    if (before.size() != pixels.size())
        return PixelRect { 0, 0, after.width(), after.height() };

    // Inclusive bounds, started inside out so that the first difference sets them; right stays -1
    // when no row differs.
    int left = after.width(), top = after.height(), right = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        auto const row = static_cast<std::ptrdiff_t>(y) * after.width();
        auto const first = pixels.begin() + row;
        auto const last = first + after.width();
        auto const was = before.begin() + row;
        auto const [now_at, was_at] = std::mismatch(first, last, was);
        if (now_at == last)
            continue;
        // The last difference in the row, found from the right.
        auto const back = std::mismatch(std::make_reverse_iterator(last), std::make_reverse_iterator(first),
            std::make_reverse_iterator(was + after.width()));
        left = std::min(left, static_cast<int>(now_at - first));
        // base() of the reverse iterator is one past the last differing pixel, hence the - 1.
        // Differences at x = 3 and x = 7 give left 3, right 7 and a width of 5.
        right = std::max(right, static_cast<int>(back.first.base() - first) - 1);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return std::nullopt;
    return PixelRect { left, top, right - left + 1, bottom - top + 1 };
}

std::vector<RowChange> changed_rows(std::vector<std::uint8_t> const& before, Surface const& after)
{
    std::vector<std::uint8_t> const& pixels = after.pixels();
    if (before.size() != pixels.size())
        return std::vector<RowChange>(
            static_cast<std::size_t>(after.height()), RowChange { 0, after.width() });

    std::vector<RowChange> rows(static_cast<std::size_t>(after.height()));
    auto const width = static_cast<std::size_t>(after.width());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        std::uint8_t const* now = pixels.data() + y * width;
        std::uint8_t const* was = before.data() + y * width;
        // Most rows are unchanged: memcmp finds that fastest.
        if (std::memcmp(now, was, width) == 0)
            continue;
        // The row is known to differ here, so both searches stop at a real difference and left <
        // right.
        rows[y] = { static_cast<int>(first_difference(now, was, width)),
            static_cast<int>(end_of_difference(now, was, width)) };
    }
    return rows;
}

std::vector<PixelRect> damage_bands(Damage const& damage, long overhead)
{
    std::vector<PixelRect> bands;
    PixelRect band;
    auto area = [](PixelRect const& r) { return static_cast<long>(r.width) * r.height; };
    for (int y = damage.top(); y < damage.bottom(); ++y) {
        Span const change = damage.row(y);
        if (change.empty())
            continue;
        // A height of 0 means that no band has been started.
        if (band.height > 0) {
            int const left = std::min(band.left, change.left);
            int const right = std::max(band.left + band.width, change.right);
            // Reaches down to row y, so unchanged rows skipped since the band's last row are
            // included and count in its area.
            PixelRect const grown { left, band.top, right - left, y + 1 - band.top };
            // A band of 10 × 1 at column 0 followed by a change over columns 10 to 19 would grow
            // to 20 × 2 = 40 pixels, against 10 + 10 apart: they join only if overhead is at least
            // 20.
            if (area(grown) <= area(band) + (change.right - change.left) + overhead) {
                band = grown;
                continue;
            }
            bands.push_back(band);
        }
        band = { change.left, y, change.right - change.left, 1 };
    }
    if (band.height > 0)
        bands.push_back(band);
    return bands;
}

// Unlike damage_bands(), keeps several rectangles side by side, so two distant changes in one row
// need not be covered by one wide rectangle. A row without spans ends all the open ones.
std::vector<PixelRect> damage_rects(Damage const& damage, long overhead)
{
    std::vector<PixelRect> done;
    std::vector<PixelRect> open; // those that reach the row above
    std::vector<PixelRect> next;
    auto area = [](PixelRect const& r) { return static_cast<long>(r.width) * r.height; };
    for (int y = damage.top(); y < damage.bottom(); ++y) {
        next.clear();
        std::span<Span const> const spans = damage.spans(y);
        // A few spans, left to right.
        std::array<Span, Damage::spans_per_row> sorted {};
        std::size_t n = 0;
        for (Span const span : spans) {
            if (n == sorted.size())
                break;
            std::size_t at = n++;
            // Insertion sort by left edge.
            for (; at > 0 && sorted[at - 1].left > span.left; --at)
                sorted[at] = sorted[at - 1];
            sorted[at] = span;
        }
        for (std::size_t i = 0; i < n; ++i) {
            Span const span = sorted[i];
            // Joins a rectangle grown into this row already, or one from the
            // row above, where that costs less than one of its own.
            auto joins = [&](PixelRect& r) {
                int const left = std::min(r.left, span.left);
                int const right = std::max(r.left + r.width, span.right);
                // For a rectangle already in `next` this only widens it, as it reaches row y
                // already; one from `open` also gets a row taller.
                PixelRect const grown { left, r.top, right - left, y + 1 - r.top };
                if (area(grown) > area(r) + (span.right - span.left) + overhead)
                    return false;
                r = grown;
                return true;
            };
            bool joined = false;
            for (PixelRect& r : next)
                if ((joined = joins(r)))
                    break;
            if (joined)
                continue;
            for (auto it = open.begin(); it != open.end(); ++it) {
                if (joins(*it)) {
                    next.push_back(*it);
                    // Moved, not copied: later spans of this row find it in `next`, and it is not
                    // counted as finished below. The erase invalidates `it`, so the loop must end
                    // here.
                    open.erase(it);
                    joined = true;
                    break;
                }
            }
            if (!joined)
                next.push_back({ span.left, y, span.right - span.left, 1 });
        }
        // What did not reach this row is finished.
        done.insert(done.end(), open.begin(), open.end());
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    // Rectangles were added in the order they ended; callers get them by top row, then from left
    // to right.
    std::sort(done.begin(), done.end(), [](PixelRect const& a, PixelRect const& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return done;
}

std::vector<PixelRect> damage_bands(std::vector<RowChange> const& rows, long overhead)
{
    Damage damage(static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        damage.add(static_cast<int>(y), rows[y].left, rows[y].right);
    return damage_bands(damage, overhead);
}

Damage damage_between(Surface const& before, Surface const& after)
{
    Damage damage(after.height());
    // Compared by width and height, as changed_rows() sees only the pixel count: 4 × 2 and 2 × 4
    // would pass there as the same size.
    if (before.width() != after.width() || before.height() != after.height()) {
        damage.add_all(after.width());
        return damage;
    }
    std::vector<RowChange> const rows = changed_rows(before.pixels(), after);
    for (int y = 0; y < after.height(); ++y)
        damage.add(y, rows[static_cast<std::size_t>(y)].left, rows[static_cast<std::size_t>(y)].right);
    // Texts are held apart from the pixels, so they can change while every row compares equal.
    if (before.texts() != after.texts())
        damage.add_texts();
    return damage;
}

}
