// Runs the DOS clock on a memory display and a fake clock started at a given
// time of day, lets it tick a given number of times, and writes the picture
// as a PNG. The colours are seeded from the fake clock's calendar time,
// SEED seconds (1 by default), so the same arguments give the same picture.
//
//   snapshot [--ega] [--seed SEED] HH:MM:SS[.hh] TICKS OUT.png

#include "console/console.h"
#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int dos_clock_main();

namespace {

bool parse_time(char const* text, console::TimeOfDay& t)
{
    int consumed = 0;
    if (std::sscanf(text, "%d:%d:%d%n", &t.hour, &t.minute, &t.second, &consumed) != 3)
        return false;
    if (text[consumed] == '.' && std::sscanf(text + consumed, ".%2d", &t.hundredths) != 1)
        return false;
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60
        && t.hundredths >= 0 && t.hundredths < 100;
}

int usage()
{
    std::fprintf(stderr, "usage: snapshot [--ega] [--seed SEED] HH:MM:SS[.hh] TICKS OUT.png\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    int arg = 1;
    auto adapter = graphics::Adapter::vga;
    long seed = 1;
    for (;;) {
        if (arg < argc && std::strcmp(argv[arg], "--ega") == 0) {
            adapter = graphics::Adapter::ega;
            ++arg;
        } else if (arg + 1 < argc && std::strcmp(argv[arg], "--seed") == 0) {
            char* end = nullptr;
            seed = std::strtol(argv[arg + 1], &end, 10);
            if (end == argv[arg + 1] || *end || seed < 0)
                return usage();
            arg += 2;
        } else {
            break;
        }
    }
    if (argc - arg != 3)
        return usage();

    console::TimeOfDay start;
    if (!parse_time(argv[arg], start))
        return usage();
    char* end = nullptr;
    long const ticks = std::strtol(argv[arg + 1], &end, 10);
    if (*end || ticks < 0 || ticks > 10'000'000)
        return usage();
    char const* out = argv[arg + 2];

    console::FakeClock clock(start);
    clock.set_calendar_start(seed);
    graphics::MemoryScreen screen(clock);
    // The loop looks for a key before each tick: the first look comes at once,
    // the second at the next whole second, then one each second.
    using std::chrono::milliseconds;
    auto const first_pause = milliseconds(10 * (100 - start.hundredths));
    screen.press(' ', ticks == 0 ? milliseconds(0) : first_pause + milliseconds(1000) * (ticks - 1));

    console::use_clock(&clock);
    graphics::use_display_opener(graphics::memory_display_opener(screen), adapter);
    dos_clock_main();
    graphics::use_display_opener({});
    console::use_clock(nullptr);

    if (!screen.frame) {
        std::fprintf(stderr, "snapshot: the clock showed nothing\n");
        return 1;
    }
    auto const& frame = *screen.frame;
    QImage image(frame.width(), frame.height(), QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (auto const& c : graphics::default_palette)
        colours.push_back(qRgb(c.r, c.g, c.b));
    image.setColorTable(colours);
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(image.scanLine(y), frame.data() + static_cast<std::size_t>(y) * frame.width(),
            static_cast<std::size_t>(frame.width()));
    if (!image.save(QString::fromLocal8Bit(out), "PNG")) {
        std::fprintf(stderr, "snapshot: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
