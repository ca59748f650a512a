// The pictures the clock presents, frame by frame, for the start times the
// other tests use: a fingerprint of the whole sequence, fixed once from a
// run, so that a change in how pictures are drawn, recorded or presented
// that alters a single pixel of any frame shows here. (The colours come from
// the C library's rand, seeded from a fixed calendar time.)

#include "clock_run.h"

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace {

using namespace clocktest;

struct FramesCase {
    TimeOfDay start;
    long ticks;
    graphics::Adapter adapter;
    std::uint64_t fingerprint; // of the distinct frames in order
    int frames;
};

std::ostream& operator<<(std::ostream& out, FramesCase const& c)
{
    return out << c.start.hour << ":" << c.start.minute << ":" << c.start.second << "." << c.start.hundredths
               << " for " << c.ticks << (c.adapter == graphics::Adapter::ega ? " (EGA)" : "");
}

// FNV-1a over the pixels and texts.
void mix(std::uint64_t& hash, std::uint8_t byte)
{
    hash ^= byte;
    hash *= 0x100000001B3ull;
}

std::uint64_t fingerprint(Surface const& s, std::uint64_t hash)
{
    for (std::uint8_t p : s.pixels())
        mix(hash, p);
    for (auto const& t : s.texts()) {
        for (char c : t.text)
            mix(hash, static_cast<std::uint8_t>(c));
        for (int v : { t.left, t.top, t.width, t.height, int(t.colour) })
            mix(hash, static_cast<std::uint8_t>(v));
    }
    return hash;
}

class ClockFrames : public testing::TestWithParam<FramesCase> { };

TEST_P(ClockFrames, StayAsTheyWere)
{
    FramesCase const& c = GetParam();
    ClockRun run(c.start);
    run.clock.set_calendar_start(1'700'000'000);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    int frames = 0;
    std::optional<Surface> last;
    run.screen.on_present = [&](Surface const& s) {
        // The memory display takes over only the damage: it must give the
        // picture drawn.
        ASSERT_TRUE(run.screen.frame);
        ASSERT_TRUE(*run.screen.frame == s) << "frame " << frames;
        if (last && *last == s)
            return;
        last = s;
        hash = fingerprint(s, hash);
        ++frames;
    };
    run.run(c.ticks, c.adapter);
    std::ostringstream got;
    got << "0x" << std::hex << std::uppercase << hash << "ull, " << std::dec << frames;
    EXPECT_EQ(hash, c.fingerprint) << got.str();
    EXPECT_EQ(frames, c.frames) << got.str();
}

INSTANTIATE_TEST_SUITE_P(Clock, ClockFrames,
    testing::Values(FramesCase { { 3, 47, 20, 0 }, 42, graphics::Adapter::vga, 0xA1CA7527B34EC9C2ull, 45 },
        FramesCase { { 10, 9, 59, 50 }, 3, graphics::Adapter::vga, 0xAB828EB62F487553ull, 6 },
        FramesCase { { 4, 11, 59, 0 }, 3, graphics::Adapter::vga, 0xBDD5513EB6FD9693ull, 6 },
        FramesCase { { 4, 59, 59, 99 }, 3, graphics::Adapter::vga, 0x7C4883A2EBBDE3F3ull, 6 },
        FramesCase { { 11, 59, 59, 0 }, 3, graphics::Adapter::vga, 0x766C5DE4DD04E498ull, 6 },
        FramesCase { { 23, 59, 59, 0 }, 3, graphics::Adapter::vga, 0x766C5DE4DD04E498ull, 6 },
        FramesCase { { 0, 0, 0, 0 }, 2, graphics::Adapter::vga, 0xD75E1931B6C798E8ull, 4 },
        FramesCase { { 0, 0, 0, 0 }, 2, graphics::Adapter::ega, 0xEB62BCE797939B83ull, 4 },
        FramesCase { { 6, 30, 15, 0 }, 3601, graphics::Adapter::vga, 0x4042FF9E4AE34640ull, 3663 },
        FramesCase { { 8, 20, 58, 0 }, 3, graphics::Adapter::vga, 0x76496168CD449F3Aull, 6 },
        FramesCase { { 2, 10, 40, 0 }, 1, graphics::Adapter::vga, 0xC487323E84EA70C9ull, 3 },
        FramesCase { { 9, 15, 0, 0 }, 0, graphics::Adapter::vga, 0x85B6D6EDE468DF3Full, 2 },
        FramesCase { { 14, 5, 30, 50 }, 65, graphics::Adapter::vga, 0xFB87F96B7C13D270ull, 68 }));

}
