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

    std::string const& definition(int colour)
    {
        static std::array<std::string, 16> const definitions = [] {
            std::array<std::string, 16> out;
            for (std::size_t c = 0; c < out.size(); ++c) {
                Rgb const rgb = default_palette[c];
                out[c] = "#" + std::to_string(c) + ";2;" + std::to_string(percent(rgb.r)) + ";"
                    + std::to_string(percent(rgb.g)) + ";" + std::to_string(percent(rgb.b));
            }
            return out;
        }();
        return definitions[static_cast<std::size_t>(colour)];
    }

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

void SixelPicture::append_image(
    std::string& out, Surface const& surface, PixelRect rect, Damage const& reached)
{
    Downscaler const& scale = scaler(surface);
    auto const w = static_cast<std::size_t>(rect.width);
    int const right = rect.left + rect.width;
    // The pixels of the damage within the rectangle, scaled once, row by
    // row, and which colours they use: only those get a register.
    m_pieces.clear();
    m_pixels.clear();
    for (int y = rect.top; y < rect.top + rect.height; ++y)
        for (Span const span : reached.spans(y)) {
            int const left = std::max(span.left, rect.left), end = std::min(span.right, right);
            if (left >= end)
                continue;
            scale.scale(surface, { left, y, end - left, 1 }, m_row);
            m_pieces.push_back({ y, left - rect.left, m_pixels.size(), m_row.size() });
            m_pixels.insert(m_pixels.end(), m_row.begin(), m_row.end());
        }
    std::uint16_t used = 0;
    for (std::uint8_t const p : m_pixels)
        used |= static_cast<std::uint16_t>(1u << p);
    if (!used)
        return;

    // Pixels no colour sets stay as they are (P2 = 1).
    out += cursor_to(
        m_box.column + rect.left / m_cell_pixels.width, m_box.row + rect.top / m_cell_pixels.height);
    out += "\x1bP0;1;0q\"1;1;" + std::to_string(rect.width) + ";" + std::to_string(rect.height);
    for (int c = 0; c < 16; ++c)
        if (used & (1u << c))
            out += definition(c);
    // Each row of sixels in one pass over its spans: the six bits of every
    // colour at every column, each colour written from its first column
    // set to its last.
    m_bits.assign(16 * w, 0);
    std::size_t piece = 0;
    for (int row = rect.top; row < rect.top + rect.height; row += 6) {
        std::array<int, 16> first, last;
        first.fill(rect.width);
        last.fill(0);
        for (; piece < m_pieces.size() && m_pieces[piece].y < row + 6; ++piece) {
            Piece const& p = m_pieces[piece];
            auto const bit = static_cast<std::uint8_t>(1u << (p.y - row));
            std::uint8_t const* pixels = m_pixels.data() + p.at;
            for (std::size_t i = 0; i < p.count; ++i) {
                std::uint8_t const c = pixels[i];
                int const x = p.x + static_cast<int>(i);
                m_bits[c * w + static_cast<std::size_t>(x)] |= bit;
                first[c] = std::min(first[c], x);
                last[c] = std::max(last[c], x + 1);
            }
        }
        bool first_colour = true;
        for (int c = 0; c < 16; ++c) {
            auto const ci = static_cast<std::size_t>(c);
            if (first[ci] >= last[ci])
                continue;
            std::uint8_t* bits = m_bits.data() + ci * w;
            if (!first_colour)
                out += '$';
            first_colour = false;
            out += '#';
            out += std::to_string(c);
            append_run(out, '?', first[ci]);
            for (int x = first[ci]; x < last[ci];) {
                int run = 1;
                while (x + run < last[ci] && bits[x + run] == bits[x])
                    ++run;
                append_run(out, static_cast<char>('?' + bits[x]), run);
                x += run;
            }
            std::fill(bits + first[ci], bits + last[ci], 0);
        }
        if (row + 6 < rect.top + rect.height)
            out += '-';
    }
    out += "\x1b\\";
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
    int const cw = m_cell_pixels.width, ch = m_cell_pixels.height;
    PixelRect const rect { cells.left * cw, cells.top * ch, cells.width * cw, cells.height * ch };
    Damage all(m_box.rows * ch, 0);
    for (int y = rect.top; y < rect.top + rect.height; ++y)
        all.add(y, rect.left, rect.left + rect.width);
    std::string out;
    append_image(out, surface, rect, all);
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
    constexpr long overhead = 6;
    return damage_rects(cells, overhead);
}

namespace {

    // An image of its own costs a terminal about as much as composing this
    // many pixels more (xterm clears a buffer of its largest image for each
    // one), beside the bytes of its header.
    constexpr long image_overhead = 65536;

    long area(PixelRect const& r) { return static_cast<long>(r.width) * r.height; }

    PixelRect bounds(PixelRect const& a, PixelRect const& b)
    {
        int const left = std::min(a.left, b.left), top = std::min(a.top, b.top);
        int const right = std::max(a.left + a.width, b.left + b.width);
        int const bottom = std::max(a.top + a.height, b.top + b.height);
        return { left, top, right - left, bottom - top };
    }

}

std::vector<PixelRect> SixelPicture::images(Surface const& surface, Damage const& damage)
{
    if (!usable(m_box, m_cell_pixels, surface))
        return {};
    return images_of(scaler(surface).reached(damage));
}

std::vector<PixelRect> SixelPicture::images_of(Damage const& reached) const
{
    std::vector<PixelRect> rects = damage_rects(reached, image_overhead);
    // An image starts at a cell's top-left corner, where the cursor stands.
    int const cw = m_cell_pixels.width, ch = m_cell_pixels.height;
    for (PixelRect& r : rects) {
        int const left = r.left - r.left % cw, top = r.top - r.top % ch;
        r = { left, top, r.left + r.width - left, r.top + r.height - top };
    }
    // Two images become one where that costs less than the second image.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                PixelRect const both = bounds(rects[i], rects[j]);
                if (area(both) <= area(rects[i]) + area(rects[j]) + image_overhead) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    return rects;
}

std::string SixelPicture::frame(Surface const& surface, Damage const* damage)
{
    if (!damage)
        return cursor_to(m_box.column, m_box.row) + image(surface, { 0, 0, m_box.columns, m_box.rows });
    std::string out;
    // Konsole loses parts of older images under a smaller new one (and
    // paints their unset pixels black): there a change sends the whole
    // picture again, which takes the place of everything before it.
    if (m_layering == SixelLayering::paints_bands) {
        if (damage->empty() || changed(surface, *damage).empty())
            return out;
        return cursor_to(m_box.column, m_box.row) + image(surface, { 0, 0, m_box.columns, m_box.rows });
    }
    // A terminal that does not keep the pixels an image leaves unset gets
    // the cells the damage reaches, whole.
    if (m_layering != SixelLayering::keeps_unset) {
        for (PixelRect const& cells : changed(surface, *damage))
            out += cursor_to(m_box.column + cells.left, m_box.row + cells.top) + image(surface, cells);
        return out;
    }
    Damage const reached
        = usable(m_box, m_cell_pixels, surface) ? scaler(surface).reached(*damage) : Damage {};
    for (PixelRect const& rect : images(surface, *damage))
        append_image(out, surface, rect, reached);
    return out;
}

}
