#include "kitty_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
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

    // zlib data (what o=z takes) at the level and strategy chosen.
    std::string deflated(std::string_view data)
    {
        z_stream z {};
        if (deflateInit2(&z, kitty_compression.level, Z_DEFLATED, 15, 8, kitty_compression.strategy) != Z_OK)
            return {};
        std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        int const result = deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return result == Z_STREAM_END ? out : std::string {};
    }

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
            out += more ? "m=1" : "m=0";
            // No replies: they would arrive as keys.
            out += ",q=2;";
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
}

Downscaler const& KittyImage::scaler(Surface const& surface)
{
    Size const source { surface.width(), surface.height() };
    Size const target { m_box.columns * m_cell_pixels.width, m_box.rows * m_cell_pixels.height };
    if (m_scaler.source() != source || m_scaler.target() != target)
        m_scaler = Downscaler(source, target);
    return m_scaler;
}

// The rectangle's pixels of the image as RGB, compressed with zlib.
std::string KittyImage::compressed(Surface const& surface, PixelRect rect)
{
    scaler(surface).scale(surface, rect, m_pixels);
    std::string rgb(m_pixels.size() * 3, '\0');
    char* at = rgb.data();
    for (std::uint8_t const p : m_pixels) {
        Rgb const c = default_palette[p & 0x0F];
        *at++ = static_cast<char>(c.r);
        *at++ = static_cast<char>(c.g);
        *at++ = static_cast<char>(c.b);
    }
    return deflated(rgb);
}

std::string KittyImage::whole(Surface const& surface)
{
    Size const size { m_box.columns * m_cell_pixels.width, m_box.rows * m_cell_pixels.height };
    if (surface.width() <= 0 || surface.height() <= 0 || size.width <= 0 || size.height <= 0)
        return {};
    std::string const data = compressed(surface, { 0, 0, size.width, size.height });
    if (data.empty())
        return {};
    return command("a=T,f=24,o=z,i=" + std::to_string(id) + ",s=" + std::to_string(size.width)
            + ",v=" + std::to_string(size.height) + ",c=" + std::to_string(m_box.columns)
            + ",r=" + std::to_string(m_box.rows) + ",C=1",
        data);
}

std::string KittyImage::edit(Surface const& surface, PixelRect rect)
{
    std::string const data = compressed(surface, rect);
    if (data.empty())
        return {};
    // Frame 1 is the image itself; X=1 replaces its pixels instead of
    // blending over them.
    return command("a=f,r=1,X=1,f=24,o=z,i=" + std::to_string(id) + ",x=" + std::to_string(rect.left)
            + ",y=" + std::to_string(rect.top) + ",s=" + std::to_string(rect.width)
            + ",v=" + std::to_string(rect.height),
        data);
}

std::vector<PixelRect> KittyImage::changed(Surface const& surface, Damage const& damage)
{
    if (m_box.columns <= 0 || m_box.rows <= 0 || m_cell_pixels.width <= 0 || m_cell_pixels.height <= 0)
        return {};
    return damage_rects(scaler(surface).reached(damage), kitty_band_overhead);
}

std::string KittyImage::frame(Surface const& surface, Damage const* damage)
{
    if (!damage || !m_edits)
        return cursor_to(m_box.column, m_box.row) + whole(surface);
    std::string out;
    for (PixelRect const& rect : changed(surface, *damage))
        out += edit(surface, rect);
    return out;
}

}
