#pragma once

#include "encoder.h"
#include "layout.h"
#include "terminal_capabilities.h"
#include "terminal_pace.h"
#include "terminal_query.h"
#include "terminal_session.h"
#include "terminal_writer.h"

#include "graphics/display.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace graphics::displays {

// The picture drawn inside the terminal that standard output is, keys read
// from standard input; when that is not a terminal, from the controlling
// terminal as well. Only what changed since the last frame is written;
// a change of the terminal's size redraws everything.
class TerminalDisplay final : public Display {
public:
    // Needs the output to be a terminal that can place the cursor; keys come
    // from the input. The picture mode is `forced`, or the best the terminal
    // has: asked of the terminal with a short deadline, or else looked up by
    // its name. Keys typed while it answers count as keys, though they are
    // not left for the shell; so do keys typed in the first seconds after a
    // terminal did not answer in time, whose replies may still come.
    static Opened<TerminalDisplay> open(int width, int height, int input_fd = 0, int output_fd = 1,
        std::optional<PictureMode> forced = std::nullopt);

    ~TerminalDisplay() override;
    TerminalDisplay(TerminalDisplay const&) = delete;
    TerminalDisplay& operator=(TerminalDisplay const&) = delete;

    void present(Surface const&, Damage const&) override;
    bool key_waiting() override;
    int take_key() override;
    void idle_until(console::Clock&, console::Clock::Duration deadline) override;

    // The kind of picture drawn now: over a link too slow for pixels, the
    // one chosen gives way to symbols.
    PictureMode mode() const { return m_mode; }
    // Where the picture is drawn, in cells.
    CellBox box() const { return m_box; }

private:
    TerminalDisplay(std::unique_ptr<TerminalSession>, TerminalCapabilities, bool forced,
        std::unique_ptr<Encoder>, Size picture, int input_fd, int output_fd, Size told_cell_pixels);

    void measure();
    // Everything is drawn afresh on a cleared screen, when the link is free.
    void redraw_all();
    // Writes what changed since the frame written last, once the terminal
    // has taken that in; else it waits, gathering the changes.
    void send_when_free();
    // Something is still to be written: a frame, its rest, changes.
    bool waits_to_be_sent() const;
    // Reads the terminal's replies while some are due: late ones to the
    // first question, answers to status requests. The rest are keys. True
    // when something was read.
    bool take_replies();
    // How many bytes of input are replies due, whatever else comes between
    // them; at least one.
    std::size_t bytes_surely_replies() const;
    bool replies_due();
    void keep_keys(std::string const&);
    // Answers to status requests still on their way would reach the shell
    // as typed text once the terminal is given back: they are waited for
    // first (as long as the frames before them take, within bounds).
    // `after_flush`: the terminal's driver has just thrown its input away
    // (Ctrl+Z); answers that would have come long before went with it and
    // are not waited for.
    void take_due_answers(bool after_flush = false);
    // The session's take_redraw(), the answers due taken before a stop.
    bool screen_lost();
    // A key waits: the next frame can wait too.
    bool typed_ahead();
    // The next piece of a frame cut in pieces, and a request after it; the
    // rest at once where the terminal is no longer waited for.
    void send_piece(std::chrono::steady_clock::time_point now);
    // Frames too large for the link: symbols from now on.
    void give_way_to_symbols();

    // Owns a descriptor; declared before the session, so it is closed only
    // after the session has put the terminal's modes back through it.
    class UniqueFd {
    public:
        UniqueFd() = default;
        explicit UniqueFd(int fd)
            : m_fd(fd)
        {
        }
        UniqueFd(UniqueFd&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        UniqueFd& operator=(UniqueFd&& other) noexcept
        {
            std::swap(m_fd, other.m_fd);
            return *this;
        }
        ~UniqueFd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        int get() const { return m_fd; }

    private:
        int m_fd = -1;
    };

    UniqueFd m_keyboard; // the controlling terminal, when the input is not one
    std::unique_ptr<TerminalSession> m_session;
    int m_input_fd;
    bool m_input_is_terminal; // asked once: it stays so
    int m_piped_input = -1; // standard input, when keys come from the terminal instead
    int m_output_fd;
    TerminalWriter m_out;
    PictureMode m_mode;
    TerminalCapabilities m_symbols; // what gives way to pixels on a slow link
    bool m_forced; // the mode was chosen by hand: it stays
    std::unique_ptr<Encoder> m_encoder;
    Size m_picture_size;
    Size m_terminal_cells;
    Size m_cell_pixels;
    Size m_told_cell_pixels; // by the terminal, when it was asked
    std::string m_keys_read; // typed while the terminal answered
    ReplyReader m_replies; // what the terminal sends while replies are due
    bool m_replies_due = false; // asked, and the last reply not yet seen
    std::chrono::steady_clock::time_point m_replies_due_until;
    TerminalPace m_pace;
    bool m_paced = true; // status requests follow frames (not inside a multiplexer)
    CellBox m_box;
    Surface const* m_surface = nullptr; // the picture presented last
    // What the next frame holds: a cleared screen first, the whole picture,
    // or the changes gathered since the frame written last.
    bool m_clear = false;
    bool m_whole = true;
    Damage m_changes;
    // What is still to be written of a frame that goes in pieces over a slow
    // link. A key waiting holds it back like a frame; it goes before any
    // later frame, which counts on the whole of it having been shown.
    std::string m_rest;
    std::size_t m_rest_from = 0;
};

}
