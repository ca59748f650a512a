// The clock's sixel or kitty pictures for a real terminal, and a check of
// what it then shows. Run inside the terminal:
//
//   dos_picture_frames play sixel|kitty DIR TICKS [asked]
//
// runs the clock on a fake clock from 10:11:35 (a minute and an hour step
// at the 25th tick) for TICKS ticks, in sixel or kitty graphics at the size
// the terminal reports, and writes every frame to the terminal as the clock
// would (a pause between them, each kept in DIR/stream too); then leaves the
// picture the last frame should show in DIR/expected and waits to be ended.
// With "asked", sixel is laid as the terminal's own answer to the query
// tells, not as its environment does.
// Afterwards, given a screenshot (xwd) of the terminal's window:
//
//   dos_picture_frames compare DIR SHOT.xwd
//
// checks that the frames sent, read back, make that picture, finds it in
// the screenshot (near the cell the box starts at) and exits with 0 when
// every pixel is the palette colour expected, else prints how many differ
// and exits with 1.

#include "dos/displays/pixel_decoders.h"
#include "dos/displays/pty.h"
#include "layout.h"
#include "terminal_display.h"
#include "terminal_query.h"

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

int dos_clock_main();

using namespace graphics;
using namespace graphics::displays;

namespace {

void write_all(int fd, std::string const& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t const n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            return;
        at += static_cast<std::size_t>(n);
    }
}

// DIR/expected: "box COLUMN ROW COLUMNS ROWS CELL_WIDTH CELL_HEIGHT MODE",
// a newline, then a palette colour number a pixel, row by row.
int play(PictureMode mode, std::string const& dir, long ticks, bool asked)
{
    winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        std::fprintf(stderr, "dos_picture_frames: standard output is no terminal\n");
        return 2;
    }
    Size const cell = cell_pixels_of_window(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    if (cell == Size {}) {
        std::fprintf(stderr, "dos_picture_frames: the terminal tells no pixel size\n");
        return 2;
    }

    // The terminal's answers to what the frames ask are not echoed, as by
    // the clock itself.
    termios line {};
    if (::tcgetattr(STDIN_FILENO, &line) == 0) {
        line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &line);
    }
    // The program's own texts go nowhere; the frames to the terminal.
    int const terminal = ::dup(STDOUT_FILENO);
    // Kitty is known by its own variables (and so takes edits), which stay.
    if (mode == PictureMode::sixel)
        ::setenv("TERM", "xterm", 1);
    Pty pty(size.ws_col, size.ws_row);
    pty.set_size(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
    std::optional<PictureMode> forced = mode;
    if (asked && mode == PictureMode::sixel) {
        // The real terminal's secondary attributes, handed to the display
        // as the answer of a sixel terminal.
        TerminalReplies const real = ask_terminal(STDIN_FILENO, terminal, std::chrono::seconds(5));
        if (!real.answered) {
            std::fprintf(stderr, "dos_picture_frames: the terminal does not answer\n");
            return 2;
        }
        std::string const secondary = real.terminal_type < 0 ? ""
                                                             : "\x1b[>" + std::to_string(real.terminal_type)
                + ";" + std::to_string(real.terminal_version) + ";0c";
        pty.answer("\x1b[c", secondary + "\x1b[?62;4c");
        forced.reset();
    }
    auto opened = TerminalDisplay::open(640, 480, pty.terminal(), pty.terminal(), forced);
    if (!opened.value) {
        std::fprintf(stderr, "dos_picture_frames: %s\n", opened.problem.c_str());
        return 2;
    }
    std::string opening = pty.take_output();
    // The real terminal was asked already.
    if (std::size_t const at = opening.find(terminal_query); at != std::string::npos)
        opening.erase(at, terminal_query.size());
    write_all(terminal, opening);
    // The box the display chose for this terminal.
    CellBox const box = opened.value->box();
    Downscaler const scaler({ 640, 480 }, { box.columns * cell.width, box.rows * cell.height });

    console::FakeClock clock({ 10, 11, 35, 0 });
    MemoryScreen memory(clock);
    memory.keep_frames = false;
    std::optional<Surface> last;
    memory.on_present = [&](Surface const& surface) {
        opened.value->present(surface, surface.damage());
        std::string const out = pty.take_output();
        write_all(terminal, out);
        std::ofstream(dir + "/stream", std::ios::app | std::ios::binary) << out;
        last = surface;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    memory.press(' ', std::chrono::seconds(ticks));
    console::use_clock(&clock);
    use_display_opener(memory_display_opener(memory));
    std::FILE* const quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    dos_clock_main();
    use_display_opener({});
    console::use_clock(nullptr);
    if (!last)
        return 2;

    std::ofstream file(dir + "/expected", std::ios::binary);
    file << "box " << box.column << " " << box.row << " " << box.columns << " " << box.rows << " "
         << cell.width << " " << cell.height << " " << (mode == PictureMode::kitty ? "kitty" : "sixel")
         << "\n";
    Surface const expected = scaled(scaler, *last);
    file.write(reinterpret_cast<char const*>(expected.pixels().data()),
        static_cast<std::streamsize>(expected.pixels().size()));
    file.close();
    std::ofstream(dir + "/done") << "done\n";
    // The terminal stays as it is until the screenshot is taken.
    for (;;)
        ::pause();
}

struct Xwd {
    int width = 0, height = 0;
    int bytes_per_line = 0, bytes_per_pixel = 0;
    bool big_endian = false;
    std::string pixels;
    Rgb at(int x, int y) const
    {
        std::size_t const i = static_cast<std::size_t>(y) * static_cast<std::size_t>(bytes_per_line)
            + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytes_per_pixel);
        std::uint32_t v = 0;
        for (int b = 0; b < bytes_per_pixel; ++b) {
            auto const byte = static_cast<std::uint8_t>(pixels[i + static_cast<std::size_t>(b)]);
            v |= big_endian ? std::uint32_t(byte) << (8 * (bytes_per_pixel - 1 - b))
                            : std::uint32_t(byte) << (8 * b);
        }
        return { std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) };
    }
};

// A 24-bit TrueColor ZPixmap dump, as xwd writes of such screens: 32 bits a
// pixel, or 24 where a window of another visual is on the screen (kitty's).
std::optional<Xwd> read_xwd(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string const data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.size() < 100)
        return std::nullopt;
    auto field = [&](int n) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v = v << 8 | static_cast<std::uint8_t>(data[static_cast<std::size_t>(4 * n + b)]);
        return v;
    };
    Xwd xwd;
    xwd.width = static_cast<int>(field(4));
    xwd.height = static_cast<int>(field(5));
    xwd.big_endian = field(7) != 0; // byte order
    int const bits_per_pixel = static_cast<int>(field(11));
    xwd.bytes_per_line = static_cast<int>(field(12));
    xwd.bytes_per_pixel = bits_per_pixel / 8;
    std::size_t const start = field(0) + std::size_t(field(19)) * 12; // header, colour map
    if (field(2) != 2 || (bits_per_pixel != 24 && bits_per_pixel != 32)
        || xwd.bytes_per_line < xwd.width * xwd.bytes_per_pixel || start > data.size()
        || data.size() - start < std::size_t(xwd.bytes_per_line) * std::size_t(xwd.height))
        return std::nullopt;
    xwd.pixels = data.substr(start);
    return xwd;
}

int compare(std::string const& dir, std::string const& shot_path)
{
    std::ifstream file(dir + "/expected", std::ios::binary);
    std::string word, mode;
    CellBox box;
    Size cell;
    file >> word >> box.column >> box.row >> box.columns >> box.rows >> cell.width >> cell.height >> mode;
    file.get();
    int const width = box.columns * cell.width, height = box.rows * cell.height;
    std::string expected(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), '\0');
    file.read(expected.data(), static_cast<std::streamsize>(expected.size()));
    // What was sent, read back, is the picture expected; the terminal
    // then is to show it.
    std::ifstream sent_file(dir + "/stream", std::ios::binary);
    std::string const sent((std::istreambuf_iterator<char>(sent_file)), std::istreambuf_iterator<char>());
    Surface decoded(width, height);
    bool read = true;
    long edits = 0;
    if (mode == "kitty") {
        auto const commands = read_kitty(sent);
        read = commands.has_value();
        for (KittyCommand const& command : commands.value_or(std::vector<KittyCommand> {})) {
            read = read && apply_kitty(command, decoded);
            edits += command.keys.starts_with("a=f");
        }
    } else {
        read = apply_sixel_output(sent, decoded, box, cell);
    }
    if (!read) {
        std::fprintf(stderr, "dos_picture_frames: the frames sent are not understood\n");
        return 2;
    }
    // The ticks are to reach kitty as edits of the image it holds.
    if (mode == "kitty" && edits == 0) {
        std::printf("the frames sent hold no image edits\n");
        return 1;
    }
    long sent_wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sent_wrong += decoded.at(x, y)
                != static_cast<std::uint8_t>(expected[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
    if (sent_wrong > 0) {
        std::printf("the frames sent make %ld pixels other than the picture expected\n", sent_wrong);
        return 1;
    }
    auto const shot = read_xwd(shot_path);
    if (word != "box" || (mode != "kitty" && mode != "sixel") || width <= 0 || height <= 0 || !file
        || !shot) {
        std::fprintf(
            stderr, "dos_picture_frames: cannot read %s/expected or %s\n", dir.c_str(), shot_path.c_str());
        return 2;
    }
    // Sixel colours come in whole percents; kitty's are exact.
    int const near = mode == "kitty" ? 0 : 3;
    auto same = [near](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) <= near && std::abs(a.g - b.g) <= near && std::abs(a.b - b.b) <= near;
    };
    auto differing = [&](int left, int top, int step) {
        long n = 0;
        for (int y = 0; y < height; y += step)
            for (int x = 0; x < width; x += step) {
                auto const colour = static_cast<std::uint8_t>(
                    expected[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
                int const sx = left + x, sy = top + y;
                if (sx >= shot->width || sy >= shot->height
                    || !same(shot->at(sx, sy), default_palette[colour & 0x0F]))
                    ++n;
            }
        return n;
    };
    // The window's border and the terminal's own margin lie before the
    // cells, and above them Konsole's tool bar.
    int best_left = 0, best_top = 0;
    long best = -1;
    for (int dy = 0; dy <= 40; ++dy)
        for (int dx = 0; dx <= 12; ++dx) {
            long const n = differing(box.column * cell.width + dx, box.row * cell.height + dy, 4);
            if (best < 0 || n < best) {
                best = n;
                best_left = box.column * cell.width + dx;
                best_top = box.row * cell.height + dy;
            }
        }
    long const wrong = differing(best_left, best_top, 1);
    std::printf("%ld of %d pixels differ (picture at %d,%d)\n", wrong, width * height, best_left, best_top);
    return wrong == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    std::string const what = argc > 1 ? argv[1] : "";
    std::string const mode = argc > 2 ? argv[2] : "";
    bool const asked = argc == 6 && std::string_view(argv[5]) == "asked";
    if (what == "play" && (argc == 5 || asked) && (mode == "sixel" || mode == "kitty"))
        return play(
            mode == "kitty" ? PictureMode::kitty : PictureMode::sixel, argv[3], std::atol(argv[4]), asked);
    if (what == "compare" && argc == 4)
        return compare(argv[2], argv[3]);
    std::fprintf(
        stderr, "usage: dos_picture_frames play sixel|kitty DIR TICKS [asked] | compare DIR SHOT.xwd\n");
    return 2;
}
