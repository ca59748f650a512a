#include "sixel_picture.h"

#include <algorithm>
#include <array>

namespace graphics::displays {

std::vector<SixelPicture::Reach> SixelPicture::reach(int source, int scaled)
{
    // Scaled pixel x spans [x·source, (x+1)·source) in units of 1/scaled
    // source pixels.
    std::vector<Reach> out(static_cast<std::size_t>(std::max(0, scaled)));
    for (int x = 0; x < scaled; ++x) {
        long long const start = static_cast<long long>(x) * source;
        long long const end = start + source;
        out[static_cast<std::size_t>(x)]
            = { static_cast<int>(start / scaled), static_cast<int>((end + scaled - 1) / scaled) };
    }
    return out;
}

void SixelPicture::set_geometry(Size picture, Size cells, Size cell_pixels)
{
    m_picture = picture;
    m_cells = cells;
    m_cell_pixels = cell_pixels;
    bool const known = picture.width > 0 && picture.height > 0 && cells.width > 0 && cells.height > 0
        && cell_pixels.width > 0 && cell_pixels.height > 0;
    m_across = known ? reach(picture.width, cells.width * cell_pixels.width) : std::vector<Reach> {};
    m_down = known ? reach(picture.height, cells.height * cell_pixels.height) : std::vector<Reach> {};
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

}

std::string SixelPicture::band(Surface const& surface, int first, int count) const
{
    if (m_across.empty() || m_down.empty() || surface.width() != m_picture.width
        || surface.height() != m_picture.height)
        return {};
    first = std::clamp(first, 0, m_cells.height);
    count = std::clamp(count, 0, m_cells.height - first);
    if (count == 0)
        return {};

    // The band scaled to the box's pixels. A scaled pixel takes the colour
    // that covers most of its source pixels other than the background
    // (colour 0), so that one-pixel lines stay whole when reduced.
    int const width = static_cast<int>(m_across.size());
    int const top = first * m_cell_pixels.height;
    int const height = count * m_cell_pixels.height;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint16_t used = 0;
    for (int y = 0; y < height; ++y) {
        Reach const down = m_down[static_cast<std::size_t>(top + y)];
        for (int x = 0; x < width; ++x) {
            Reach const across = m_across[static_cast<std::size_t>(x)];
            std::uint8_t colour = surface.at(across.first, down.first) & 0x0F;
            int const area = (across.last - across.first) * (down.last - down.first);
            if (area > 1 && area <= 9) {
                // Mostly a few pixels: count them among themselves.
                std::array<std::uint8_t, 9> seen {};
                int n = 0;
                for (int sy = down.first; sy < down.last; ++sy)
                    for (int sx = across.first; sx < across.last; ++sx)
                        seen[static_cast<std::size_t>(n++)] = surface.at(sx, sy) & 0x0F;
                colour = 0;
                int best = 0;
                for (int i = 0; i < n; ++i) {
                    std::uint8_t const c = seen[static_cast<std::size_t>(i)];
                    if (c == 0)
                        continue;
                    int const count = static_cast<int>(std::count(seen.begin(), seen.begin() + n, c));
                    if (count > best) {
                        best = count;
                        colour = c;
                    }
                }
            } else if (area > 9) {
                std::array<int, 16> weight {};
                for (int sy = down.first; sy < down.last; ++sy)
                    for (int sx = across.first; sx < across.last; ++sx)
                        ++weight[surface.at(sx, sy) & 0x0F];
                if (weight[0] < area)
                    weight[0] = 0;
                colour = static_cast<std::uint8_t>(
                    std::max_element(weight.begin(), weight.end()) - weight.begin());
            }
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                + static_cast<std::size_t>(x)]
                = colour;
            used |= static_cast<std::uint16_t>(1u << colour);
        }
    }

    // Pixels no colour sets stay as they are (P2 = 1): the last row of
    // sixels, which may reach past the band, leaves the cells below alone.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (int c = 0; c < 16; ++c) {
        if (!(used & (1u << c)))
            continue;
        Rgb const rgb = default_palette[static_cast<std::size_t>(c)];
        out += "#" + std::to_string(c) + ";2;" + std::to_string(percent(rgb.r)) + ";"
            + std::to_string(percent(rgb.g)) + ";" + std::to_string(percent(rgb.b));
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width));
    for (int row = 0; row < height; row += 6) {
        int const rows = std::min(6, height - row);
        std::uint16_t present = 0;
        for (int j = 0; j < rows; ++j)
            for (int x = 0; x < width; ++x)
                present |= static_cast<std::uint16_t>(
                    1u << pixels[static_cast<std::size_t>(row + j) * static_cast<std::size_t>(width)
                        + static_cast<std::size_t>(x)]);
        bool first_colour = true;
        for (int c = 0; c < 16; ++c) {
            if (!(present & (1u << c)))
                continue;
            std::fill(bits.begin(), bits.end(), 0);
            for (int j = 0; j < rows; ++j) {
                std::uint8_t const* line
                    = pixels.data() + static_cast<std::size_t>(row + j) * static_cast<std::size_t>(width);
                for (int x = 0; x < width; ++x)
                    if (line[x] == c)
                        bits[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1u << j);
            }
            // Trailing empty sixels need not be sent.
            int end = width;
            while (end > 0 && bits[static_cast<std::size_t>(end - 1)] == 0)
                --end;
            if (!first_colour)
                out += '$';
            first_colour = false;
            out += '#';
            out += std::to_string(c);
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end
                    && bits[static_cast<std::size_t>(x + run)] == bits[static_cast<std::size_t>(x)])
                    ++run;
                append_run(out, static_cast<char>('?' + bits[static_cast<std::size_t>(x)]), run);
                x += run;
            }
        }
        if (row + 6 < height)
            out += '-';
    }
    out += "\x1b\\";
    return out;
}

std::vector<SixelPicture::Rows> SixelPicture::changed(Damage const& damage) const
{
    std::vector<Rows> runs;
    if (m_down.empty() || damage.height() != m_picture.height)
        return runs;
    int const cell_height = m_cell_pixels.height;
    for (int r = 0; r < m_cells.height; ++r) {
        // The source rows this row of cells is scaled from.
        int const from = m_down[static_cast<std::size_t>(r * cell_height)].first;
        int const to = m_down[static_cast<std::size_t>((r + 1) * cell_height - 1)].last;
        bool changed = false;
        for (int y = std::max(from, damage.top()); y < std::min(to, damage.bottom()) && !changed; ++y)
            changed = !damage.row(y).empty();
        if (!changed)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().count == r)
            ++runs.back().count;
        else
            runs.push_back({ r, 1 });
    }
    return runs;
}

}
