#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace graphics {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(Rgb const&) const = default;
};

// The default 16-colour EGA/VGA palette, indexed by colour number.
inline constexpr std::array<Rgb, 16> default_palette { {
    { 0x00, 0x00, 0x00 },
    { 0x00, 0x00, 0xAA },
    { 0x00, 0xAA, 0x00 },
    { 0x00, 0xAA, 0xAA },
    { 0xAA, 0x00, 0x00 },
    { 0xAA, 0x00, 0xAA },
    { 0xAA, 0x55, 0x00 },
    { 0xAA, 0xAA, 0xAA },
    { 0x55, 0x55, 0x55 },
    { 0x55, 0x55, 0xFF },
    { 0x55, 0xFF, 0x55 },
    { 0x55, 0xFF, 0xFF },
    { 0xFF, 0x55, 0x55 },
    { 0xFF, 0x55, 0xFF },
    { 0xFF, 0xFF, 0x55 },
    { 0xFF, 0xFF, 0xFF },
} };

// What one horizontal text operation drew where: the text, the box of its
// glyphs in pixels, its colour and how it lies on its anchor along the line.
// Displays that cannot show the pixels sharply write the text instead.
struct TextMark {
    enum class Align { left, centre, right };
    std::string text;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::uint8_t colour = 15;
    Align align = Align::left;
    bool operator==(TextMark const&) const = default;

    bool overlaps(TextMark const& other) const
    {
        return left < other.left + other.width && other.left < left + width && top < other.top + other.height
            && other.top < top + height;
    }
};

// The columns [left, right) of one row; empty when left >= right.
struct Span {
    int left = 0;
    int right = 0;
    bool empty() const { return left >= right; }
    bool operator==(Span const&) const = default;
};

// What changed on a picture since it was last shown, as the drawing
// recorded it: per row a few spans of columns that hold every changed pixel
// (changes close together share a span), and whether its texts changed.
class Damage {
public:
    // Spans kept per row; more are joined, the nearest first.
    static constexpr int spans_per_row = 4;
    // Changes this close in a row join one span: cheaper than two for
    // everything that reads them.
    static constexpr int pixel_gap = 16;

    Damage() = default;
    explicit Damage(int height, int join_gap = pixel_gap)
        : m_rows(static_cast<std::size_t>(std::max(0, height)))
        , m_join_gap(join_gap)
    {
    }

    int height() const { return static_cast<int>(m_rows.size()); }

    // The pixel x of row y changed.
    void add(int y, int x) { add(y, x, x + 1); }
    // The pixels [left, right) of row y changed.
    void add(int y, int left, int right)
    {
        if (left >= right || y < 0 || y >= height())
            return;
        Row& row = m_rows[static_cast<std::size_t>(y)];
        if (row.count == 0) {
            m_top = m_bottom == 0 ? y : std::min(m_top, y);
            m_bottom = std::max(m_bottom, y + 1);
            row.all = { left, right };
            row.spans[0] = { left, right };
            row.count = 1;
            return;
        }
        row.all = { std::min(row.all.left, left), std::max(row.all.right, right) };
        for (int i = 0; i < row.count; ++i) {
            Span& span = row.spans[static_cast<std::size_t>(i)];
            if (left <= span.right + m_join_gap && span.left <= right + m_join_gap) {
                span = { std::min(span.left, left), std::max(span.right, right) };
                row.tidy(i, m_join_gap);
                return;
            }
        }
        if (row.count < spans_per_row) {
            row.spans[static_cast<std::size_t>(row.count++)] = { left, right };
            return;
        }
        // Full: the new span joins the one nearest to it.
        int nearest = 0;
        int distance = gap(row.spans[0], { left, right });
        for (int i = 1; i < row.count; ++i)
            if (int const d = gap(row.spans[static_cast<std::size_t>(i)], { left, right }); d < distance) {
                nearest = i;
                distance = d;
            }
        Span& span = row.spans[static_cast<std::size_t>(nearest)];
        span = { std::min(span.left, left), std::max(span.right, right) };
        row.tidy(nearest, m_join_gap);
    }
    // Every pixel of a picture this wide, and its texts.
    void add_all(int width)
    {
        for (int y = 0; y < height(); ++y)
            add(y, 0, width);
        m_texts = true;
    }
    void add_texts() { m_texts = true; }

    void clear()
    {
        for (int y = m_top; y < m_bottom; ++y)
            m_rows[static_cast<std::size_t>(y)].count = 0;
        m_top = m_bottom = 0;
        m_texts = false;
    }

    bool empty() const { return m_bottom == 0 && !m_texts; }
    // The rows [top, bottom) hold every changed pixel; none when equal.
    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    bool texts() const { return m_texts; }

    // From the first to the last changed pixel of row y.
    Span row(int y) const
    {
        Row const& row = m_rows[static_cast<std::size_t>(y)];
        return row.count ? row.all : Span {};
    }
    // The spans of row y, in no particular order, none overlapping.
    std::span<Span const> spans(int y) const
    {
        Row const& row = m_rows[static_cast<std::size_t>(y)];
        return { row.spans.data(), static_cast<std::size_t>(row.count) };
    }

private:
    static int gap(Span a, Span b) { return std::max(a.left, b.left) - std::min(a.right, b.right); }

    struct Row {
        std::array<Span, spans_per_row> spans {};
        Span all;
        int count = 0;

        // Span i grew: it swallows the others it now reaches.
        void tidy(int i, int join_gap)
        {
            for (int j = 0; j < count;) {
                Span& grown = spans[static_cast<std::size_t>(i)];
                Span const other = spans[static_cast<std::size_t>(j)];
                if (j == i || other.left > grown.right + join_gap || grown.left > other.right + join_gap) {
                    ++j;
                    continue;
                }
                grown = { std::min(grown.left, other.left), std::max(grown.right, other.right) };
                spans[static_cast<std::size_t>(j)] = spans[static_cast<std::size_t>(count - 1)];
                if (i == count - 1)
                    i = j;
                --count;
                j = 0;
            }
        }
    };
    std::vector<Row> m_rows;
    int m_join_gap = pixel_gap;
    int m_top = 0;
    int m_bottom = 0;
    bool m_texts = false;
};

// An indexed picture: one colour number (0..15) per pixel, row by row.
// Writes outside the picture are clipped away. What changes is recorded as
// damage until it is cleared; a new picture counts as changed all over.
class Surface {
public:
    Surface(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
        , m_damage(height)
    {
        m_damage.add_all(width);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }

    void set(int x, int y, std::uint8_t colour)
    {
        if (!contains(x, y))
            return;
        std::uint8_t& pixel = m_pixels[index(x, y)];
        colour &= 0x0F;
        if (pixel == colour)
            return;
        pixel = colour;
        m_damage.add(y, x);
    }

    // The pixels [left, right) of row y, as set() each would, with the
    // damage recorded once for each stretch of changes.
    void set_span(int y, int left, int right, std::uint8_t colour)
    {
        if (y < 0 || y >= m_height)
            return;
        left = std::max(0, left);
        right = std::min(m_width, right);
        colour &= 0x0F;
        std::uint8_t* const row = m_pixels.data() + index(0, y);
        Span changed { 0, 0 };
        for (int x = left; x < right; ++x) {
            if (row[x] == colour)
                continue;
            row[x] = colour;
            // Changes further apart than the damage joins stay apart.
            if (changed.empty() || x - changed.right > Damage::pixel_gap) {
                if (!changed.empty())
                    m_damage.add(y, changed.left, changed.right);
                changed.left = x;
            }
            changed.right = x + 1;
        }
        if (!changed.empty())
            m_damage.add(y, changed.left, changed.right);
    }

    std::uint8_t const* data() const { return m_pixels.data(); }
    std::uint8_t const* row(int y) const { return m_pixels.data() + index(0, y); }

    // Takes the columns of row y over from a picture of the same size.
    void copy_span(Surface const& from, int y, Span span)
    {
        if (from.m_width != m_width || y < 0 || y >= m_height || y >= from.m_height)
            return;
        span = { std::max(0, span.left), std::min(m_width, span.right) };
        if (span.empty())
            return;
        std::copy_n(from.row(y) + span.left, span.right - span.left,
            m_pixels.begin() + static_cast<std::ptrdiff_t>(index(span.left, y)));
        m_damage.add(y, span.left, span.right);
    }
    std::vector<std::uint8_t> const& pixels() const { return m_pixels; }

    // The texts drawn, oldest first. A text drawn over others replaces the
    // ones it overlaps, so a text redrawn in place is kept once.
    void add_text(TextMark mark)
    {
        std::vector<TextMark> const before = m_texts;
        std::erase_if(m_texts, [&](TextMark const& old) { return old.overlaps(mark); });
        m_texts.push_back(std::move(mark));
        if (m_texts != before)
            m_damage.add_texts();
    }
    std::vector<TextMark> const& texts() const { return m_texts; }
    void set_texts(std::vector<TextMark> texts)
    {
        if (texts != m_texts)
            m_damage.add_texts();
        m_texts = std::move(texts);
    }

    // What changed since the damage was last cleared.
    Damage const& damage() const { return m_damage; }
    void clear_damage() { m_damage.clear(); }

    // The same pictures: size, pixels and texts (not the damage).
    bool operator==(Surface const& other) const
    {
        return m_width == other.m_width && m_height == other.m_height && m_pixels == other.m_pixels
            && m_texts == other.m_texts;
    }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
    std::vector<TextMark> m_texts;
    Damage m_damage;
};

}
