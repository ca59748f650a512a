#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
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

// An indexed picture: one colour number (0..15) per pixel, row by row.
// Writes outside the picture are clipped away.
class Surface {
public:
    Surface(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
    {
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }

    void set(int x, int y, std::uint8_t colour)
    {
        if (contains(x, y))
            m_pixels[index(x, y)] = colour & 0x0F;
    }

    std::uint8_t const* data() const { return m_pixels.data(); }

    // Takes row y over from a picture of the same width.
    void copy_row(Surface const& from, int y)
    {
        if (from.m_width != m_width || y < 0 || y >= m_height || y >= from.m_height)
            return;
        std::copy_n(from.m_pixels.begin() + static_cast<std::ptrdiff_t>(index(0, y)), m_width,
            m_pixels.begin() + static_cast<std::ptrdiff_t>(index(0, y)));
    }
    std::vector<std::uint8_t> const& pixels() const { return m_pixels; }

    // The texts drawn, oldest first. A text drawn over others replaces the
    // ones it overlaps, so a text redrawn in place is kept once.
    void add_text(TextMark mark)
    {
        std::erase_if(m_texts, [&](TextMark const& old) { return old.overlaps(mark); });
        m_texts.push_back(std::move(mark));
    }
    std::vector<TextMark> const& texts() const { return m_texts; }

    bool operator==(Surface const&) const = default;

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
    std::vector<TextMark> m_texts;
};

}
