/*
 * Replays a byte stream meant for a terminal into a grid of cells, so that tests can look at what
 * it would show. Each turn of the loop takes either one escape sequence, which moves the cursor,
 * sets colours or clears, or one character, which fills the cell under the cursor in the current
 * colours. Cursor, colours, grid and the count of cells written last from call to call, so a later
 * output continues where the one before stopped.
 */
#include "virtual_terminal.h"

#include <array>
#include <sstream>
#include <vector>

using graphics::displays::Cell;

namespace {

// ANSI colour number back to the palette colour it shows.
std::uint8_t palette_of(int ansi)
{
    // ANSI has red in bit 0 and blue in bit 2, the palette the other way round: 1 gives 4 and 4
    // gives 1, while 2, 5 and 7 stay. The bright half does the same plus 8, so 9 gives 12.
    static constexpr std::array<std::uint8_t, 16> palette { 0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11,
        15 };
    return palette[static_cast<std::size_t>(ansi)];
}

}

VirtualTerminal::VirtualTerminal(int columns, int rows)
    : m_screen(columns, rows)
{
}

bool VirtualTerminal::replay(std::string const& out)
{
    std::size_t i = 0;
    while (i < out.size()) {
        auto const byte = static_cast<unsigned char>(out[i]);
        if (byte == 0x1b) {
            if (i + 1 >= out.size() || out[i + 1] != '[')
                return false;
            std::size_t end = i + 2;
            while (
                end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
                ++end;
            if (end >= out.size())
                return false;
            std::vector<int> numbers;
            std::stringstream parameters(out.substr(i + 2, end - i - 2));
            for (std::string part; std::getline(parameters, part, ';');)
                numbers.push_back(part.empty() ? 0 : std::stoi(part));
            char const final = out[end];
            // Terminals count rows and columns from 1, the grid from 0: 6;11 H goes to row 5,
            // column 10.
            if (final == 'H' && numbers.size() == 2) {
                m_row = numbers[0] - 1;
                m_column = numbers[1] - 1;
            } else if (final == 'C' && numbers.size() == 1) {
                m_column += numbers[0];
            } else if (final == 'J' && numbers == std::vector { 2 }) {
                m_screen = graphics::displays::CellGrid(m_screen.columns(), m_screen.rows());
            } else if (final == 'n' && numbers == std::vector { 5 }) {
                // A status request: answered, nothing drawn.
            } else if (final == 'm') {
                // One sequence may carry several settings, applied in order: 0;94;41 resets, then
                // leaves m_fg at 12 and m_bg at 1. These are ANSI numbers; palette_of turns them
                // only when a cell is written.
                for (int n : numbers) {
                    if (n == 0)
                        m_fg = 7, m_bg = 0;
                    else if (n >= 30 && n <= 37)
                        m_fg = n - 30;
                    else if (n >= 90 && n <= 97)
                        m_fg = n - 90 + 8;
                    else if (n >= 40 && n <= 47)
                        m_bg = n - 40;
                    else if (n >= 100 && n <= 107)
                        m_bg = n - 100 + 8;
                    else
                        return false;
                }
            } else {
                return false;
            }
            i = end + 1;
            continue;
        }
        // One UTF-8 character.
        char32_t symbol = byte;
        // The lead byte tells how many bytes follow, each adding six bits: E2 96 88 starts as 2,
        // becomes 0x96, then 0x2588.
        int extra = 0;
        if (byte >= 0xF0) {
            symbol = byte & 0x07;
            extra = 3;
        } else if (byte >= 0xE0) {
            symbol = byte & 0x0F;
            extra = 2;
        } else if (byte >= 0xC0) {
            symbol = byte & 0x1F;
            extra = 1;
        } else if (byte < 0x20) {
            return false;
        }
        for (int k = 1; k <= extra; ++k)
            symbol
                = (symbol << 6) | (static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        // Checked only on writing, so the cursor may rest past the last column after filling it,
        // provided it is placed anew before the next character.
        if (m_row < 0 || m_row >= m_screen.rows() || m_column < 0 || m_column >= m_screen.columns())
            return false;
        m_screen.set(m_column, m_row, Cell { symbol, palette_of(m_fg), palette_of(m_bg) });
        ++m_column;
        ++m_written;
    }
    return true;
}
