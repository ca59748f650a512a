#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace graphics::displays {

std::string zlib_stream(std::string_view data, Compression compression)
{
    z_stream z {};
    // Memory level 4 rather than zlib's 8: a hash table of 4 KB instead of
    // 64 KB is cleared for each stream, and the pictures here (a whole one,
    // or a tick's edit) came out as small or smaller.
    if (deflateInit2(&z, compression.level, Z_DEFLATED, 15, 4, compression.strategy) != Z_OK)
        return {};
    // The level's other settings as zlib has them for level 9 (it tunes
    // only the slow levels alike).
    if (compression.chain > 0 && deflateTune(&z, 32, 258, 258, compression.chain) != Z_OK) {
        deflateEnd(&z);
        return {};
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    // Written through a buffer rather than into a string of the largest
    // size it could take, which would be filled first.
    std::string out;
    std::array<Bytef, 16384> buffer;
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        result = deflate(&z, Z_FINISH);
        out.append(reinterpret_cast<char const*>(buffer.data()), buffer.size() - z.avail_out);
    }
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string {};
}

namespace {

    int depth_for(int colours) { return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

    void put32(std::string& out, std::uint32_t value)
    {
        out += static_cast<char>(value >> 24);
        out += static_cast<char>(value >> 16);
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value);
    }

    // A chunk: length, type, data and the CRC of type and data.
    void chunk(std::string& out, char const (&type)[5], std::string_view data)
    {
        put32(out, static_cast<std::uint32_t>(data.size()));
        std::size_t const from = out.size();
        out.append(type, 4);
        out.append(data);
        auto const* typed = reinterpret_cast<Bytef const*>(out.data() + from);
        put32(out, static_cast<std::uint32_t>(crc32(0, typed, static_cast<uInt>(out.size() - from))));
    }

}

PalettePng::PalettePng(Size size, int colours)
    : m_size { std::max(0, size.width), std::max(0, size.height) }
    , m_depth(depth_for(colours))
    , m_stride(1 + (static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_depth) + 7) / 8)
    , m_rows(m_stride * static_cast<std::size_t>(m_size.height), 0) // filter 0: none
{
}

std::string PalettePng::file(std::span<Rgb const> palette, int clear, Compression compression) const
{
    if (m_size.width <= 0 || m_size.height <= 0 || palette.empty() || palette.size() > 256)
        return {};
    std::string const data = zlib_stream(
        std::string_view(reinterpret_cast<char const*>(m_rows.data()), m_rows.size()), compression);
    if (data.empty())
        return {};
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<std::uint32_t>(m_size.width));
    put32(header, static_cast<std::uint32_t>(m_size.height));
    header += static_cast<char>(m_depth);
    header += '\x03'; // palette colours
    header.append(3, '\0'); // deflate, adaptive filters, no interlace
    chunk(out, "IHDR", header);
    std::string colours;
    for (Rgb const c : palette) {
        colours += static_cast<char>(c.r);
        colours += static_cast<char>(c.g);
        colours += static_cast<char>(c.b);
    }
    chunk(out, "PLTE", colours);
    if (clear > 0)
        chunk(out, "tRNS",
            std::string(static_cast<std::size_t>(std::min<std::size_t>(clear, palette.size())), '\0'));
    chunk(out, "IDAT", data);
    chunk(out, "IEND", "");
    return out;
}

}
