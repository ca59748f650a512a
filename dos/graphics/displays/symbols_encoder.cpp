#include "symbols_encoder.h"

#include "kitty_image.h"
#include "sixel_picture.h"

#include <algorithm>
#include <utility>

namespace graphics::displays {

std::string cursor_to(int column, int row)
{
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::unique_ptr<Encoder> make_encoder(TerminalCapabilities caps, bool kitty_edits)
{
    switch (caps.mode) {
    case PictureMode::sixel:
        return std::make_unique<SixelPicture>(caps.sixel_layering);
    case PictureMode::kitty:
        return std::make_unique<KittyImage>(kitty_edits);
    case PictureMode::symbols:
        break;
    }
    return std::make_unique<SymbolsEncoder>(caps);
}

SymbolsEncoder::SymbolsEncoder(TerminalCapabilities caps)
    : m_picture(caps)
{
}

void SymbolsEncoder::set_geometry(CellBox box, Size cell_pixels)
{
    m_box = box;
    m_picture.set_geometry({ box.columns, box.rows }, cell_pixels);
    m_shown.reset();
    m_next.reset();
    m_converted.reset();
}

std::string SymbolsEncoder::frame(Surface const& surface, Damage const* damage)
{
    // The texts stay when other drawing passes over them: their pixels are
    // left out of the symbols.
    if (m_shown && m_converted && damage && !damage->texts() && m_converted->width() == surface.width()
        && m_converted->height() == surface.height()) {
        // Only the damage is taken over, and only the cells it reaches are
        // converted again.
        if (damage->top() >= damage->bottom())
            return {};
        for (int y = damage->top(); y < damage->bottom(); ++y)
            for (Span const span : damage->spans(y))
                m_converted->copy_span(surface, y, span);
        // A text's box the damage misses was erased before and holds the
        // same pixels; one it reaches is erased again whole. What that
        // changes joins the damage taken over.
        erase_text_pixels(*m_converted, surface, *damage);
        Damage const& changed = m_converted->damage();
        // The next grid in the one kept for it: no allocation a tick.
        if (m_next)
            *m_next = *m_shown;
        else
            m_next = *m_shown;
        CellGrid& grid = *m_next;
        m_picture.update_symbols(grid, *m_converted, changed);
        // Block symbols are made again only in some cells: the texts' other
        // cells still hold their characters.
        write_texts(grid, surface, m_texts, m_picture.own_blocks() ? &m_picture.converted_cells() : nullptr);
        // Only the rows of cells about the damaged pixel rows can differ.
        int const rows = grid.rows();
        int const first_row = std::max(0, changed.top() * rows / surface.height() - 2);
        int const end_row = std::min(rows, changed.bottom() * rows / surface.height() + 2);
        m_converted->clear_damage();
        std::string out = encode_changes(&*m_shown, grid, m_box.column, m_box.row, first_row, end_row);
        std::swap(*m_shown, grid);
        return out;
    }
    m_converted = surface;
    erase_text_pixels(*m_converted, surface, 0, surface.height());
    m_converted->clear_damage();
    CellGrid grid = m_picture.symbols(*m_converted);
    m_texts = place_texts(surface, { m_box.columns, m_box.rows });
    write_texts(grid, surface, m_texts);
    // Without damage the screen may show anything: every cell is written.
    std::string out = encode_changes(damage && m_shown ? &*m_shown : nullptr, grid, m_box.column, m_box.row);
    m_shown = std::move(grid);
    return out;
}

}
