#include "downscaler.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace graphics::displays {

Downscaler::Axis Downscaler::axis(int source, int target)
{
    Axis axis;
    if (source <= 0 || target <= 0)
        return axis;
    axis.from.resize(static_cast<std::size_t>(target));
    axis.to.assign(static_cast<std::size_t>(source), Span { target, 0 });
    for (int x = 0; x < target; ++x) {
        Span reach;
        if (target >= source) {
            // The source pixel under the centre of [x, x + 1).
            auto const s = static_cast<int>((2LL * x + 1) * source / (2LL * target));
            reach = { s, s + 1 };
        } else {
            // Pixel x spans [x·source, (x+1)·source) in units of 1/target
            // source pixels: every source pixel it overlaps.
            long long const start = static_cast<long long>(x) * source;
            long long const end = start + source;
            reach = { static_cast<int>(start / target), static_cast<int>((end + target - 1) / target) };
        }
        axis.from[static_cast<std::size_t>(x)] = reach;
        for (int s = reach.left; s < reach.right; ++s) {
            Span& back = axis.to[static_cast<std::size_t>(s)];
            back = { std::min(back.left, x), std::max(back.right, x + 1) };
        }
    }
    return axis;
}

Downscaler::Downscaler(Size source, Size target)
    : m_source(source)
    , m_target(target)
    , m_across(axis(source.width, target.width))
    , m_down(axis(source.height, target.height))
    , m_across_single(std::all_of(
          m_across.from.begin(), m_across.from.end(), [](Span span) { return span.right - span.left == 1; }))
{
}

std::uint8_t Downscaler::pixel(Surface const& surface, int x, int y) const
{
    Span const across = m_across.from[static_cast<std::size_t>(x)];
    Span const down = m_down.from[static_cast<std::size_t>(y)];
    int const width = across.right - across.left;
    int const height = down.right - down.left;
    std::uint8_t const* top = surface.row(down.left) + across.left;
    std::uint8_t const first = top[0] & 0x0F;
    if (width == 1 && height == 1)
        return first;
    if (width <= 2 && height <= 2) {
        // Near the picture's own size: at most four pixels, read as two by
        // two (a pixel read twice counts twice, as its share is).
        std::uint8_t const* bottom = height == 2 ? surface.row(down.left + 1) + across.left : top;
        std::array<std::uint8_t, 4> const four { first, static_cast<std::uint8_t>(top[width - 1] & 0x0F),
            static_cast<std::uint8_t>(bottom[0] & 0x0F),
            static_cast<std::uint8_t>(bottom[width - 1] & 0x0F) };
        if (four[1] == first && four[2] == first && four[3] == first)
            return first;
        std::uint8_t best = 0;
        int best_count = 0;
        for (std::uint8_t const colour : four) {
            if (colour == 0)
                continue;
            int const count
                = (four[0] == colour) + (four[1] == colour) + (four[2] == colour) + (four[3] == colour);
            if (count > best_count || (count == best_count && colour < best)) {
                best = colour;
                best_count = count;
            }
        }
        return best;
    }
    // Mostly the pixels covered are all of one colour.
    bool uniform = true;
    for (int sy = down.left; sy < down.right && uniform; ++sy) {
        std::uint8_t const* row = surface.row(sy);
        for (int sx = across.left; sx < across.right; ++sx)
            if ((row[sx] & 0x0F) != first) {
                uniform = false;
                break;
            }
    }
    if (uniform)
        return first;
    std::array<int, 16> counts {};
    for (int sy = down.left; sy < down.right; ++sy) {
        std::uint8_t const* row = surface.row(sy);
        for (int sx = across.left; sx < across.right; ++sx)
            ++counts[row[sx] & 0x0F];
    }
    // Black only where nothing else is: not uniform, so something else is.
    counts[0] = 0;
    return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

namespace {

    std::uint64_t word(std::uint8_t const* at)
    {
        std::uint64_t eight = 0;
        std::memcpy(&eight, at, sizeof eight);
        return eight;
    }

    // Whether the `length` bytes from `at` all hold `colour`, eight at a time.
    [[gnu::always_inline]] inline bool all_of(std::uint8_t const* at, int length, std::uint8_t colour)
    {
        if (length <= 2)
            return at[0] == colour && at[length - 1] == colour;
        std::uint64_t const pattern = 0x0101010101010101ULL * colour;
        int i = 0;
        for (; i + 8 <= length; i += 8)
            if (word(at + i) != pattern)
                return false;
        for (; i < length; ++i)
            if (at[i] != colour)
                return false;
        return true;
    }

}

void Downscaler::scale(Surface const& surface, PixelRect rect, std::vector<std::uint8_t>& out) const
{
    out.resize(static_cast<std::size_t>(std::max(0, rect.width))
        * static_cast<std::size_t>(std::max(0, rect.height)));
    if (surface.width() != m_source.width || surface.height() != m_source.height)
        return std::fill(out.begin(), out.end(), 0);
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // Most pixels of the result cover source pixels of one colour. Each row
    // of the result first folds its source rows into one: a column's colour
    // where the rows agree, `mixed` where not. Eight pixels over one colour
    // there are that colour at once, a pixel over one colour is that colour,
    // and only the others are voted on.
    constexpr std::uint8_t mixed = 0xFF;
    std::vector<Span> const& from = m_across.from;
    int const first = from[static_cast<std::size_t>(rect.left)].left;
    int const last = from[static_cast<std::size_t>(rect.left + rect.width - 1)].right;
    int const end = rect.left + rect.width;
    m_folded.resize(static_cast<std::size_t>(m_source.width));
    std::uint8_t* at = out.data();
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        Span const down = m_down.from[static_cast<std::size_t>(y)];
        std::uint8_t const* line = surface.row(down.left);
        if (down.right - down.left > 1) {
            std::uint8_t* const folded = m_folded.data();
            std::copy(line + first, line + last, folded + first);
            for (int sy = down.left + 1; sy < down.right; ++sy) {
                std::uint8_t const* other = surface.row(sy);
                int sx = first;
                for (; sx + 8 <= last; sx += 8)
                    if (word(folded + sx) != word(other + sx))
                        for (int i = sx; i < sx + 8; ++i)
                            folded[i] = folded[i] == other[i] ? folded[i] : mixed;
                for (; sx < last; ++sx)
                    folded[sx] = folded[sx] == other[sx] ? folded[sx] : mixed;
            }
            line = folded;
        } else if (m_across_single) {
            // Made larger across from one source row: each pixel is the one
            // under its centre.
            for (int x = rect.left; x < end; ++x) {
                std::uint8_t const colour = line[from[static_cast<std::size_t>(x)].left];
                *at++ = colour < 16 ? colour : pixel(surface, x, y);
            }
            continue;
        }
        for (int x = rect.left; x < end;) {
            // (a colour number above 15 is left to pixel(), as it reads it)
            int const n = std::min(8, end - x);
            int const left = from[static_cast<std::size_t>(x)].left;
            std::uint8_t const colour = line[left];
            if (colour < 16
                && all_of(line + left, from[static_cast<std::size_t>(x + n - 1)].right - left, colour)) {
                at = std::fill_n(at, n, colour);
                x += n;
                continue;
            }
            for (int const stop = x + n; x < stop; ++x) {
                Span const across = from[static_cast<std::size_t>(x)];
                std::uint8_t const one = line[across.left];
                *at++ = one < 16 && all_of(line + across.left, across.right - across.left, one)
                    ? one
                    : pixel(surface, x, y);
            }
        }
    }
}

Damage Downscaler::reached(Damage const& damage) const
{
    Damage out(m_target.height);
    if (damage.height() != m_source.height || m_down.to.empty() || m_across.to.empty())
        return out;
    for (int y = damage.top(); y < damage.bottom(); ++y) {
        Span const rows = m_down.to[static_cast<std::size_t>(y)];
        for (Span const span : damage.spans(y)) {
            int const left = std::clamp(span.left, 0, m_source.width - 1);
            int const right = std::clamp(span.right, 1, m_source.width);
            if (left >= right)
                continue;
            Span const columns { m_across.to[static_cast<std::size_t>(left)].left,
                m_across.to[static_cast<std::size_t>(right - 1)].right };
            for (int row = rows.left; row < rows.right; ++row)
                out.add(row, columns.left, columns.right);
        }
    }
    if (damage.texts())
        out.add_texts();
    return out;
}

}
