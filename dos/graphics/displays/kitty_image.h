#pragma once

#include "damage.h"
#include "downscaler.h"
#include "encoder.h"
#include "png_writer.h"

#include <zlib.h>

#include <array>
#include <string>
#include <vector>

namespace graphics::displays {

// The picture as one image that a terminal speaking kitty's graphics protocol
// keeps, made at the size in pixels of its box of cells so that the terminal
// need not scale it: sent once whole, zlib-compressed; afterwards only the
// pixels that changed are written into it in place, so the terminal never
// shows it half sent or gone. An edit is a PNG of a few palette colours in
// which every pixel that did not change is transparent: the terminal blends
// it over the image, and a thin line recoloured costs little more than the
// bits that say where it lies. A terminal that may not edit images gets the
// whole image again instead.
class KittyImage final : public Encoder {
public:
    explicit KittyImage(bool edits)
        : m_edits(edits)
    {
    }

    // The number the image has in the terminal, and the sequence that drops it.
    static constexpr unsigned id = 0x1D0C;
    static std::string forget();

    // Whether the terminal is kitty itself, which edits an image it holds
    // (since 0.20). Others that speak its graphics may lack that and would
    // keep showing the first picture.
    static bool edits_known(char** environment);

    void set_geometry(CellBox box, Size cell_pixels) override;
    std::string frame(Surface const&, Damage const* damage) override;

    // The whole image, placed with the cursor at the box's top-left cell
    // (which the cursor does not leave). It replaces an image sent before.
    std::string whole(Surface const&);
    // One rectangle of the image, in its pixels, as an edit of the pixels
    // in it that differ from those the terminal holds; nothing where none
    // does. It needs the whole image sent first.
    std::string edit(Surface const&, PixelRect);
    // The rectangles of the image that the damage reaches, as frame()
    // writes them (see damage_rects()).
    std::vector<PixelRect> changed(Surface const&, Damage const&);

    // The picture at the image's size.
    Downscaler const& scaler(Surface const&);

private:
    Size image_size() const;
    void take(Surface const&, PixelRect);
    std::string edits();

    bool m_edits;
    CellBox m_box;
    Size m_cell_pixels;
    Downscaler m_scaler;
    std::vector<std::uint8_t> m_pixels;
    // The image as the terminal holds it, in palette colours, empty until
    // it was sent whole. While a frame is made, a pixel that changed has
    // `changed_mark` set beside its new colour, and `m_changes` holds it.
    std::vector<std::uint8_t> m_shown;
    static constexpr std::uint8_t changed_mark = 0x80;
    Damage m_changes;
    unsigned m_colours = 0; // the new colours of the pixels changed, a bit each
    std::array<std::size_t, 16> m_counts {}; // and how many took each
};

// The rectangles the damage reaches are made at the image's size apart
// unless joining them adds fewer pixels than this (damage_rects()).
inline constexpr long kitty_band_overhead = 1000;

// Standard base64 with padding.
std::string base64(std::string_view);

// How the whole image is compressed. Measured over a real run of ticks at
// 80 × 24 when every tick sent its changes in RGB: level 1 with run lengths
// only wrote 1.8 KB a tick for 0.37 ms, plain level 1 2.2 KB for as long,
// level 6 1.2 KB for about 0.5 ms, level 9 1.0 KB for 1.9 ms.
inline constexpr Compression kitty_compression { 1, Z_RLE };
// How an edit's PNG is compressed. Measured at 80 × 24 once the encoder
// scaled and compared only the spans the damage reaches (bytes a tick and
// the worst tick over the recorded ticks, instructions a tick of the whole
// encoder, dos_tick_instructions): level 1 with run lengths only 1336 B,
// 4.14 KB, 0.99 M; plain level 1 1498 B, 4.00 KB, 1.02 M; level 2 1377 B,
// 3.91 KB, 1.01 M; level 3 1282 B, 3.89 KB, 1.02 M; level 4 1336 B,
// 3.83 KB, 1.57 M; level 6 1225 B, 3.80 KB, 2.48 M.
inline constexpr Compression kitty_edit_compression { 3, Z_DEFAULT_STRATEGY };
// Changed pixels of one colour go as an edit of their own where they are
// most of a frame's changes and at least this many: an outline drawn again
// in another colour, once in a while. Measured at 80 x 24 (the worst tick
// over 90 real ticks, dos_terminal_bytes; instructions over the recorded
// ticks, which hold two such outlines, dos_tick_instructions): in the one
// edit of all changes 4.66 KB, 105 M; apart, level 1 with run lengths only
// 4.60 KB, 107 M; level 6 4.19 KB, 116 M; level 9 3.89 KB, 206 M. With the
// other edits at level 3 (the worst tick of the two starts; instructions a
// tick): level 6 3666 and 3874 B, 0.99 M; level 9 trying 256 earlier places
// a match 3510 and 3718 B, 1.06 M; 512 3486 and 3694 B, 1.14 M; 1024 (the
// recorded ticks' worst 3.61 KB against 3.89) 1.26 M; all of level 9's 4096
// 1.74 M. The outline's rows are mostly empty, and zlib walks its chains at
// every place in them.
inline constexpr std::size_t kitty_group_pixels = 512;
inline constexpr Compression kitty_group_compression { 9, Z_DEFAULT_STRATEGY, 256 };

}
