// The recorded ticks of the DOS clock through one display, once each, with
// callgrind collecting only while they are encoded or painted, so that its
// total divided by the ticks printed is the instructions a tick. Cells are
// 10 x 20 pixels, as in dos_displays_bench.
//
//   valgrind --tool=callgrind --collect-atstart=no
//       dos_tick_instructions symbols|ascii|sixel|kitty|window|x-window [COLUMNS ROWS]
//
// window paints offscreen (Qt's backing store); x-window on the X server of
// DISPLAY, where the window puts its pixels itself.

#include "encoder.h"
#include "layout.h"
#include "recorded_ticks.h"
#include "window_display.h"

#include <valgrind/callgrind.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

using namespace graphics;
using namespace graphics::displays;

namespace {

int usage()
{
    std::fprintf(
        stderr, "usage: dos_tick_instructions symbols|ascii|sixel|kitty|window|x-window [COLUMNS ROWS]\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
        return usage();
    std::string_view const mode = argv[1];
    Size terminal { 80, 24 };
    if (argc == 4) {
        terminal = { std::atoi(argv[2]), std::atoi(argv[3]) };
        if (terminal.width < 20 || terminal.height < 5 || terminal.width > 1000 || terminal.height > 1000)
            return usage();
    }
    RecordedTicks const& ticks = recorded();
    std::set<long> const seconds(ticks.second.begin(), ticks.second.end());
    if (mode == "window" || mode == "x-window") {
        auto opened = WindowDisplay::open(640, 480, mode == "window" ? "offscreen" : "xcb");
        if (!opened.value) {
            std::fprintf(stderr, "dos_tick_instructions: %s\n", opened.problem.c_str());
            return 1;
        }
        QWindow* window = QGuiApplication::topLevelWindows().front();
        QEvent update(QEvent::UpdateRequest);
        opened.value->present(ticks.face, Surface(640, 480).damage());
        QCoreApplication::sendEvent(window, &update);
        CALLGRIND_TOGGLE_COLLECT;
        for (Surface const& frame : ticks.frames) {
            opened.value->present(frame, frame.damage());
            QCoreApplication::sendEvent(window, &update);
        }
        CALLGRIND_TOGGLE_COLLECT;
    } else {
        TerminalCapabilities caps;
        if (mode == "symbols")
            caps = { PictureMode::symbols, true };
        else if (mode == "ascii")
            caps = { PictureMode::symbols, false };
        else if (mode == "sixel")
            caps = { PictureMode::sixel, true };
        else if (mode == "kitty")
            caps = { PictureMode::kitty, true };
        else
            return usage();
        Size const cell { 10, 20 };
        bool const pixels = caps.mode != PictureMode::symbols;
        CellBox const box = fit_in_cells(
            { 640, 480 }, { terminal.width, terminal.height - (pixels ? 1 : 0) }, pixels ? cell : Size {});
        std::unique_ptr<Encoder> encoder = make_encoder(caps, true);
        encoder->set_geometry(box, pixels ? cell : Size {});
        std::size_t bytes = encoder->frame(ticks.face, nullptr).size();
        CALLGRIND_TOGGLE_COLLECT;
        for (Surface const& frame : ticks.frames)
            bytes += encoder->frame(frame, &frame.damage()).size();
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("%zu bytes in all\n", bytes);
    }
    std::printf("%zu ticks, %zu frames\n", seconds.size(), ticks.frames.size());
    return 0;
}
