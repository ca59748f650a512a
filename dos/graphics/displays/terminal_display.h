#pragma once

#include "encoder.h"
#include "layout.h"
#include "terminal_capabilities.h"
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

    void present(Surface const&, Damage const&) override;
    bool key_waiting() override;
    int take_key() override;
    void idle_until(console::Clock&, console::Clock::Duration deadline) override;

    PictureMode mode() const { return m_mode; }

private:
    TerminalDisplay(std::unique_ptr<TerminalSession>, PictureMode, std::unique_ptr<Encoder>, Size picture,
        int input_fd, int output_fd, Size told_cell_pixels);

    void measure();
    // `damage`: what changed since the picture shown, when the screen still
    // shows it; else everything is drawn.
    void draw(Surface const&, Damage const* damage);
    void redraw_all();
    // Replies that came after the question's deadline are no keys.
    void take_late_replies();
    void keep_keys(std::string const&);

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
    int m_piped_input = -1; // standard input, when keys come from the terminal instead
    int m_output_fd;
    TerminalWriter m_out;
    PictureMode m_mode;
    std::unique_ptr<Encoder> m_encoder; // chosen once, at the start
    Size m_picture_size;
    Size m_terminal_cells;
    Size m_cell_pixels;
    Size m_told_cell_pixels; // by the terminal, when it was asked
    std::string m_keys_read; // typed while the terminal answered
    ReplyReader m_late; // replies after the deadline, and a reply begun
    bool m_replies_due = false; // asked, and the last reply not yet seen
    std::chrono::steady_clock::time_point m_replies_due_until;
    CellBox m_box;
    Surface const* m_surface = nullptr; // the picture presented last
    bool m_drawn = false; // the screen shows it since the last measure()
};

}
