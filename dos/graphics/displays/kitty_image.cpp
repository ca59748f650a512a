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

    // The rectangle's pixels as RGB, compressed with zlib.
    std::string compressed_rgb(Surface const& surface, PixelRect rect)
    {
        std::string rgb;
        rgb.reserve(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 3);
        for (int y = rect.top; y < rect.top + rect.height; ++y) {
            std::uint8_t const* row
                = surface.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width());
            for (int x = rect.left; x < rect.left + rect.width; ++x) {
                Rgb const c = default_palette[row[x] & 0x0F];
                rgb += static_cast<char>(c.r);
                rgb += static_cast<char>(c.g);
                rgb += static_cast<char>(c.b);
            }
        }
        uLongf length = compressBound(static_cast<uLong>(rgb.size()));
        std::string out(length, '\0');
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                reinterpret_cast<Bytef const*>(rgb.data()), static_cast<uLong>(rgb.size()),
                Z_DEFAULT_COMPRESSION)
            != Z_OK)
            return {};
        out.resize(length);
        return out;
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

std::string KittyImage::whole(Surface const& surface, Size cells)
{
    if (surface.width() <= 0 || surface.height() <= 0 || cells.width <= 0 || cells.height <= 0)
        return {};
    std::string const data = compressed_rgb(surface, { 0, 0, surface.width(), surface.height() });
    if (data.empty())
        return {};
    return command("a=T,f=24,o=z,i=" + std::to_string(id) + ",s=" + std::to_string(surface.width())
            + ",v=" + std::to_string(surface.height()) + ",c=" + std::to_string(cells.width)
            + ",r=" + std::to_string(cells.height) + ",C=1",
        data);
}

std::string KittyImage::edit(Surface const& surface, PixelRect rect)
{
    std::string const data = compressed_rgb(surface, rect);
    if (data.empty())
        return {};
    // Frame 1 is the image itself; X=1 replaces its pixels instead of
    // blending over them.
    return command("a=f,r=1,X=1,f=24,o=z,i=" + std::to_string(id) + ",x=" + std::to_string(rect.left)
            + ",y=" + std::to_string(rect.top) + ",s=" + std::to_string(rect.width)
            + ",v=" + std::to_string(rect.height),
        data);
}

std::vector<PixelRect> KittyImage::bands(Damage const& damage)
{
    // Each command's own bytes count as this many pixels of area.
    constexpr long overhead = 4000;
    return damage_bands(damage, overhead);
}

std::string KittyImage::changes(Surface const& surface, Damage const& damage)
{
    std::string out;
    for (PixelRect const& band : bands(damage))
        out += edit(surface, band);
    return out;
}

}
