// The least output a terminal program needed to draw a run of screens when
// it rewrites only the cells that changed, from successive captures of its
// pane (`tmux capture-pane -p -e`).
//
//   peer-changed-cells COLUMNS ROWS CAPTURE...
//
// Prints:  captures=N changed_cells=C bytes=B
// The first capture is the starting point; its own drawing is not counted.

#include "screen_cells.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: peer-changed-cells COLUMNS ROWS CAPTURE...\n");
        return 2;
    }
    int const columns = std::atoi(argv[1]);
    int const rows = std::atoi(argv[2]);
    if (columns <= 0 || rows <= 0) {
        std::fprintf(stderr, "peer-changed-cells: bad size %s x %s\n", argv[1], argv[2]);
        return 2;
    }
    peers::Style style;
    peers::Screen shown;
    peers::Redraw total;
    int captures = 0;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "peer-changed-cells: cannot read %s\n", argv[i]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        peers::Screen next = peers::parse_capture(text.str(), columns, rows);
        if (captures > 0) {
            peers::Redraw const step = peers::changed_cells(shown, next, style);
            total.cells += step.cells;
            total.bytes += step.bytes;
        }
        shown = std::move(next);
        ++captures;
    }
    std::printf("captures=%d changed_cells=%zu bytes=%zu\n", captures, total.cells, total.bytes);
    return 0;
}
