#include "terminal_display.h"

#include "keys.h"
#include "kitty_image.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern char** environ;

namespace graphics::displays {

namespace {

    std::string cursor_to(int column, int row)
    {
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    }

}

Opened<TerminalDisplay> TerminalDisplay::open(int width, int height, int input_fd, int output_fd)
{
    if (!::isatty(output_fd))
        return { nullptr, "the output is not a terminal" };
    char const* term = std::getenv("TERM");
    if (!can_address_cursor(term))
        return { nullptr,
            std::string("the terminal cannot place its cursor (TERM=") + (term ? term : "")
                + "), so it cannot show the picture" };

    winsize size {};
    bool const cell_pixels_known = ::ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
        && size.ws_row > 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
    TerminalCapabilities const caps = detect_capabilities(environ, cell_pixels_known);

    // Kitty keeps the image it was sent: drop it on the way out.
    std::string const forget = caps.mode == PictureMode::kitty ? KittyImage::forget() : std::string();
    auto opened = TerminalSession::begin(input_fd, output_fd, forget);
    if (!opened.value)
        return { nullptr, opened.problem };

    std::unique_ptr<TerminalDisplay> display(new TerminalDisplay(
        std::move(opened.value), ChafaPicture(caps), Size { width, height }, input_fd, output_fd));
    return { std::move(display), {} };
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSession> session, ChafaPicture picture,
    Size picture_size, int input_fd, int output_fd)
    : m_session(std::move(session))
    , m_input_fd(input_fd)
    , m_output_fd(output_fd)
    , m_out(output_fd)
    , m_picture(std::move(picture))
    , m_picture_size(picture_size)
{
    measure();
}

void TerminalDisplay::measure()
{
    winsize size {};
    if (::ioctl(m_output_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        // No size known: the classic 80 × 24.
        size.ws_col = 80;
        size.ws_row = 24;
        size.ws_xpixel = size.ws_ypixel = 0;
    }
    m_terminal_cells = { size.ws_col, size.ws_row };
    m_cell_pixels = {};
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0)
        m_cell_pixels = { size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row };

    Size room = m_terminal_cells;
    // An image touching the last row would scroll the screen.
    if (m_picture.mode() != PictureMode::symbols && room.height > 1)
        room.height -= 1;
    m_box = fit_in_cells(m_picture_size, room, m_cell_pixels);
    if (m_picture.mode() == PictureMode::symbols)
        m_picture.set_geometry({ m_box.columns, m_box.rows }, m_cell_pixels);
    else if (m_picture.mode() == PictureMode::sixel)
        m_sixel.set_geometry(m_picture_size, { m_box.columns, m_box.rows }, m_cell_pixels);
    m_shown.reset();
}

void TerminalDisplay::redraw_all()
{
    measure();
    m_out.write("\x1b[0m\x1b[2J");
    if (m_last)
        draw(*m_last, nullptr);
}

void TerminalDisplay::draw(Surface const& surface, Surface const* before)
{
    if (m_picture.mode() == PictureMode::symbols) {
        if (m_shown && before) {
            // Only the cells the changed pixels reach are converted again.
            if (before->pixels() == surface.pixels())
                return;
            CellGrid grid = *m_shown;
            m_picture.update_symbols(grid, surface, before->pixels());
            m_out.write(encode_changes(&*m_shown, grid, m_box.column, m_box.row));
            m_shown = std::move(grid);
            return;
        }
        CellGrid grid = m_picture.symbols(surface);
        m_out.write(encode_changes(m_shown ? &*m_shown : nullptr, grid, m_box.column, m_box.row));
        m_shown = std::move(grid);
        return;
    }
    if (before && *before == surface)
        return;
    // Pixel modes send the picture whole only at the start and after a
    // resize; afterwards only what changed.
    bool const since = before && before->width() == surface.width() && before->height() == surface.height();
    std::string frame;
    if (m_picture.mode() == PictureMode::kitty) {
        if (since)
            frame = KittyImage::changes(before->pixels(), surface);
        else
            frame = cursor_to(m_box.column, m_box.row)
                + KittyImage::whole(surface, { m_box.columns, m_box.rows });
    } else if (since) {
        for (SixelPicture::Rows const rows : m_sixel.changed(before->pixels(), surface))
            frame += cursor_to(m_box.column, m_box.row + rows.first)
                + m_sixel.band(surface, rows.first, rows.count);
    } else {
        frame = cursor_to(m_box.column, m_box.row) + m_sixel.band(surface, 0, m_box.rows);
    }
    m_out.write(frame);
}

void TerminalDisplay::present(Surface const& surface)
{
    bool const stale = m_session->take_redraw();
    if (stale) {
        m_last = surface;
        redraw_all();
        return;
    }
    // An unchanged picture costs one comparison and writes nothing.
    draw(surface, m_last ? &*m_last : nullptr);
    m_last = surface;
}

bool TerminalDisplay::key_waiting()
{
    pollfd in { m_input_fd, POLLIN, 0 };
    int result;
    do
        result = ::poll(&in, 1, 0);
    while (result < 0 && errno == EINTR);
    // Readable also covers the end of input and a hang-up: both count as a key.
    return result > 0;
}

int TerminalDisplay::take_key()
{
    unsigned char byte = 0;
    for (;;) {
        ssize_t const got = ::read(m_input_fd, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR) {
            if (m_session->take_redraw())
                redraw_all();
            continue;
        }
        return key_end_of_input;
    }
}

void TerminalDisplay::idle_until(console::Clock& clock, console::Clock::Duration deadline)
{
    for (;;) {
        auto const now = clock.monotonic();
        if (now >= deadline)
            return;
        auto const wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd resize { m_session->redraw_fd(), POLLIN, 0 };
        int const result = ::poll(&resize, 1, static_cast<int>(wait.count()));
        if (result > 0 || (result < 0 && errno == EINTR)) {
            if (m_session->take_redraw())
                redraw_all();
            continue;
        }
        // The wait is over; a clock that does not follow real time catches up here.
        auto const left = deadline - clock.monotonic();
        if (left > console::Clock::Duration::zero())
            clock.sleep_for(left);
        return;
    }
}

}
