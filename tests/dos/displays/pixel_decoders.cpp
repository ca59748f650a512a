/*
 * Turns kitty graphics commands and sixel images back into palette colour numbers, so that tests
 * can compare what a terminal would show with the picture that was encoded. Kitty output goes
 * through two stages: read_kitty joins the chunks and undoes base64 and zlib, then apply_kitty
 * paints the payload as raw RGB or by way of the PNG reader. Sixel output takes one pass, in which
 * apply_sixel_output works out each image's position and apply_sixel parses and paints it. Colours
 * are looked up in default_palette, and a colour that is painted but not found there counts as a
 * failure, as malformed input does.
 */
#include "pixel_decoders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

using namespace graphics;

namespace {

// Collects six bits a character and emits a byte whenever eight are waiting. For "Zg==", Z is 25
// and g is 32, so bits is 25 * 64 + 32 = 1632 with count 12; the byte is 1632 >> 4 = 102, "f". The
// four bits left over are padding and are dropped. Any character outside the alphabet, a line
// break included, refuses the whole text.
std::optional<std::string> unbase64(std::string const& text)
{
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            return std::nullopt;
        // Bytes already emitted are not masked off: they shift out of the top of the unsigned
        // value, and at most 12 bits are still wanted at a time.
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// A zlib stream does not say how large its plain data is, so the buffer starts at 1 MiB and
// doubles, starting over each time, until the result fits.
std::optional<std::string> inflate_all(std::string const& data)
{
    std::string out(1 << 20, '\0');
    for (;;) {
        // uncompress reads the room available from length and writes the size produced back to it,
        // so it has to be set afresh on each round.
        uLongf length = static_cast<uLongf>(out.size());
        int const result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
            reinterpret_cast<Bytef const*>(data.data()), static_cast<uLong>(data.size()));
        if (result == Z_OK) {
            out.resize(length);
            return out;
        }
        if (result != Z_BUF_ERROR)
            return std::nullopt;
        out.resize(out.size() * 2);
    }
}

// The palette colour within `slack` of each value (sixel colours come in
// whole percents).
std::optional<std::uint8_t> palette_index(int r, int g, int b, int slack = 0)
{
    // The lowest matching entry wins when several colours lie within the slack.
    for (std::size_t i = 0; i < default_palette.size(); ++i)
        if (std::abs(default_palette[i].r - r) <= slack && std::abs(default_palette[i].g - g) <= slack
            && std::abs(default_palette[i].b - b) <= slack)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}

std::optional<std::vector<KittyCommand>> read_kitty(std::string const& output)
{
    std::vector<KittyCommand> commands;
    std::string payload;
    bool open = false;
    std::size_t at = 0;
    while ((at = output.find("\x1b_G", at)) != std::string::npos) {
        std::size_t const end = output.find("\x1b\\", at);
        if (end == std::string::npos)
            return std::nullopt;
        // Skips the three bytes of the introducer and stops before the terminator, leaving
        // "keys;payload", or the keys alone when there is no semicolon.
        std::string const body = output.substr(at + 3, end - at - 3);
        at = end + 2;
        std::size_t const semicolon = body.find(';');
        std::string const keys = body.substr(0, semicolon);
        // Only the first chunk of a command adds an entry and gives it its keys; the chunks that
        // follow add nothing but payload.
        if (!open) {
            commands.push_back({ keys, {} });
            payload.clear();
        }
        if (semicolon != std::string::npos)
            payload += body.substr(semicolon + 1);
        // m=1 announces another chunk. Decoding waits for the last one, so the joined text is
        // decoded as a single base64 string and a single zlib stream.
        open = keys.find("m=1") != std::string::npos;
        if (!open) {
            auto const raw = unbase64(payload);
            if (!raw)
                return std::nullopt;
            KittyCommand& command = commands.back();
            if (command.keys.find("o=z") != std::string::npos) {
                auto const plain = inflate_all(*raw);
                if (!plain)
                    return std::nullopt;
                command.data = *plain;
            } else {
                command.data = *raw;
            }
        }
    }
    // The output ended while a further chunk was still promised.
    if (open)
        return std::nullopt;
    return commands;
}

// Compares whole comma-separated items from their start, so "x" matches neither "X=1" nor the tail
// of a longer key. In "a=f,r=1", the key "r" skips "a=f", moves to offset 4 and gives 1. A value
// that is not a number, such as the T of "a=T", reads as 0, not -1.
long kitty_key(KittyCommand const& command, char const* key)
{
    std::string const wanted = std::string(key) + "=";
    std::size_t at = 0;
    while (at < command.keys.size()) {
        std::size_t const comma = command.keys.find(',', at);
        std::string const item
            = command.keys.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item.rfind(wanted, 0) == 0)
            return std::strtol(item.c_str() + wanted.size(), nullptr, 10);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return -1;
}

namespace {

// The caller must make sure that four bytes exist at `at`. Reading them as unsigned char keeps
// bytes above 0x7F from being sign-extended into the higher ones.
std::uint32_t big_endian(std::string const& data, std::size_t at)
{
    auto const* p = reinterpret_cast<unsigned char const*>(data.data()) + at;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A PNG of palette colours as the encoders write it (unfiltered rows),
// each pixel its palette colour number, or nothing where it is fully
// transparent. Anything else (other colour types, filters, a colour
// outside the palette, partial transparency, a bad CRC) is refused.
struct PngPicture {
    // Both stay 0 until an IHDR chunk is read, which is how a file without one gets refused.
    long width = 0, height = 0;
    // Row by row from the top, so pixel (x, y) is at y * width + x.
    std::vector<std::optional<std::uint8_t>> pixels;
};
std::optional<PngPicture> read_png(std::string const& file)
{
    if (file.rfind("\x89PNG\r\n\x1a\n", 0) != 0)
        return std::nullopt;
    PngPicture png;
    int depth = 0;
    std::vector<std::optional<std::uint8_t>> colours; // by palette entry
    std::string alpha, compressed;
    bool ended = false;
    for (std::size_t at = 8; at < file.size() && !ended;) {
        // A chunk has 12 bytes besides its data: four each for the length, the type and the CRC.
        if (at + 12 > file.size())
            return std::nullopt;
        std::size_t const length = big_endian(file, at);
        if (at + 12 + length > file.size())
            return std::nullopt;
        std::string const type = file.substr(at + 4, 4);
        std::string const data = file.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field, hence the start at offset
        // 4 and the length + 4 bytes.
        auto const crc = crc32(0, reinterpret_cast<Bytef const*>(file.data() + at + 4), uInt(length + 4));
        if (crc != big_endian(file, at + 8 + length))
            return std::nullopt;
        at += 12 + length;
        if (type == "IHDR") {
            // Byte 9 is the colour type, 3 meaning palette; the next three are compression, filter
            // method and interlacing, accepted only as 0.
            if (length != 13 || data[9] != 3 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return std::nullopt;
            png.width = big_endian(data, 0);
            png.height = big_endian(data, 4);
            depth = data[8];
            if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
                return std::nullopt;
        } else if (type == "PLTE") {
            for (std::size_t i = 0; i + 3 <= data.size(); i += 3) {
                auto const* c = reinterpret_cast<unsigned char const*>(data.data()) + i;
                // A colour outside the palette still takes its place, empty, so that later entry
                // numbers stay right. It is refused only if an opaque pixel uses it, which lets a
                // fully transparent entry hold any colour.
                colours.push_back(palette_index(c[0], c[1], c[2]));
            }
        } else if (type == "tRNS") {
            alpha = data;
        } else if (type == "IDAT") {
            // The image data may be split over several IDAT chunks that form one zlib stream, so
            // it is inflated only after the loop.
            compressed += data;
        } else if (type == "IEND") {
            ended = true;
        }
    }
    auto const raw = inflate_all(compressed);
    // One filter byte, then the pixels packed and rounded up to whole bytes: 13 pixels at 4 bits
    // are 52 bits, (52 + 7) / 8 = 7 bytes, so the stride is 8.
    std::size_t const stride = 1 + (std::size_t(png.width) * std::size_t(depth) + 7) / 8;
    // Requiring the exact inflated size is what keeps the row reads below within the buffer.
    if (!ended || png.width <= 0 || png.height <= 0 || colours.empty() || alpha.size() > colours.size()
        || !raw || raw->size() != stride * std::size_t(png.height))
        return std::nullopt;
    for (long y = 0; y < png.height; ++y) {
        auto const* row = reinterpret_cast<unsigned char const*>(raw->data()) + std::size_t(y) * stride;
        if (row[0] != 0)
            return std::nullopt;
        for (long x = 0; x < png.width; ++x) {
            long const bit = x * depth;
            // The leftmost pixel sits in the highest bits of a byte. At depth 2, x = 5 gives bit
            // 10: byte 1 of the row data, shifted right by 8 - 2 - 2 = 4 and masked with 3.
            std::size_t const entry = (row[1 + bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
            if (entry >= colours.size())
                return std::nullopt;
            // tRNS may be shorter than the palette; entries past its end are opaque.
            unsigned char const a = entry < alpha.size() ? static_cast<unsigned char>(alpha[entry]) : 255;
            if (a == 0) {
                png.pixels.push_back(std::nullopt);
                continue;
            }
            if (a != 255 || !colours[entry])
                return std::nullopt;
            png.pixels.push_back(colours[entry]);
        }
    }
    return png;
}

}

// Pixels are painted as they are checked, so a false return can leave the picture partly changed.
bool apply_kitty(KittyCommand const& command, Surface& picture)
{
    // A missing key reads as -1, which the max turns into offset 0.
    long const x = std::max(0L, kitty_key(command, "x"));
    long const y = std::max(0L, kitty_key(command, "y"));
    if (kitty_key(command, "f") == 100) {
        auto const png = read_png(command.data);
        if (!png)
            return false;
        // Blended over the image (an edit without X=1): transparent pixels
        // leave it alone. Replacing, or as a new image, they would be holes.
        bool const blended = command.keys.starts_with("a=f") && kitty_key(command, "X") != 1;
        for (long j = 0; j < png->height; ++j)
            for (long i = 0; i < png->width; ++i) {
                auto const colour = png->pixels[std::size_t(j * png->width + i)];
                // Transparent pixels have to lie inside the picture too, although they paint
                // nothing.
                if (!picture.contains(int(x + i), int(y + j)) || (!colour && !blended))
                    return false;
                if (colour)
                    picture.set(int(x + i), int(y + j), *colour);
            }
        return true;
    }
    if (kitty_key(command, "f") != 24)
        return false;
    long const w = kitty_key(command, "s");
    long const h = kitty_key(command, "v");
    // Exactly three bytes a pixel, checked before the loop indexes into the data.
    if (w <= 0 || h <= 0 || command.data.size() != static_cast<std::size_t>(w * h * 3))
        return false;
    for (long j = 0; j < h; ++j)
        for (long i = 0; i < w; ++i) {
            auto const* p = reinterpret_cast<unsigned char const*>(command.data.data()) + (j * w + i) * 3;
            auto const index = palette_index(p[0], p[1], p[2]);
            if (!index || !picture.contains(int(x + i), int(y + j)))
                return false;
            picture.set(int(x + i), int(y + j), *index);
        }
    return true;
}

// Parses the whole image into a list of pixels first, then lays the background, then paints the
// list. The background of replaces_cells depends on how far the pixels reach, and every refusal
// comes before the first paint, so a false return leaves the picture untouched.
bool apply_sixel(std::string const& image, Surface& picture, int left, int top,
    graphics::displays::SixelLayering layering, graphics::displays::Size cell)
{
    using graphics::displays::SixelLayering;
    if (image.rfind("\x1bP", 0) != 0 || image.size() < 4 || image.substr(image.size() - 2) != "\x1b\\")
        return false;
    std::size_t at = image.find('q');
    if (at == std::string::npos)
        return false;
    // P2 = 1 leaves the pixels no sixel sets alone; otherwise the image's
    // raster is filled with the background first.
    int parameters[3] = { 0, 0, 0 };
    // Parameters that are absent keep their 0; "0;1;0q" sets the second to 1, which makes the
    // background transparent.
    std::sscanf(image.c_str() + 2, "%d;%d;%d", &parameters[0], &parameters[1], &parameters[2]);
    bool const transparent = parameters[1] == 1;
    ++at;
    // Gives 0 and does not advance when no digit follows.
    auto number = [&]() {
        int n = 0;
        while (at < image.size() && image[at] >= '0' && image[at] <= '9')
            n = n * 10 + (image[at++] - '0');
        return n;
    };
    std::map<int, std::uint8_t> registers;
    int colour = -1, x = 0, band = 0;
    int raster_width = 0, raster_height = 0;
    // One pixel to paint, relative to the image's top-left corner.
    struct Set {
        int x, y;
        std::uint8_t colour;
    };
    std::vector<Set> sets;
    // The last two bytes are the terminator, not picture data.
    while (at < image.size() - 2) {
        char const c = image[at];
        if (c == '"') { // raster attributes
            ++at;
            int raster[4] = { 0, 0, 0, 0 };
            for (int i = 0; i < 4; ++i) {
                raster[i] = number();
                if (at < image.size() && image[at] == ';')
                    ++at;
            }
            raster_width = raster[2];
            raster_height = raster[3];
        } else if (c == '#') {
            ++at;
            int const n = number();
            // A semicolon after the register number means a definition follows; without one the
            // register is merely selected. A definition selects its register as well.
            if (image[at] == ';') {
                ++at;
                int v[4];
                for (int i = 0; i < 4; ++i) {
                    v[i] = number();
                    if (i < 3 && image[at++] != ';')
                        return false;
                }
                auto const scale = [](int p) { return (p * 255 + 50) / 100; };
                // Whole percents miss the exact component slightly: 170 of 255 is sent as 67
                // percent and comes back as (67 * 255 + 50) / 100 = 171. The slack of 3 absorbs
                // that.
                auto const index = palette_index(scale(v[1]), scale(v[2]), scale(v[3]), 3);
                if (v[0] != 2 || !index)
                    return false;
                registers[n] = *index;
            }
            // Checked before the lookup, as operator[] would silently create the register with
            // colour 0.
            if (!registers.count(n))
                return false;
            colour = registers[n];
        } else if (c == '$') {
            x = 0;
            ++at;
        } else if (c == '-') {
            x = 0;
            band += 6;
            ++at;
        } else {
            int repeat = 1;
            if (c == '!') {
                ++at;
                repeat = number();
            }
            char const sixel = image[at++];
            // Also refuses any character not handled above, and pixels sent before a colour is
            // selected.
            if (sixel < '?' || sixel > '~' || colour < 0)
                return false;
            // The lowest bit is the top row of the band: "B" is 66 - 63 = 3, which sets the first
            // two rows. A repeat count paints the same column that many times, side by side.
            for (int r = 0; r < repeat; ++r, ++x)
                for (int bit = 0; bit < 6; ++bit)
                    if ((sixel - '?') & (1 << bit))
                        sets.push_back({ x, band + bit, static_cast<std::uint8_t>(colour) });
        }
    }
    auto fill = [&](int from_x, int from_y, int width, int height, std::uint8_t colour) {
        for (int y = from_y; y < from_y + height; ++y)
            for (int x = from_x; x < from_x + width; ++x)
                picture.set(x, y, colour);
    };
    // No limit unless the layering cuts the image off below its last band.
    int shown_height = std::numeric_limits<int>::max();
    switch (layering) {
    case SixelLayering::keeps_unset:
        if (!transparent)
            fill(left, top, raster_width, raster_height, 0);
        break;
    case SixelLayering::paints_bands:
        // Black up to the end of the raster's last band; nothing below.
        shown_height = (raster_height + 5) / 6 * 6;
        // The height is rounded up to whole bands of six: a raster of 20 rows gives (20 + 5) / 6 *
        // 6 = 24, and pixels from row 24 on are dropped when the list is painted.
        fill(left, top, raster_width, shown_height, 0);
        break;
    case SixelLayering::replaces_cells: {
        // Every cell the image reaches shows the terminal's background
        // (white) where the image sets no pixel.
        if (cell.width <= 0 || cell.height <= 0)
            return false;
        // Pixels may lie beyond the declared raster, so the reach is the larger of the two.
        int right = left + raster_width, bottom = top + raster_height;
        for (Set const& set : sets) {
            right = std::max(right, left + set.x + 1);
            bottom = std::max(bottom, top + set.y + 1);
        }
        // The left and top edges round down to a cell, the right and bottom up. With cells of
        // 10x20, an image of 4x11 at (600, 460) ends at (604, 471) and blanks everything from
        // (600, 460) to (610, 480).
        int const cell_left = left / cell.width * cell.width, cell_top = top / cell.height * cell.height;
        int const cell_right = (right + cell.width - 1) / cell.width * cell.width;
        int const cell_bottom = (bottom + cell.height - 1) / cell.height * cell.height;
        fill(cell_left, cell_top, cell_right - cell_left, cell_bottom - cell_top, 15);
        break;
    }
    }
    // Painted in stream order, so where two colours set the same pixel the later one stays.
    for (Set const& set : sets)
        if (set.y < shown_height)
            picture.set(left + set.x, top + set.y, set.colour);
    return true;
}

// Stops at the first image that cannot be placed or parsed; those before it stay painted.
bool apply_sixel_output(std::string const& output, Surface& picture, graphics::displays::CellBox box,
    graphics::displays::Size cell, graphics::displays::SixelLayering layering)
{
    for (std::size_t at = 0; (at = output.find("\x1bP", at)) != std::string::npos;) {
        std::size_t const end = output.find("\x1b\\", at);
        // Searches backwards for the nearest control sequence before the image, which has to be
        // its cursor move.
        std::size_t const move = output.rfind("\x1b[", at);
        if (end == std::string::npos || move == std::string::npos)
            return false;
        int row = 0, column = 0;
        if (std::sscanf(output.c_str() + move, "\x1b[%d;%dH", &row, &column) != 2)
            return false;
        // Cursor positions count from 1 and from the screen's corner, not the box's. Column 69
        // with the box at column 8 and cells 10 wide gives (69 - 1 - 8) * 10 = 600.
        if (!apply_sixel(output.substr(at, end + 2 - at), picture, (column - 1 - box.column) * cell.width,
                (row - 1 - box.row) * cell.height, layering, cell))
            return false;
        at = end + 2;
    }
    return true;
}

// Asks the scaler for one pixel at a time, which gives the tests a reference to hold its
// rectangle-at-once scaling against.
Surface scaled(graphics::displays::Downscaler const& scaler, Surface const& surface)
{
    Surface out(scaler.target().width, scaler.target().height);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.set(x, y, scaler.pixel(surface, x, y));
    return out;
}
