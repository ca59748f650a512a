#pragma once

#include <array>
#include <cstdint>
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
    std::vector<std::uint8_t> const& pixels() const { return m_pixels; }

    bool operator==(Surface const&) const = default;

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};

}
