/*
 * Turns captured terminal text into a grid of styled cells and counts, without producing any
 * output, the bytes needed to redraw one grid as another. parse_capture walks the text once and
 * lets apply_sgr update the style that is stamped on the cells that follow. changed_cells compares
 * two grids row by row, pricing cursor moves with cursor_bytes and style changes with sgr_bytes.
 * Both carry a running style: the parser's restarts on each line, while the one in changed_cells
 * runs on across rows and back to the caller.
 */
#include "screen_cells.h"

#include <algorithm>
#include <charconv>

namespace peers {

namespace {

    // Bit n stands for SGR code n, so the code below shifts by the code itself; giving a name
    // another bit would break that. Code 6 has no bit, and apply_sgr never sets one for it.
    enum : std::uint32_t {
        bold = 1u << 1,
        dim = 1u << 2,
        italic = 1u << 3,
        underline = 1u << 4,
        blink = 1u << 5,
        reverse = 1u << 7,
        hidden = 1u << 8,
        strike = 1u << 9,
    };

    // An empty or overflowing field leaves `value` at 0, so "" gives {0} and a bare ESC [ m acts
    // as a reset; "1;;31" gives {1, 0, 31}.
    std::vector<int> numbers(std::string_view parameters)
    {
        std::vector<int> out;
        std::size_t start = 0;
        for (;;) {
            std::size_t const end = std::min(parameters.find_first_of(";:", start), parameters.size());
            int value = 0;
            std::from_chars(parameters.data() + start, parameters.data() + end, value);
            out.push_back(value);
            if (end == parameters.size())
                return out;
            start = end + 1;
        }
    }

    // Applies one SGR sequence's parameters to `style`.
    void apply_sgr(std::string_view parameters, Style& style)
    {
        std::vector<int> const p = numbers(parameters);
        for (std::size_t i = 0; i < p.size(); ++i) {
            int const n = p[i];
            // Moves `i` onto the last argument, so that the loop's ++i lands on the next code: in
            // 38;5;200;1 it goes from 0 to 2, and the 1 is then read as bold, not as part of the
            // colour.
            auto extended = [&](std::string& colour) {
                // 38;5;N and 38;2;R;G;B, kept as the text a terminal would be sent.
                if (i + 2 < p.size() && p[i + 1] == 5) {
                    colour = std::to_string(n) + ";5;" + std::to_string(p[i + 2]);
                    i += 2;
                } else if (i + 4 < p.size() && p[i + 1] == 2) {
                    colour = std::to_string(n) + ";2;" + std::to_string(p[i + 2]) + ";"
                        + std::to_string(p[i + 3]) + ";" + std::to_string(p[i + 4]);
                    i += 4;
                } else {
                    // Without a complete colour there is no telling where its arguments end, so
                    // the remaining parameters are dropped; those already applied stay.
                    i = p.size();
                }
            };
            if (n == 0)
                style = {};
            else if (n >= 1 && n <= 9 && n != 6)
                style.flags |= 1u << n;
            else if (n == 22)
                style.flags &= ~(bold | dim);
            else if (n >= 23 && n <= 29 && n != 26)
                style.flags &= ~(1u << (n - 20));
            else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97))
                style.foreground = std::to_string(n);
            else if (n == 39)
                style.foreground.clear();
            else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107))
                style.background = std::to_string(n);
            else if (n == 49)
                style.background.clear();
            else if (n == 38)
                extended(style.foreground);
            else if (n == 48)
                extended(style.background);
        }
    }

    // Parameters are joined by one separator fewer than there are of them: {"1", "31"} costs 3 + 3
    // + 1 = 7. The check for an empty list keeps size() - 1 from wrapping around.
    std::size_t sequence_bytes(std::vector<std::string> const& parameters)
    {
        std::size_t bytes = 3; // ESC [ ... m
        for (auto const& p : parameters)
            bytes += p.size();
        return bytes + (parameters.empty() ? 0 : parameters.size() - 1);
    }

    // Flags are only ever added here: one that `from` has and `to` lacks is passed over, so the
    // caller must have cleared it first. Colours need no such step, since 39 and 49 return them to
    // the default.
    std::vector<std::string> set_parameters(Style const& from, Style const& to)
    {
        std::vector<std::string> out;
        for (int n = 1; n <= 9; ++n)
            if ((to.flags & (1u << n)) && !(from.flags & (1u << n)))
                out.push_back(std::to_string(n));
        if (to.foreground != from.foreground)
            out.push_back(to.foreground.empty() ? "39" : to.foreground);
        if (to.background != from.background)
            out.push_back(to.background.empty() ? "49" : to.background);
        return out;
    }

    // The shortest SGR sequence that turns style `from` into `to`: either resets
    // of the attributes that go plus settings of what changes, or a full reset and
    // everything `to` has.
    std::size_t sgr_bytes(Style const& from, Style const& to)
    {
        if (from == to)
            return 0;
        std::vector<std::string> stepwise;
        std::uint32_t const gone = from.flags & ~to.flags;
        Style kept = from;
        // 22 clears bold and dim together, so both leave `kept` and set_parameters sets again
        // whichever `to` still has. From bold and dim to dim alone, this gives 22;2 at 7 bytes,
        // and the reset 0;2 wins with 6.
        if (gone & (bold | dim)) {
            stepwise.emplace_back("22");
            kept.flags &= ~(bold | dim);
        }
        for (int n : { 3, 4, 5, 7, 8, 9 })
            if (gone & (1u << n)) {
                stepwise.push_back(std::to_string(20 + n));
                kept.flags &= ~(1u << n);
            }
        for (auto& p : set_parameters(kept, to))
            stepwise.push_back(std::move(p));
        std::vector<std::string> reset { "0" };
        for (auto& p : set_parameters(Style {}, to))
            reset.push_back(std::move(p));
        return std::min(sequence_bytes(stepwise), sequence_bytes(reset));
    }

    std::size_t digits(int n)
    {
        std::size_t count = 1;
        while (n >= 10)
            n /= 10, ++count;
        return count;
    }

    // ESC [ row ; column H, from 1; the column may be left out when it is 1.
    std::size_t cursor_bytes(int column, int row)
    {
        // Both arguments count from 0, hence the + 1. Column 4 of row 1 is ESC [ 2 ; 5 H, 6 bytes;
        // column 0 of that row is ESC [ 2 H, 4 bytes.
        return column == 0 ? 3 + digits(row + 1) : 4 + digits(row + 1) + digits(column + 1);
    }

}

Screen parse_capture(std::string_view capture, int columns, int rows)
{
    Screen screen;
    screen.columns = columns;
    screen.rows = rows;
    screen.cells.assign(std::size_t(columns) * std::size_t(rows), ScreenCell {});
    Style style;
    int row = 0, column = 0;
    std::size_t i = 0;
    while (i < capture.size() && row < rows) {
        unsigned char const c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
            // Each line of a capture starts from the default style.
            style = {};
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            // A sequence runs up to its first byte from 0x40 to 0x7e; unless that is 'm' it is
            // skipped without effect. If the capture ends first, `i` passes the end and the loop
            // stops.
            std::size_t end = i + 2;
            while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7e))
                ++end;
            if (end < capture.size() && capture[end] == 'm')
                apply_sgr(capture.substr(i + 2, end - i - 2), style);
            i = end + 1;
        } else if (c < 0x20 || c == 0x7f) {
            ++i;
        } else {
            // The lead byte tells the length of the character, cut to what is left so that a
            // truncated one at the end is not read past.
            std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            length = std::min(length, capture.size() - i);
            if (column < columns)
                screen.cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)]
                    = ScreenCell { std::string(capture.substr(i, length)), style };
            // Counted past the right edge too, so excess characters are dropped and do not wrap
            // onto the next row.
            ++column;
            i += length;
        }
    }
    return screen;
}

Redraw changed_cells(Screen const& before, Screen const& after, Style& style)
{
    Redraw redraw;
    for (int row = 0; row < after.rows; ++row) {
        int cursor = -1; // column of the cursor on this row, -1 when elsewhere
        for (int column = 0; column < after.columns; ++column) {
            ScreenCell const& cell = after.at(column, row);
            if (cell == before.at(column, row))
                continue;
            ++redraw.cells;
            if (cursor != column) {
                std::size_t move = cursor_bytes(column, row);
                if (cursor >= 0) {
                    int const gap = column - cursor;
                    // A forward step of one may leave out its count, ESC [ C; a gap of 9 takes ESC
                    // [ 9 C, 4 bytes.
                    move = std::min(move, gap == 1 ? std::size_t(3) : 3 + digits(gap));
                    // Or write the unchanged cells in between again.
                    Style through = style;
                    std::size_t rewrite = 0;
                    // Stops as soon as rewriting is no cheaper than the move; `through` is then
                    // discarded, so a partial walk does no harm.
                    for (int c = cursor; c < column && rewrite < move; ++c) {
                        ScreenCell const& same = after.at(c, row);
                        rewrite += sgr_bytes(through, same.style) + same.text.size();
                        through = same.style;
                    }
                    // Rewriting the gap leaves the terminal in the style of its last cell, so the
                    // next sgr_bytes must start from there. On a tie the move is kept and `style`
                    // stays as it was.
                    if (rewrite < move) {
                        move = rewrite;
                        style = through;
                    }
                }
                redraw.bytes += move;
            }
            redraw.bytes += sgr_bytes(style, cell.style) + cell.text.size();
            style = cell.style;
            cursor = column + 1;
        }
    }
    return redraw;
}

}
