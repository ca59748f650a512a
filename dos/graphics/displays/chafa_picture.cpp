#include "chafa_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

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

ChafaPicture::ChafaPicture(TerminalCapabilities caps)
    : m_caps(caps)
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

    chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
    // Full colour inside chafa: its blends only guide the choice of
    // the cell's palette colours (see symbols()).
    chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
    // Each cell from its own pixels only (no dither spreading errors,
    // no picture-wide preparation), so that a block of cells converts
    // the same on its own as within the whole picture.
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
    SymbolMapHandle symbols(chafa_symbol_map_new());
    if (own_blocks()) {
        chafa_symbol_map_add_by_tags(
            symbols.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_symbol_map_remove_by_tags(
            symbols.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS));
    } else {
        // No digits or letters: in the picture they would read as false
        // numerals and words beside the real ones, which are written as
        // text over it.
        chafa_symbol_map_add_by_tags(symbols.get(), CHAFA_SYMBOL_TAG_ASCII);
        chafa_symbol_map_remove_by_tags(symbols.get(), CHAFA_SYMBOL_TAG_ALNUM);
        if (m_caps.unicode) {
            // What every Latin and Unicode font of the Linux console has:
            // the box-drawing lines (diagonals too), the full block and
            // the light and medium shades.
            chafa_symbol_map_add_by_range(symbols.get(), 0x2500, 0x257F);
            chafa_symbol_map_add_by_range(symbols.get(), 0x2588, 0x2588);
            chafa_symbol_map_add_by_range(symbols.get(), 0x2591, 0x2592);
        }
    }
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
    // Block symbols are chosen without chafa (see block_cell()).
    m_canvas.reset(own_blocks() ? nullptr : chafa_canvas_new(config.get()));
    m_config = std::move(config);
    m_cells = cells;
    m_source = {};
    m_block_canvases.clear();
    m_scaler = {};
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

namespace {

    // Whether the `width` pixels from `line` are all the same: most rows of
    // a cell are, even where a line crosses it.
    bool uniform(std::uint8_t const* line, int width)
    {
        std::uint64_t const pattern = 0x0101010101010101ULL * line[0];
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, line + x, sizeof eight);
            if (eight != pattern)
                return false;
        }
        for (; x < width; ++x)
            if (line[x] != line[0])
                return false;
        return true;
    }

}

CellColours cell_colours(Surface const& surface, int left, int top, int right, int bottom)
{
    std::array<int, 16> counts {};
    for (int y = top; y < bottom; ++y) {
        std::uint8_t const* line = surface.row(y);
        if (right > left && uniform(line + left, right - left)) {
            counts[line[left] & 0x0F] += right - left;
            continue;
        }
        for (int x = left; x < right; ++x)
            ++counts[line[x] & 0x0F];
    }
    CellColours colours;
    for (std::uint8_t i = 0; i < 16; ++i) {
        if (counts[i] > counts[colours.most]) {
            colours.most = i;
        }
    }
    colours.second = colours.most;
    for (std::uint8_t i = 0; i < 16; ++i) {
        if (i != colours.most && counts[i] > 0
            && (colours.second == colours.most || counts[i] > counts[colours.second]))
            colours.second = i;
    }
    return colours;
}

namespace {

    constexpr int cell_width = CHAFA_SYMBOL_WIDTH_PIXELS;
    constexpr int cell_height = CHAFA_SYMBOL_HEIGHT_PIXELS;
    // Block symbols: the parts of a cell, twice as many down as across, as
    // a cell is about twice as high as wide (the box keeps the picture's
    // proportions in such cells): a line along a cell's side weighs as much
    // of it as it covers.
    constexpr int part_columns = 8;
    constexpr int part_rows = 16;

    // One length split into `from_units` and into `to_units` equal parts:
    // the parts [first, last) of the second that overlap the parts [from, to)
    // of the first. Cell c covers source pixels [c·n/cells, (c+1)·n/cells), so
    // this gives the cells that changed pixels reach, and the source rows that
    // a row of cells is scaled from.
    std::pair<int, int> overlapping(int from, int to, int from_units, int to_units)
    {
        auto const first = static_cast<int>(static_cast<long long>(from) * to_units / from_units);
        auto const last
            = static_cast<int>((static_cast<long long>(to) * to_units + from_units - 1) / from_units);
        return { std::clamp(first, 0, to_units), std::clamp(last, 0, to_units) };
    }

}

void ChafaPicture::prepare_scale(Surface const& surface)
{
    Size const source { surface.width(), surface.height() };
    Size const target = own_blocks() ? Size { m_cells.width * part_columns, m_cells.height * part_rows }
                                     : Size { m_cells.width * cell_width, m_cells.height * cell_height };
    if (m_scaler.source() != source || m_scaler.target() != target)
        m_scaler = Downscaler(source, target);
}

void ChafaPicture::scale_cells(Surface const& surface, int column, int row, int columns, int rows)
{
    // The one downscaler the pixel pictures use: lines stay whole.
    m_scaler.scale(surface,
        { column * cell_width, row * cell_height, columns * cell_width, rows * cell_height }, m_indices);
    m_scaled.resize(m_indices.size() * 4);
    std::uint8_t* out = m_scaled.data();
    for (std::uint8_t const index : m_indices) {
        Rgb const c = default_palette[index & 0x0F];
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
        *out++ = 0xFF;
    }
}

ChafaCanvas* ChafaPicture::canvas_for(int columns, int rows)
{
    Size const cells { columns, rows };
    if (cells == m_cells)
        return m_canvas.get();
    auto const found = std::find_if(m_block_canvases.begin(), m_block_canvases.end(),
        [&](SizedCanvas const& sized) { return sized.cells == cells; });
    if (found != m_block_canvases.end()) {
        std::rotate(m_block_canvases.begin(), found, found + 1);
        return m_block_canvases.front().canvas.get();
    }
    // Enough for every block width update_symbols() asks for.
    constexpr std::size_t kept = 40;
    if (m_block_canvases.size() >= kept)
        m_block_canvases.pop_back();
    CanvasConfigHandle config(chafa_canvas_config_copy(m_config.get()));
    chafa_canvas_config_set_geometry(config.get(), columns, rows);
    m_block_canvases.insert(
        m_block_canvases.begin(), SizedCanvas { cells, CanvasHandle(chafa_canvas_new(config.get())) });
    return m_block_canvases.front().canvas.get();
}

void ChafaPicture::convert_cells(
    CellGrid& grid, Surface const& surface, int column, int row, int columns, int rows)
{
    if (columns <= 0 || rows <= 0)
        return;
    scale_cells(surface, column, row, columns, rows);
    ChafaCanvas* canvas = canvas_for(columns, rows);
    if (!canvas)
        return;
    // The block's pixels are exactly its cells' size: chafa takes them 1:1.
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, m_scaled.data(),
        columns * cell_width, rows * cell_height, columns * cell_width * 4);
    for (int r = 0; r < rows; ++r) {
        int const y = row + r;
        int const top = y * surface.height() / m_cells.height;
        int const bottom = (y + 1) * surface.height() / m_cells.height;
        for (int c = 0; c < columns; ++c) {
            int const x = column + c;
            int const left = x * surface.width() / m_cells.width;
            int const right = (x + 1) * surface.width() / m_cells.width;
            // chafa picks the symbol and blended colours; the cell shows the
            // picture's own two commonest colours instead, each on the side
            // (symbol or background) whose blend it is nearer to.
            gint fg = 0;
            gint bg = 0;
            chafa_canvas_get_colors_at(canvas, c, r, &fg, &bg);
            CellColours const colours
                = cell_colours(surface, left, top, std::max(right, left + 1), std::max(bottom, top + 1));
            auto const packed_fg = static_cast<std::uint32_t>(fg);
            auto const packed_bg = static_cast<std::uint32_t>(bg);
            Rgb const a = default_palette[colours.most];
            Rgb const b = default_palette[colours.second];
            Cell cell;
            cell.symbol = chafa_canvas_get_char_at(canvas, c, r);
            if (cell.symbol == U' ') {
                // A blank shows only its background, and chafa's foreground
                // for it is whatever the canvas last held there: decide by
                // the background alone.
                cell.background = squared_distance(b, packed_bg) < squared_distance(a, packed_bg)
                    ? colours.second
                    : colours.most;
                cell.foreground = cell.background;
            } else {
                bool const most_is_foreground
                    = squared_distance(a, packed_fg) + squared_distance(b, packed_bg)
                    < squared_distance(b, packed_fg) + squared_distance(a, packed_bg);
                cell.foreground = most_is_foreground ? colours.most : colours.second;
                cell.background = most_is_foreground ? colours.second : colours.most;
            }
            grid.set(x, y, cell);
        }
    }
}

namespace {

    // The quadrant symbols by the quadrants they ink (1 upper left, 2 upper
    // right, 4 lower left, 8 lower right); the halves are row and column
    // splits below.
    constexpr std::array<char32_t, 16> quadrant_symbols {
        0,
        U'\u2598',
        U'\u259D',
        0,
        U'\u2596',
        0,
        U'\u259E',
        U'\u259B',
        U'\u2597',
        U'\u259A',
        0,
        U'\u259C',
        0,
        U'\u2599',
        U'\u259F',
        0,
    };
    constexpr std::array<int, 6> quadrant_splits { 1, 2, 4, 8, 1 | 8, 2 | 4 };

    // One side of a split: how much of it the second colour inks, of how much.
    struct Side {
        long long ink = 0;
        long long area = 0;
    };

    // How well a split into two sides, each shown in its mean colour, fits
    // the cell: the larger, the smaller the squared error (as chafa chooses).
    double fit(Side in, Side out)
    {
        if (in.area == 0 || out.area == 0)
            return -1;
        auto const part = [](Side side) {
            return static_cast<double>(side.ink) * static_cast<double>(side.ink)
                / static_cast<double>(side.area);
        };
        return part(in) + part(out);
    }

}

Cell ChafaPicture::block_cell(std::uint8_t const* parts, std::size_t stride)
{
    // The cell's parts by colour, a row of one colour (most are) at once.
    std::array<int, 16> counts {};
    bool one = true;
    for (std::size_t y = 0; y < part_rows; ++y) {
        std::uint8_t const* line = parts + y * stride;
        if (uniform(line, part_columns)) {
            counts[line[0] & 0x0F] += part_columns;
            one = one && line[0] == parts[0];
            continue;
        }
        one = false;
        for (std::size_t x = 0; x < part_columns; ++x)
            ++counts[line[x] & 0x0F];
    }
    if (one)
        return { U' ', static_cast<std::uint8_t>(parts[0] & 0x0F),
            static_cast<std::uint8_t>(parts[0] & 0x0F) };
    // Its two commonest colours, as cell_colours() takes them.
    CellColours colours;
    for (std::uint8_t i = 0; i < 16; ++i)
        if (counts[i] > counts[colours.most])
            colours.most = i;
    colours.second = colours.most;
    for (std::uint8_t i = 0; i < 16; ++i)
        if (i != colours.most && counts[i] > 0
            && (colours.second == colours.most || counts[i] > counts[colours.second]))
            colours.second = i;
    if (colours.most == colours.second)
        return { U' ', colours.most, colours.most };

    // How many parts of each eighth of the cell down and across, and of
    // each quadrant, the second colour covers: per row of parts the ones it
    // covers as bits, eight compared at once.
    std::array<Side, 8> rows {};
    std::array<Side, 8> columns {};
    std::array<Side, 4> quadrants {};
    std::uint64_t const second = 0x0101010101010101ULL * colours.second;
    static_assert(part_columns == 8 && part_rows == 16);
    static_assert(std::endian::native == std::endian::little, "the first part is the lowest byte");
    std::uint64_t column_counts = 0;
    for (std::size_t y = 0; y < part_rows; ++y) {
        std::uint64_t line = 0;
        std::memcpy(&line, parts + y * stride, sizeof line);
        // A byte of `differ` is 0 where the part is the second colour: its
        // top bit is then clear in `nonzero`.
        std::uint64_t const differ = line ^ second;
        std::uint64_t const nonzero = ((differ & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | differ;
        std::uint64_t const same = ~nonzero & 0x8080808080808080ULL;
        // One bit per part, the first part the lowest bit.
        auto const bits = static_cast<unsigned>(((same >> 7) * 0x0102040810204080ULL) >> 56);
        // Each byte one column's count (16 rows at most: a byte holds it).
        column_counts += same >> 7;
        // (bits in a nibble, without a call for each)
        constexpr std::array<int, 16> nibble { 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4 };
        int const west = nibble[bits & 0x0Fu], east = nibble[bits >> 4];
        rows[y / 2].ink += west + east;
        std::size_t const half = y >= part_rows / 2 ? 2 : 0;
        quadrants[half].ink += west;
        quadrants[half + 1].ink += east;
    }
    for (std::size_t x = 0; x < part_columns; ++x)
        columns[x].ink = static_cast<long long>((column_counts >> (8 * x)) & 0xFF);
    for (Side& side : rows)
        side.area = 2 * part_columns;
    for (Side& side : columns)
        side.area = part_rows;
    for (Side& side : quadrants)
        side.area = part_columns * part_rows / 4;

    Side all;
    for (Side const side : rows) {
        all.ink += side.ink;
        all.area += side.area;
    }
    // The best split: the symbol, and whether its inked side shows the
    // second colour (else the colours are swapped).
    double best = fit(all, { 0, 1 });
    char32_t symbol = U' ';
    bool second_inks = 2 * all.ink > all.area;
    auto consider = [&](Side ink_side, Side other, char32_t ink_symbol, char32_t other_symbol) {
        double const score = fit(ink_side, other);
        if (score <= best + 1e-9)
            return;
        best = score;
        // Ink the side the second colour covers more of, where a symbol does.
        bool const more = ink_side.ink * other.area >= other.ink * ink_side.area;
        if (more ? ink_symbol : !other_symbol) {
            symbol = ink_symbol;
            second_inks = more;
        } else {
            symbol = other_symbol;
            second_inks = !more;
        }
    };
    auto minus = [](Side a, Side b) { return Side { a.ink - b.ink, a.area - b.area }; };
    // Rows: the lower k eighths (U+2581..2587), their other sides the upper
    // eighth and the upper half.
    Side lower;
    for (int k = 1; k < 8; ++k) {
        Side const& added = rows[static_cast<std::size_t>(8 - k)];
        lower = { lower.ink + added.ink, lower.area + added.area };
        char32_t const upper_symbol = k == 7 ? U'\u2594' : k == 4 ? U'\u2580' : 0;
        consider(lower, minus(all, lower), static_cast<char32_t>(0x2580 + k), upper_symbol);
    }
    // Columns: the left k eighths (U+258F..2589), their other sides the
    // right half and the right eighth.
    Side west_side;
    for (int k = 1; k < 8; ++k) {
        Side const& added = columns[static_cast<std::size_t>(k - 1)];
        west_side = { west_side.ink + added.ink, west_side.area + added.area };
        char32_t const east_symbol = k == 4 ? U'\u2590' : k == 7 ? U'\u2595' : 0;
        consider(west_side, minus(all, west_side), static_cast<char32_t>(0x2590 - k), east_symbol);
    }
    for (int const mask : quadrant_splits) {
        Side in, out;
        for (int q = 0; q < 4; ++q) {
            Side& side = (mask >> q) & 1 ? in : out;
            side.ink += quadrants[static_cast<std::size_t>(q)].ink;
            side.area += quadrants[static_cast<std::size_t>(q)].area;
        }
        consider(in, out, quadrant_symbols[static_cast<std::size_t>(mask)],
            quadrant_symbols[static_cast<std::size_t>(15 & ~mask)]);
    }
    if (symbol == U' ') {
        std::uint8_t const colour = second_inks ? colours.second : colours.most;
        return { U' ', colour, colour };
    }
    return second_inks ? Cell { symbol, colours.second, colours.most }
                       : Cell { symbol, colours.most, colours.second };
}

void ChafaPicture::convert_blocks(CellGrid& grid, Surface const& surface, int column, int row, int columns)
{
    // The one downscaler the pixel pictures use, at a cell's parts: lines
    // stay whole in symbols too.
    m_scaler.scale(
        surface, { column * part_columns, row * part_rows, columns * part_columns, part_rows }, m_indices);
    auto const stride = static_cast<std::size_t>(columns) * part_columns;
    for (int c = 0; c < columns; ++c)
        grid.set(column + c, row,
            block_cell(m_indices.data() + static_cast<std::size_t>(c) * part_columns, stride));
}

void ChafaPicture::update_blocks(CellGrid& grid, Surface const& surface, Damage const& damage)
{
    // A cell is made from the parts of it that the downscaler makes, and
    // they may reach a little past the cell's own pixels: convert the cells
    // the damage reaches in parts, and those it reaches in pixels, which
    // write_texts() counts on.
    Damage const reached = m_scaler.reached(damage);
    m_converted_cells = Damage(m_cells.height, 0);
    m_marks.assign(static_cast<std::size_t>(m_cells.width), 0);
    for (int row = 0; row < m_cells.height; ++row) {
        bool any = false;
        auto mark = [&](int first, int last) {
            for (int c = std::max(0, first); c < std::min(m_cells.width, last); ++c)
                m_marks[static_cast<std::size_t>(c)] = 1;
            any = any || first < last;
        };
        for (int y = std::max(row * part_rows, reached.top());
             y < std::min((row + 1) * part_rows, reached.bottom()); ++y)
            for (graphics::Span const span : reached.spans(y))
                mark(span.left / part_columns, (span.right + part_columns - 1) / part_columns);
        int const top = row * surface.height() / m_cells.height;
        int const bottom = std::max(top + 1, (row + 1) * surface.height() / m_cells.height);
        for (int y = std::max(top, damage.top()); y < std::min(bottom, damage.bottom()); ++y)
            for (graphics::Span const span : damage.spans(y)) {
                auto const [first, last] = overlapping(span.left, span.right, surface.width(), m_cells.width);
                mark(first, last);
            }
        if (!any)
            continue;
        // Each run of marked cells scaled at once.
        for (int column = 0; column < m_cells.width;) {
            if (!m_marks[static_cast<std::size_t>(column)]) {
                ++column;
                continue;
            }
            int end = column;
            while (end < m_cells.width && m_marks[static_cast<std::size_t>(end)])
                m_marks[static_cast<std::size_t>(end++)] = 0;
            convert_blocks(grid, surface, column, row, end - column);
            m_converted_cells.add(row, column, end);
            column = end;
        }
    }
}

CellGrid ChafaPicture::symbols(Surface const& surface)
{
    CellGrid grid(m_cells.width, m_cells.height);
    if (surface.width() <= 0 || surface.height() <= 0)
        return grid;
    m_source = { surface.width(), surface.height() };
    prepare_scale(surface);
    if (own_blocks()) {
        for (int row = 0; row < m_cells.height; ++row)
            convert_blocks(grid, surface, 0, row, m_cells.width);
        m_converted_cells = Damage(m_cells.height, 0);
        m_converted_cells.add_all(m_cells.width);
        return grid;
    }
    if (!m_canvas)
        return grid;
    convert_cells(grid, surface, 0, 0, m_cells.width, m_cells.height);
    return grid;
}

void ChafaPicture::update_symbols(CellGrid& grid, Surface const& surface, Damage const& damage)
{
    if (grid.columns() != m_cells.width || grid.rows() != m_cells.height
        || m_source != Size { surface.width(), surface.height() } || damage.height() != surface.height()) {
        grid = symbols(surface);
        return;
    }
    if (own_blocks())
        return update_blocks(grid, surface, damage);
    if (!m_canvas)
        return;
    // Block widths in at most 32 steps, so that the canvases for them come
    // again and again and all of them fit in the ones kept.
    int const step = std::max(4, (m_cells.width + 31) / 32);
    for (int row = 0; row < m_cells.height; ++row) {
        auto const [top, bottom] = overlapping(row, row + 1, m_cells.height, surface.height());
        int left = surface.width(), right = 0;
        for (int y = top; y < bottom; ++y) {
            graphics::Span const change = damage.row(y);
            if (!change.empty()) {
                left = std::min(left, change.left);
                right = std::max(right, change.right);
            }
        }
        if (left >= right)
            continue;
        auto const [first, last] = overlapping(left, right, surface.width(), m_cells.width);
        int const columns = std::min(m_cells.width, (last - first + step - 1) / step * step);
        convert_cells(grid, surface, std::min(first, m_cells.width - columns), row, columns, 1);
    }
}

}
