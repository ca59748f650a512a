#include "chafa_picture.h"

#include <algorithm>
#include <array>
#include <limits>

namespace graphics::displays {

std::uint8_t nearest_palette_index(std::uint32_t rgb)
{
    int const r = static_cast<int>((rgb >> 16) & 0xFF);
    int const g = static_cast<int>((rgb >> 8) & 0xFF);
    int const b = static_cast<int>(rgb & 0xFF);
    std::uint8_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < default_palette.size(); ++i) {
        Rgb const c = default_palette[i];
        int const distance = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

ChafaPicture::ChafaPicture(TerminalCapabilities caps, TermInfoHandle term_info)
    : m_caps(caps)
    , m_term_info(std::move(term_info))
{
    // One thread, as the program has; it also makes the output repeatable.
    chafa_set_n_threads(1);
}

void ChafaPicture::set_geometry(Size cells, Size cell_pixels)
{
    CanvasConfigHandle config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), cells.width, cells.height);
    if (cell_pixels.width > 0 && cell_pixels.height > 0)
        chafa_canvas_config_set_cell_geometry(config.get(), cell_pixels.width, cell_pixels.height);

    switch (m_caps.mode) {
    case PictureMode::symbols: {
        chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
        // Full colour inside chafa: its blends only guide the choice of
        // the cell's palette colours (see symbols()).
        chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
        SymbolMapHandle symbols(chafa_symbol_map_new());
        if (m_caps.unicode) {
            chafa_symbol_map_add_by_tags(symbols.get(),
                static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
            chafa_symbol_map_remove_by_tags(symbols.get(),
                static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS));
        } else {
            chafa_symbol_map_add_by_tags(symbols.get(), CHAFA_SYMBOL_TAG_ASCII);
        }
        chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
        break;
    }
    case PictureMode::sixel:
        chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SIXELS);
        chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
        break;
    case PictureMode::kitty:
        chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_KITTY);
        chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
        break;
    }
    m_canvas.reset(chafa_canvas_new(config.get()));
    m_cells = cells;
}

void ChafaPicture::load(Surface const& surface)
{
    m_rgba.resize(static_cast<std::size_t>(surface.width()) * static_cast<std::size_t>(surface.height()) * 4);
    std::uint8_t const* index = surface.data();
    std::uint8_t* out = m_rgba.data();
    for (std::size_t i = 0, n = surface.pixels().size(); i < n; ++i) {
        Rgb const c = default_palette[index[i] & 0x0F];
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
        *out++ = 0xFF;
    }
    chafa_canvas_draw_all_pixels(m_canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, m_rgba.data(), surface.width(),
        surface.height(), surface.width() * 4);
}

namespace {

int squared_distance(Rgb a, std::uint32_t packed)
{
    int const r = static_cast<int>((packed >> 16) & 0xFF) - a.r;
    int const g = static_cast<int>((packed >> 8) & 0xFF) - a.g;
    int const b = static_cast<int>(packed & 0xFF) - a.b;
    return r * r + g * g + b * b;
}

}

CellColours cell_colours(Surface const& surface, int left, int top, int right, int bottom)
{
    std::array<int, 16> counts {};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ++counts[surface.at(x, y) & 0x0F];
    CellColours colours;
    for (std::uint8_t i = 0; i < 16; ++i) {
        if (counts[i] > counts[colours.most]) {
            colours.most = i;
        }
    }
    colours.second = colours.most;
    for (std::uint8_t i = 0; i < 16; ++i) {
        if (i != colours.most && counts[i] > 0 && (colours.second == colours.most || counts[i] > counts[colours.second]))
            colours.second = i;
    }
    return colours;
}

CellGrid ChafaPicture::symbols(Surface const& surface)
{
    CellGrid grid(m_cells.width, m_cells.height);
    if (!m_canvas)
        return grid;
    load(surface);
    for (int row = 0; row < m_cells.height; ++row) {
        int const top = row * surface.height() / m_cells.height;
        int const bottom = (row + 1) * surface.height() / m_cells.height;
        for (int column = 0; column < m_cells.width; ++column) {
            int const left = column * surface.width() / m_cells.width;
            int const right = (column + 1) * surface.width() / m_cells.width;
            // chafa picks the symbol and blended colours; the cell shows the
            // picture's own two commonest colours instead, each on the side
            // (symbol or background) whose blend it is nearer to.
            gint fg = 0;
            gint bg = 0;
            chafa_canvas_get_colors_at(m_canvas.get(), column, row, &fg, &bg);
            CellColours const colours = cell_colours(surface, left, top, std::max(right, left + 1), std::max(bottom, top + 1));
            auto const packed_fg = static_cast<std::uint32_t>(fg);
            auto const packed_bg = static_cast<std::uint32_t>(bg);
            Rgb const a = default_palette[colours.most];
            Rgb const b = default_palette[colours.second];
            bool const most_is_foreground = squared_distance(a, packed_fg) + squared_distance(b, packed_bg)
                < squared_distance(b, packed_fg) + squared_distance(a, packed_bg);

            Cell cell;
            cell.symbol = chafa_canvas_get_char_at(m_canvas.get(), column, row);
            cell.foreground = most_is_foreground ? colours.most : colours.second;
            cell.background = most_is_foreground ? colours.second : colours.most;
            // A blank in any colour is just its background.
            if (cell.symbol == U' ')
                cell.foreground = cell.background;
            grid.set(column, row, cell);
        }
    }
    return grid;
}

std::string ChafaPicture::pixels(Surface const& surface)
{
    if (!m_canvas || !m_term_info)
        return {};
    load(surface);
    GString* printed = chafa_canvas_print(m_canvas.get(), m_term_info.get());
    std::string out(printed->str, printed->len);
    g_string_free(printed, TRUE);
    return out;
}

}
