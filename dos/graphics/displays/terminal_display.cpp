#include "terminal_display.h"

#include "keys.h"
#include "kitty_image.h"

#include <display_probe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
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
    constexpr std::size_t most_read_at_once = 4096;
    // An answer to a status request is left unread only until this long
    // after the request: well within the time the terminal is given to
    // answer (two seconds at least), with room for the program's own work
    // before it looks again.
    constexpr std::chrono::milliseconds answer_read_within { 1500 };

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

    std::unique_ptr<TerminalDisplay> display(
        new TerminalDisplay(std::move(opened.value), caps, forced.has_value(), make_encoder(caps, edits),
            Size { width, height }, input_fd, output_fd, cell_pixels));
    display->m_keyboard = std::move(keyboard);
    display->m_piped_input = piped_input;
    display->m_keys_read = std::move(replies.keys);
    display->m_replies.take(replies.unfinished);
    display->m_replies_due = asked && !replies.answered;
    display->m_replies_due_until = std::chrono::steady_clock::now() + late_reply_window;
    // A multiplexer answers for itself, and paces its own terminal.
    display->m_paced = !inside_multiplexer(environ);
    return { std::move(display), {} };
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSession> session, TerminalCapabilities caps,
    bool forced, std::unique_ptr<Encoder> encoder, Size picture_size, int input_fd, int output_fd,
    Size told_cell_pixels)
    : m_session(std::move(session))
    , m_input_fd(input_fd)
    , m_input_is_terminal(::isatty(input_fd) != 0)
    , m_output_fd(output_fd)
    , m_out(output_fd)
    , m_mode(caps.mode)
    , m_symbols(caps)
    , m_forced(forced)
    , m_encoder(std::move(encoder))
    , m_picture_size(picture_size)
    , m_told_cell_pixels(told_cell_pixels)
{
    m_symbols.mode = PictureMode::symbols;
    measure();
}

TerminalDisplay::~TerminalDisplay() { take_due_answers(); }

void TerminalDisplay::take_due_answers(bool after_flush)
{
    // Only from the foreground: there a read cannot stop the process. A
    // shell that has taken the terminal already reads what comes itself.
    if (!m_pace.answering() || !m_pace.waiting() || ::tcgetpgrp(m_input_fd) != ::getpgrp())
        return;
    int queued = 0;
    if (after_flush && ::ioctl(m_input_fd, FIONREAD, &queued) == 0 && queued == 0
        && m_pace.answers_came_by(std::chrono::steady_clock::now()))
        return;
    sigset_t ttin;
    sigemptyset(&ttin);
    sigaddset(&ttin, SIGTTIN);
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &ttin, &old);
    using Clock = std::chrono::steady_clock;
    auto const end = Clock::now() + std::min<Clock::duration>(m_pace.time_out(), std::chrono::seconds(3));
    while (m_pace.waiting() && !m_out.failed()) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd in { m_input_fd, POLLIN, 0 };
        int const ready = ::poll(&in, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(in.revents & POLLIN) || !take_replies())
            break;
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool TerminalDisplay::screen_lost()
{
    bool const stopping = m_session->stop_due();
    if (stopping)
        take_due_answers(true);
    bool const lost = m_session->take_redraw();
    // Ctrl+Z made the terminal's driver throw away its input, answers not
    // read yet among them, and those still to come were waited for above:
    // the rest are not waited for, lest keys from now on were read as
    // possible answers and kept from the shell.
    if (stopping)
        m_pace.forget_due();
    return lost;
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
    // Konsole puts the cursor two rows below a sixel image: an image
    // that ends on the row above the last one scrolls the screen, picture
    // and all.
    if (m_mode == PictureMode::sixel && m_symbols.sixel_layering == SixelLayering::paints_bands
        && m_box.row + m_box.rows >= room.height && room.height > 1) {
        room.height -= 1;
        m_box = fit_in_cells(m_picture_size, room, m_cell_pixels);
    }
    m_encoder->set_geometry(m_box, m_cell_pixels);
    m_whole = true;
}

void TerminalDisplay::redraw_all()
{
    // Everything is drawn afresh: what a frame had left goes with it.
    m_rest.clear();
    m_rest_from = 0;
    measure();
    m_clear = true;
    send_when_free();
}

void TerminalDisplay::give_way_to_symbols()
{
    std::string clear = "\x1b[0m\x1b[2J";
    if (m_mode == PictureMode::kitty) {
        clear = KittyImage::forget() + clear; // the image the terminal holds
        m_session->set_extra_restore({});
    }
    m_out.write(clear);
    m_pace.wrote(clear.size());
    m_mode = PictureMode::symbols;
    m_encoder = make_encoder(m_symbols, false);
    measure();
}

bool TerminalDisplay::typed_ahead()
{
    if (!m_keys_read.empty())
        return true;
    int waiting = 0;
    return m_input_is_terminal && ::ioctl(m_input_fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool TerminalDisplay::waits_to_be_sent() const
{
    return m_surface && (m_clear || m_whole || !m_changes.empty() || !m_rest.empty());
}

void TerminalDisplay::send_when_free()
{
    if (!waits_to_be_sent())
        return;
    take_replies();
    auto const now = std::chrono::steady_clock::now();
    // While the terminal has not taken the frame before, this one waits.
    // Where frames are paced, so is one while a key waits: the key will end
    // or change the picture, and should not wait behind it (curses holds
    // its updates back for typed-ahead keys the same way).
    if (!m_pace.ready(now) || (m_pace.answering() && typed_ahead()))
        return;
    // The rest of a frame goes before the changes gathered since.
    if (!m_rest.empty()) {
        send_piece(now);
        return;
    }
    // Frames that do not get through in good time: smaller ones instead,
    // unless the kind of picture was chosen by hand.
    if (m_mode != PictureMode::symbols && !m_forced && m_pace.frames_too_slow())
        give_way_to_symbols();

    // The frame is written as the encoder made it, not copied: it may be
    // large.
    bool const first = m_paced && m_pace.first();
    if (first) {
        m_out.write(TerminalPace::request);
        m_pace.sent(TerminalPace::request.size(), now);
    }
    if (m_clear) {
        std::string_view const clear = "\x1b[0m\x1b[2J";
        m_out.write(clear);
        m_pace.wrote(clear.size());
    }
    std::string frame = m_encoder->frame(*m_surface, m_whole ? nullptr : &m_changes);
    m_clear = m_whole = false;
    m_changes.clear();
    // Over a slow link a frame longer than a piece goes a piece at a time, so
    // a key that ends the picture does not wait behind all of it.
    std::size_t const piece = first || !m_paced ? 0 : m_pace.piece_bytes();
    if (piece > 0 && frame.size() > piece) {
        m_rest = std::move(frame);
        m_rest_from = 0;
        send_piece(now);
        return;
    }
    m_out.write(frame);
    if (first || (m_paced && m_pace.asking())) {
        m_out.write(TerminalPace::request);
        m_pace.sent(frame.size() + TerminalPace::request.size(), now);
    } else {
        m_pace.wrote(frame.size());
    }
}

void TerminalDisplay::send_piece(std::chrono::steady_clock::time_point now)
{
    std::string_view const rest = std::string_view(m_rest).substr(m_rest_from);
    bool const asking = m_paced && m_pace.asking();
    std::size_t const piece = std::max<std::size_t>(m_pace.piece_bytes(), 1);
    std::size_t const size = asking ? TerminalPace::cut(rest, piece) : rest.size();
    m_out.write(rest.substr(0, size));
    if (asking) {
        m_out.write(TerminalPace::request);
        m_pace.sent(size + TerminalPace::request.size(), now);
    } else {
        m_pace.wrote(size);
    }
    m_rest_from += size;
    if (m_rest_from >= m_rest.size()) {
        m_rest.clear();
        m_rest_from = 0;
    }
}

void TerminalDisplay::present(Surface const& surface, Damage const& damage)
{
    if (m_surface != &surface || m_changes.height() != surface.height()) {
        m_surface = &surface;
        m_whole = true;
        m_changes = Damage(surface.height());
    }
    if (screen_lost()) {
        redraw_all();
        return;
    }
    if (!m_whole) {
        for (int y = damage.top(); y < damage.bottom(); ++y)
            for (Span const span : damage.spans(y))
                m_changes.add(y, span.left, span.right);
        if (damage.texts())
            m_changes.add_texts();
    }
    send_when_free();
}

bool TerminalDisplay::replies_due()
{
    if (m_replies_due && std::chrono::steady_clock::now() > m_replies_due_until) {
        // A terminal that never answers: keys are left unread again.
        m_replies_due = false;
        m_replies.end_unfinished();
    }
    m_pace.ready(std::chrono::steady_clock::now()); // gives up on a silent terminal
    return m_replies_due || (m_paced && m_pace.expecting(std::chrono::steady_clock::now()));
}

std::size_t TerminalDisplay::bytes_surely_replies() const
{
    // Every status answer counted is four bytes, ESC [ 0 n or ESC [ 3 n, and
    // one may have begun. Anything else begun (its bytes may yet be read
    // again as the start of an answer) and the replies to the first
    // question, which vary in length: a byte at a time.
    constexpr std::size_t size = 4;
    std::string_view const begun = m_replies.replies().unfinished;
    bool const answer_begun = begun.size() < size
        && (std::string_view("\x1b[0n").starts_with(begun) || std::string_view("\x1b[3n").starts_with(begun));
    if (m_replies_due || !answer_begun)
        return 1;
    return std::max<std::size_t>(
        m_pace.answers_expected(std::chrono::steady_clock::now()) * size - begun.size(), 1);
}

bool TerminalDisplay::take_replies()
{
    bool arrived = false;
    std::size_t taken = 0;
    while (taken < most_read_at_once && replies_due()) {
        pollfd in { m_input_fd, POLLIN, 0 };
        if (::poll(&in, 1, 0) <= 0 || !(in.revents & POLLIN)) {
            m_pace.looked();
            break;
        }
        // At once as much as cannot reach past the last reply due: what
        // follows it (keys typed for the shell) is left unread.
        char bytes[256];
        std::size_t const most
            = std::min({ sizeof bytes, bytes_surely_replies(), most_read_at_once - taken });
        ssize_t const got = ::read(m_input_fd, bytes, most);
        if (got <= 0)
            break; // the end of input stays for the reads below
        taken += static_cast<std::size_t>(got);
        m_replies.take(std::string_view(bytes, static_cast<std::size_t>(got)));
        arrived = true;
        if (m_replies.replies().answered)
            m_replies_due = false;
        for (int answers = m_replies.take_status(); answers > 0; --answers)
            m_pace.answered(std::chrono::steady_clock::now());
    }
    // A beginning that did not grow since the last look was a key (Escape).
    if (!arrived || !replies_due())
        m_replies.end_unfinished();
    keep_keys(m_replies.take_keys());
    return arrived;
}

void TerminalDisplay::keep_keys(std::string const& keys)
{
    // Only that keys came matters; a flood is not kept.
    if (m_keys_read.size() < ReplyReader::kept_keys)
        m_keys_read += keys;
}

bool TerminalDisplay::key_waiting()
{
    take_replies();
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
    for (;;) {
        take_replies();
        if (!m_keys_read.empty()) {
            auto const key = static_cast<unsigned char>(m_keys_read.front());
            m_keys_read.erase(0, 1);
            return key;
        }
        // The signals' wake-ups are acted on while waiting (Ctrl+Z, a resize).
        pollfd waits[3] = { { m_input_fd, POLLIN, 0 }, { m_piped_input, POLLIN, 0 },
            { m_session->redraw_fd(), POLLIN, 0 } };
        if (::poll(waits, 3, -1) < 0 && errno != EINTR)
            return key_end_of_input;
        int const from = waits[0].revents ? m_input_fd : waits[1].revents ? m_piped_input : -1;
        if (waits[2].revents || from < 0) {
            if (screen_lost())
                redraw_all();
            continue;
        }
        if (from == m_input_fd && replies_due() && take_replies())
            continue; // read with the replies
        unsigned char byte = 0;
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
    bool input_open = true;
    for (;;) {
        auto const now = clock.monotonic();
        if (now >= deadline)
            return;
        auto const wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        // The terminal's answer frees the link: the changes gathered go then.
        // With nothing gathered, over a fast link, an answer to a status
        // request still to come is read with the next frame instead of
        // waking the program now (keys are looked at then too).
        bool answers = input_open && m_keys_read.empty() && replies_due();
        if (answers && !m_replies_due && !waits_to_be_sent() && m_pace.may_read_later()
            && std::chrono::steady_clock::now() + (deadline - now) - m_pace.oldest_due()
                <= answer_read_within) {
            take_replies(); // those come already, seen now
            if (m_pace.waiting())
                m_pace.unwatched();
            answers = false;
        }
        pollfd waits[2] = { { m_session->redraw_fd(), POLLIN, 0 }, { answers ? m_input_fd : -1, POLLIN, 0 } };
        int const result = ::poll(waits, 2, static_cast<int>(wait.count()));
        if (result > 0 || (result < 0 && errno == EINTR)) {
            if (waits[0].revents && screen_lost())
                redraw_all();
            if (waits[1].revents) {
                // Nothing to read there: a hang-up, left for the keys.
                input_open = take_replies();
                send_when_free();
            }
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
