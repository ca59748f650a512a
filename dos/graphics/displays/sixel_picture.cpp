#include "sixel_picture.h"

#include <algorithm>
#include <array>

namespace graphics::displays {

void SixelPicture::set_geometry(CellBox box, Size cell_pixels)
{
    m_box = box;
    m_cell_pixels = cell_pixels;
    m_scaler = {};
}

Downscaler const& SixelPicture::scaler(Surface const& surface)
{
    Size const source { surface.width(), surface.height() };
    Size const target { m_box.columns * m_cell_pixels.width, m_box.rows * m_cell_pixels.height };
    if (m_scaler.source() != source || m_scaler.target() != target)
        m_scaler = Downscaler(source, target);
    return m_scaler;
}

namespace {

    // Percent, as sixel colour registers take them.
    int percent(std::uint8_t value) { return (value * 100 + 127) / 255; }

    void append_run(std::string& out, char sixel, int count)
    {
        if (count > 3) {
            out += '!';
            out += std::to_string(count);
            out += sixel;
        } else {
            out.append(static_cast<std::size_t>(count), sixel);
        }
    }

    bool usable(CellBox box, Size cell_pixels, Surface const& surface)
    {
        return box.columns > 0 && box.rows > 0 && cell_pixels.width > 0 && cell_pixels.height > 0
            && surface.width() > 0 && surface.height() > 0;
    }

}

std::string SixelPicture::image(Surface const& surface, PixelRect cells)
{
    if (!usable(m_box, m_cell_pixels, surface))
        return {};
    cells.left = std::clamp(cells.left, 0, m_box.columns);
    cells.top = std::clamp(cells.top, 0, m_box.rows);
    cells.width = std::clamp(cells.width, 0, m_box.columns - cells.left);
    cells.height = std::clamp(cells.height, 0, m_box.rows - cells.top);
    if (cells.width == 0 || cells.height == 0)
        return {};
    int const width = cells.width * m_cell_pixels.width;
    int const height = cells.height * m_cell_pixels.height;
    scaler(surface).scale(surface,
        { cells.left * m_cell_pixels.width, cells.top * m_cell_pixels.height, width, height }, m_pixels);

    std::uint16_t used = 0;
    for (std::uint8_t const p : m_pixels)
        used |= static_cast<std::uint16_t>(1u << p);
    // Pixels no colour sets stay as they are (P2 = 1): the last row of
    // sixels, which may reach past the image, leaves the cells below alone.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (int c = 0; c < 16; ++c) {
        if (!(used & (1u << c)))
            continue;
        Rgb const rgb = default_palette[static_cast<std::size_t>(c)];
        out += "#" + std::to_string(c) + ";2;" + std::to_string(percent(rgb.r)) + ";"
            + std::to_string(percent(rgb.g)) + ";" + std::to_string(percent(rgb.b));
    }
    // Each row of sixels in one pass over its pixels: the six bits of every
    // colour at every column.
    auto const w = static_cast<std::size_t>(width);
    m_bits.resize(16 * w);
    for (int row = 0; row < height; row += 6) {
        int const rows = std::min(6, height - row);
        std::fill(m_bits.begin(), m_bits.end(), 0);
        std::array<int, 16> ends {}; // one past the last column each colour sets
        std::uint16_t present = 0;
        for (int j = 0; j < rows; ++j) {
            std::uint8_t const* line = m_pixels.data() + static_cast<std::size_t>(row + j) * w;
            for (std::size_t x = 0; x < w; ++x)
                m_bits[line[x] * w + x] |= static_cast<std::uint8_t>(1u << j);
        }
        for (int c = 0; c < 16; ++c) {
            std::uint8_t const* bits = m_bits.data() + static_cast<std::size_t>(c) * w;
            int end = width;
            while (end > 0 && bits[end - 1] == 0)
                --end;
            ends[static_cast<std::size_t>(c)] = end;
            if (end > 0)
                present |= static_cast<std::uint16_t>(1u << c);
        }
        bool first_colour = true;
        for (int c = 0; c < 16; ++c) {
            if (!(present & (1u << c)))
                continue;
            std::uint8_t const* bits = m_bits.data() + static_cast<std::size_t>(c) * w;
            if (!first_colour)
                out += '$';
            first_colour = false;
            out += '#';
            out += std::to_string(c);
            int const end = ends[static_cast<std::size_t>(c)];
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && bits[x + run] == bits[x])
                    ++run;
                append_run(out, static_cast<char>('?' + bits[x]), run);
                x += run;
            }
        }
        if (row + 6 < height)
            out += '-';
    }
    out += "\x1b\\";
    return out;
}

std::vector<PixelRect> SixelPicture::changed(Surface const& surface, Damage const& damage)
{
    if (!usable(m_box, m_cell_pixels, surface))
        return {};
    Damage const reached = scaler(surface).reached(damage);
    // The damage in cells.
    Damage cells(m_box.rows, 1);
    int const cw = m_cell_pixels.width, ch = m_cell_pixels.height;
    for (int y = reached.top(); y < reached.bottom(); ++y)
        for (Span const span : reached.spans(y))
            cells.add(y / ch, span.left / cw, (span.right + cw - 1) / cw);
    // An image of its own costs about its header and colours: some cells.
    constexpr long overhead = 6;
    return damage_rects(cells, overhead);
}

std::string SixelPicture::frame(Surface const& surface, Damage const* damage)
{
    if (!damage)
        return cursor_to(m_box.column, m_box.row) + image(surface, { 0, 0, m_box.columns, m_box.rows });
    std::string out;
    for (PixelRect const& cells : changed(surface, *damage))
        out += cursor_to(m_box.column + cells.left, m_box.row + cells.top) + image(surface, cells);
    return out;
}

}
