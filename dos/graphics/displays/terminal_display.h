#pragma once

#include "cell_grid.h"
#include "chafa_picture.h"
#include "layout.h"
#include "sixel_picture.h"
#include "terminal_session.h"
#include "terminal_writer.h"

#include "graphics/display.h"

#include <memory>
#include <optional>
#include <string>

namespace graphics::displays {

// The picture drawn inside the terminal that standard output is, keys read
// from standard input. Only what changed since the last frame is written;
// a change of the terminal's size redraws everything.
class TerminalDisplay final : public Display {
public:
    // Needs the output to be a terminal that can place the cursor; keys come
    // from the input.
    static Opened<TerminalDisplay> open(int width, int height, int input_fd = 0, int output_fd = 1);

    void present(Surface const&) override;
    bool key_waiting() override;
    int take_key() override;
    void idle_until(console::Clock&, console::Clock::Duration deadline) override;

    PictureMode mode() const { return m_picture.mode(); }

private:
    TerminalDisplay(
        std::unique_ptr<TerminalSession>, ChafaPicture, Size picture, int input_fd, int output_fd);

    void measure();
    // `before`: the picture shown last, when the screen still shows it.
    void draw(Surface const&, Surface const* before);
    void redraw_all();

    std::unique_ptr<TerminalSession> m_session;
    int m_input_fd;
    int m_output_fd;
    TerminalWriter m_out;
    ChafaPicture m_picture;
    SixelPicture m_sixel;
    Size m_picture_size;
    Size m_terminal_cells;
    Size m_cell_pixels;
    CellBox m_box;
    std::optional<Surface> m_last;
    std::optional<CellGrid> m_shown;
};

}
