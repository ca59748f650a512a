#include "terminal_display.h"

#include "keys.h"
#include "kitty_image.h"

#include <display_probe.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace graphics::displays {

namespace {

    // Long enough for a terminal over a slow link; a terminal that never
    // answers costs this once, at the start.
    constexpr std::chrono::milliseconds reply_deadline { 400 };
    // Replies later than that are still told from keys for a while.
    constexpr std::chrono::seconds late_reply_window { 5 };
    // The largest side of a sixel or kitty picture, in pixels: its scaled copy costs
    // at most this squared in bytes.
    constexpr int max_pixel_side = 4096;
    // Read at one look for late replies: a flood waits for later looks.
    constexpr int most_read_at_once = 4096;

    Size cell_pixels_of(int output_fd)
    {
        winsize size {};
        if (::ioctl(output_fd, TIOCGWINSZ, &size) != 0)
            return {};
        return cell_pixels_of_window(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    }

    bool same_terminal(int input_fd, int output_fd)
    {
        struct stat in {
        }, out {};
        return ::isatty(input_fd) && ::isatty(output_fd) && ::fstat(input_fd, &in) == 0
            && ::fstat(output_fd, &out) == 0 && in.st_rdev == out.st_rdev;
    }

    bool input_waiting(int input_fd)
    {
        pollfd in { input_fd, POLLIN, 0 };
        return ::poll(&in, 1, 0) > 0;
    }

}

Opened<TerminalDisplay> TerminalDisplay::open(
    int width, int height, int input_fd, int output_fd, std::optional<PictureMode> forced)
{
    if (!::isatty(output_fd))
        return { nullptr, "the output is not a terminal" };
    char const* term = std::getenv("TERM");
    if (!can_address_cursor(term))
        return { nullptr,
            "the terminal cannot place its cursor (TERM=" + display_probe::shown_value(term ? term : "")
                + "), so it cannot show the picture" };

    // Keys come from the terminal itself when the input is something else
    // (`sleep 20 | clock`): its controlling terminal, read like the input.
    UniqueFd keyboard;
    int piped_input = -1;
    if (!::isatty(input_fd)) {
        keyboard = UniqueFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (keyboard.get() >= 0 && ::isatty(keyboard.get())) {
            // What standard input brings, its end included, still counts.
            piped_input = input_fd;
            input_fd = keyboard.get();
        } else {
            // Before the screen is taken, so it stays to be read.
            std::fprintf(stderr,
                "keys cannot be read: standard input is not a terminal and there is no controlling "
                "terminal; the picture ends at the end of standard input, or with SIGINT or SIGTERM\n");
        }
    }

    auto opened = TerminalSession::begin(input_fd, output_fd);
    if (!opened.value)
        return { nullptr, opened.problem };

    // The terminal is asked what it draws when it can answer here: input and
    // output are the one terminal, and no multiplexer stands between. Keys
    // typed ahead are left for whoever reads next, so then it is not asked.
    Size cell_pixels = cell_pixels_of(output_fd);
    bool const want_answers = forced ? *forced != PictureMode::symbols && cell_pixels == Size {} : true;
    TerminalReplies replies;
    bool asked = false;
    if (want_answers && same_terminal(input_fd, output_fd) && !inside_multiplexer(environ)
        && !input_waiting(input_fd)) {
        replies = ask_terminal(input_fd, output_fd, reply_deadline);
        asked = true;
        // A terminal that does not know a query may have printed some of it.
        TerminalWriter(output_fd).write("\x1b[H\x1b[2J");
    }
    if (cell_pixels == Size {})
        cell_pixels = replies.cell_pixels;
    bool const cell_pixels_known = cell_pixels != Size {};
    TerminalCapabilities const caps = choose_capabilities(
        environ, forced, asked && replies.answered ? &replies : nullptr, cell_pixels_known);
    if (caps.mode != PictureMode::symbols && !cell_pixels_known)
        return { nullptr,
            "the terminal does not tell the size of its cells in pixels, which " + describe(caps.mode)
                + " pictures need" };

    // Image edits where the terminal took the test edit; not asked, where
    // it is kitty itself.
    bool const edits = asked && replies.answered ? replies.kitty_edits : KittyImage::edits_known(environ);
    // Kitty keeps the image it was sent: drop it on the way out.
    if (caps.mode == PictureMode::kitty)
        opened.value->set_extra_restore(KittyImage::forget());

    std::unique_ptr<TerminalDisplay> display(new TerminalDisplay(std::move(opened.value), caps.mode,
        make_encoder(caps, edits), Size { width, height }, input_fd, output_fd, cell_pixels));
    display->m_keyboard = std::move(keyboard);
    display->m_piped_input = piped_input;
    display->m_keys_read = std::move(replies.keys);
    display->m_late.take(replies.unfinished);
    display->m_replies_due = asked && !replies.answered;
    display->m_replies_due_until = std::chrono::steady_clock::now() + late_reply_window;
    return { std::move(display), {} };
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSession> session, PictureMode mode,
    std::unique_ptr<Encoder> encoder, Size picture_size, int input_fd, int output_fd, Size told_cell_pixels)
    : m_session(std::move(session))
    , m_input_fd(input_fd)
    , m_output_fd(output_fd)
    , m_out(output_fd)
    , m_mode(mode)
    , m_encoder(std::move(encoder))
    , m_picture_size(picture_size)
    , m_told_cell_pixels(told_cell_pixels)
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
    // The terminal's own answer when the size in pixels is missing.
    m_cell_pixels = cell_pixels_of_window(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    if (m_cell_pixels == Size {})
        m_cell_pixels = m_told_cell_pixels;

    Size room = m_terminal_cells;
    // An image touching the last row would scroll the screen.
    if (m_mode != PictureMode::symbols && room.height > 1)
        room.height -= 1;
    // However large the terminal says it is, the picture is drawn no larger
    // than this, which bounds what it costs: in symbols a cell for each of
    // its pixels; in sixel and kitty, whose pixels the clock scales itself,
    // a few times its size.
    if (m_mode == PictureMode::symbols) {
        room.width = std::min(room.width, m_picture_size.width);
        room.height = std::min(room.height, m_picture_size.height);
    } else if (m_cell_pixels.width > 0 && m_cell_pixels.height > 0) {
        room.width = std::max(1, std::min(room.width, max_pixel_side / m_cell_pixels.width));
        room.height = std::max(1, std::min(room.height, max_pixel_side / m_cell_pixels.height));
    }
    m_box = fit_in_cells(m_picture_size, room, m_cell_pixels);
    m_encoder->set_geometry(m_box, m_cell_pixels);
    m_drawn = false;
}

void TerminalDisplay::redraw_all()
{
    measure();
    m_out.write("\x1b[0m\x1b[2J");
    if (m_surface)
        draw(*m_surface, nullptr);
}

void TerminalDisplay::draw(Surface const& surface, Damage const* damage)
{
    m_drawn = true;
    m_out.write(m_encoder->frame(surface, damage));
}

void TerminalDisplay::present(Surface const& surface, Damage const& damage)
{
    bool const again = m_surface == &surface && m_drawn;
    m_surface = &surface;
    if (m_session->take_redraw()) {
        redraw_all();
        return;
    }
    // Nothing changed: nothing to do.
    if (again && damage.empty())
        return;
    draw(surface, again ? &damage : nullptr);
}

void TerminalDisplay::take_late_replies()
{
    if (!m_replies_due)
        return;
    if (std::chrono::steady_clock::now() > m_replies_due_until) {
        // A terminal that never answers: keys are left unread again.
        m_replies_due = false;
        m_late.end_unfinished();
        keep_keys(m_late.take_keys());
        return;
    }
    bool arrived = false;
    for (int i = 0; i < most_read_at_once && !m_late.replies().answered; ++i) {
        pollfd in { m_input_fd, POLLIN, 0 };
        if (::poll(&in, 1, 0) <= 0 || !(in.revents & POLLIN))
            break;
        char byte = 0;
        if (::read(m_input_fd, &byte, 1) != 1)
            break; // the end of input stays for the reads below
        m_late.take(byte); // after the last reply, what follows is left unread
        arrived = true;
    }
    if (m_late.replies().answered)
        m_replies_due = false;
    // A beginning that did not grow since the last look was a key (Escape).
    if (!arrived || !m_replies_due)
        m_late.end_unfinished();
    keep_keys(m_late.take_keys());
}

void TerminalDisplay::keep_keys(std::string const& keys)
{
    // Only that keys came matters; a flood is not kept.
    if (m_keys_read.size() < ReplyReader::kept_keys)
        m_keys_read += keys;
}

bool TerminalDisplay::key_waiting()
{
    take_late_replies();
    if (!m_keys_read.empty())
        return true;
    // A poll ignores the entry of an input that is not there (-1).
    pollfd in[2] = { { m_input_fd, POLLIN, 0 }, { m_piped_input, POLLIN, 0 } };
    int result;
    do
        result = ::poll(in, 2, 0);
    while (result < 0 && errno == EINTR);
    // Readable also covers the end of input and a hang-up: both count as a key.
    return result > 0;
}

int TerminalDisplay::take_key()
{
    take_late_replies();
    if (!m_keys_read.empty()) {
        auto const key = static_cast<unsigned char>(m_keys_read.front());
        m_keys_read.erase(0, 1);
        return key;
    }
    unsigned char byte = 0;
    for (;;) {
        // The signals' wake-ups are acted on while waiting (Ctrl+Z, a resize).
        pollfd waits[3] = { { m_input_fd, POLLIN, 0 }, { m_piped_input, POLLIN, 0 },
            { m_session->redraw_fd(), POLLIN, 0 } };
        if (::poll(waits, 3, -1) < 0 && errno != EINTR)
            return key_end_of_input;
        int const from = waits[0].revents ? m_input_fd : waits[1].revents ? m_piped_input : -1;
        if (waits[2].revents || from < 0) {
            if (m_session->take_redraw())
                redraw_all();
            continue;
        }
        ssize_t const got = ::read(from, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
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
