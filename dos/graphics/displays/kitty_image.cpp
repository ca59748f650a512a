#include "kitty_image.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace graphics::displays {

std::string base64(std::string_view data)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        auto const n = static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8
            | static_cast<unsigned char>(data[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    if (std::size_t const left = data.size() - i; left > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16;
        if (left == 2)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += left == 2 ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

namespace {

    // A command with its payload, in the chunks of at most 4096 characters
    // the protocol allows; the keys go with the first chunk only.
    std::string command(std::string const& keys, std::string_view payload)
    {
        constexpr std::size_t chunk = 4096;
        std::string const data = base64(payload);
        std::string out;
        std::size_t at = 0;
        do {
            std::size_t const size = std::min(chunk, data.size() - at);
            bool const more = at + size < data.size();
            out += "\x1b_G";
            if (at == 0)
                out += keys + ",";
            // The last chunk says so, unless it is the only one: m=0 is
            // the default.
            if (more)
                out += "m=1,";
            else if (at > 0)
                out += "m=0,";
            // No replies: they would arrive as keys.
            out += "q=2;";
            out.append(data, at, size);
            out += "\x1b\\";
            at += size;
        } while (at < data.size());
        return out;
    }

}

std::string KittyImage::forget() { return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\"; }

bool KittyImage::edits_known(char** environment)
{
    for (char** entry = environment; entry && *entry; ++entry) {
        std::string_view const variable = *entry;
        if (variable.starts_with("KITTY_WINDOW_ID=") || variable == "TERM=xterm-kitty")
            return true;
    }
    return false;
}

void KittyImage::set_geometry(CellBox box, Size cell_pixels)
{
    m_box = box;
    m_cell_pixels = cell_pixels;
    m_scaler = {};
    m_shown.clear();
}

Size KittyImage::image_size() const
{
    return { m_box.columns * m_cell_pixels.width, m_box.rows * m_cell_pixels.height };
}

Downscaler const& KittyImage::scaler(Surface const& surface)
{
    Size const source { surface.width(), surface.height() };
    Size const target = image_size();
    if (m_scaler.source() != source || m_scaler.target() != target)
        m_scaler = Downscaler(source, target);
    return m_scaler;
}

std::string KittyImage::whole(Surface const& surface)
{
    Size const size = image_size();
    m_shown.clear();
    if (surface.width() <= 0 || surface.height() <= 0 || size.width <= 0 || size.height <= 0)
        return {};
    scaler(surface).scale(surface, { 0, 0, size.width, size.height }, m_pixels);
    std::string rgb(m_pixels.size() * 3, '\0');
    char* at = rgb.data();
    for (std::uint8_t const p : m_pixels) {
        Rgb const c = default_palette[p & 0x0F];
        *at++ = static_cast<char>(c.r);
        *at++ = static_cast<char>(c.g);
        *at++ = static_cast<char>(c.b);
    }
    std::string const data = zlib_stream(rgb, kitty_compression);
    if (data.empty())
        return {};
    m_shown = m_pixels;
    m_changes = Damage(size.height);
    m_colours = 0;
    m_counts = {};
    return command("a=T,f=24,o=z,i=" + std::to_string(id) + ",s=" + std::to_string(size.width)
            + ",v=" + std::to_string(size.height) + ",c=" + std::to_string(m_box.columns)
            + ",r=" + std::to_string(m_box.rows) + ",C=1",
        data);
}

// Scales a rectangle of the image and marks the pixels in it that differ
// from those shown, taking their new colours as shown.
void KittyImage::take(Surface const& surface, PixelRect rect)
{
    Size const size = image_size();
    rect.width = std::min(rect.width, size.width - rect.left);
    rect.height = std::min(rect.height, size.height - rect.top);
    if (m_shown.empty() || rect.left < 0 || rect.top < 0 || rect.width <= 0 || rect.height <= 0)
        return;
    scaler(surface).scale(surface, rect, m_pixels);
    std::uint8_t const* next = m_pixels.data();
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        std::uint8_t* shown
            = m_shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width);
        int first = -1, last = -1;
        int const end = rect.left + rect.width;
        for (int x = rect.left; x < end; ++x, ++next) {
            // Most of a rectangle is as it was: eight pixels compared at once.
            if (end - x >= 8) {
                std::uint64_t now, then;
                std::memcpy(&now, next, 8);
                std::memcpy(&then, shown + x, 8);
                if (now == then) {
                    x += 7;
                    next += 7;
                    continue;
                }
            }
            std::uint8_t const colour = *next & 0x0F;
            if ((shown[x] & 0x0F) == colour)
                continue;
            shown[x] = colour | changed_mark;
            m_colours |= 1U << colour;
            ++m_counts[colour];
            if (first < 0)
                first = x;
            last = x;
        }
        if (first >= 0)
            m_changes.add(y, first, last + 1);
    }
}

// The pixels marked changed as edits, the marks cleared: one over the
// rectangle that holds them all (what lies between costs next to nothing);
// but where most of them take one colour (an outline drawn again in
// another), those go as an edit of their own, one bit a pixel, compressed
// harder, and the rest beside it in a rectangle of their own.
std::string KittyImage::edits()
{
    if (m_changes.bottom() <= m_changes.top())
        return {};
    Size const size = image_size();
    std::size_t total = 0;
    int most = 0;
    for (int c = 0; c < 16; ++c) {
        total += m_counts[static_cast<std::size_t>(c)];
        if (m_counts[static_cast<std::size_t>(c)] > m_counts[static_cast<std::size_t>(most)])
            most = c;
    }
    std::size_t const most_count = m_counts[static_cast<std::size_t>(most)];
    int const group = most_count >= kitty_group_pixels && 2 * most_count > total ? most : -1;

    // The rectangles: of the group, and of the rest.
    PixelRect bounds[2] = { { size.width, size.height, 0, 0 }, { size.width, size.height, 0, 0 } };
    auto const grow = [](PixelRect& r, int x, int y) {
        // left, top, right, bottom while gathering
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.width = std::max(r.width, x + 1);
        r.height = std::max(r.height, y + 1);
    };
    for (int y = m_changes.top(); y < m_changes.bottom(); ++y) {
        std::uint8_t const* shown
            = m_shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width);
        for (Span const span : m_changes.spans(y)) {
            if (group < 0) {
                grow(bounds[1], span.left, y);
                grow(bounds[1], span.right - 1, y);
                continue;
            }
            for (int x = span.left; x < span.right; ++x)
                if (shown[x] & changed_mark)
                    grow(bounds[(shown[x] & 0x0F) == group ? 0 : 1], x, y);
        }
    }
    for (PixelRect& r : bounds) {
        r.width -= r.left;
        r.height -= r.top;
    }

    // Entry 0 is transparent: what did not change. The group's edit holds
    // its one colour; the other the rest.
    std::array<Rgb, 17> palette {};
    std::array<std::uint8_t, 16> entry {};
    int colours = 1;
    for (int c = 0; c < 16; ++c)
        if (c != group && (m_colours & (1U << c))) {
            entry[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(colours);
            palette[static_cast<std::size_t>(colours++)] = default_palette[static_cast<std::size_t>(c)];
        }
    std::optional<PalettePng> pngs[2];
    if (group >= 0)
        pngs[0].emplace(Size { bounds[0].width, bounds[0].height }, 2);
    if (bounds[1].width > 0 && bounds[1].height > 0)
        pngs[1].emplace(Size { bounds[1].width, bounds[1].height }, colours);
    for (int y = m_changes.top(); y < m_changes.bottom(); ++y) {
        std::uint8_t* shown
            = m_shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width);
        for (Span const span : m_changes.spans(y))
            for (int x = span.left; x < span.right; ++x)
                if (shown[x] & changed_mark) {
                    shown[x] &= 0x0F;
                    if (shown[x] == group)
                        pngs[0]->set(x - bounds[0].left, y - bounds[0].top, 1);
                    else
                        pngs[1]->set(x - bounds[1].left, y - bounds[1].top, entry[shown[x]]);
                }
    }
    m_changes.clear();
    m_colours = 0;
    m_counts = {};

    std::string out;
    for (int i = 0; i < 2; ++i) {
        if (!pngs[i])
            continue;
        std::array<Rgb, 2> const one { Rgb {},
            default_palette[static_cast<std::size_t>(std::max(group, 0))] };
        std::string const file = i == 0
            ? pngs[i]->file(std::span<Rgb const>(one), 1, kitty_group_compression)
            : pngs[i]->file(std::span<Rgb const>(palette.data(), static_cast<std::size_t>(colours)), 1,
                kitty_edit_compression);
        if (file.empty()) {
            // The terminal keeps what it had: send it whole next time.
            m_shown.clear();
            return {};
        }
        // Frame 1 is the image itself; the edit is blended over it, so its
        // transparent pixels leave the image as it was.
        out += command("a=f,r=1,f=100,i=" + std::to_string(id) + ",x=" + std::to_string(bounds[i].left)
                + ",y=" + std::to_string(bounds[i].top),
            file);
    }
    return out;
}

std::string KittyImage::edit(Surface const& surface, PixelRect rect)
{
    take(surface, rect);
    return edits();
}

std::vector<PixelRect> KittyImage::changed(Surface const& surface, Damage const& damage)
{
    if (m_box.columns <= 0 || m_box.rows <= 0 || m_cell_pixels.width <= 0 || m_cell_pixels.height <= 0)
        return {};
    return damage_rects(scaler(surface).reached(damage), kitty_band_overhead);
}

std::string KittyImage::frame(Surface const& surface, Damage const* damage)
{
    if (!damage || !m_edits
        || m_shown.size() != static_cast<std::size_t>(image_size().width) * image_size().height)
        return cursor_to(m_box.column, m_box.row) + whole(surface);
    // Only the pixels the damage reaches are scaled and compared, span by
    // span: the rectangles that hold them (changed()) are mostly pixels a
    // thin slanted line does not touch.
    if (m_box.columns > 0 && m_box.rows > 0 && m_cell_pixels.width > 0 && m_cell_pixels.height > 0) {
        Damage const reached = scaler(surface).reached(*damage);
        for (int y = reached.top(); y < reached.bottom(); ++y)
            for (Span const span : reached.spans(y))
                take(surface, { span.left, y, span.right - span.left, 1 });
    }
    return edits();
}

}
