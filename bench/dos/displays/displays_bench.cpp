// What a tick of the DOS clock costs each real display: the terminal's
// encoders (block symbols, ASCII, sixel, kitty) and the window (offscreen
// Qt). The ticks are the program's own: it runs on a fake clock started at
// 10:11:55, so the sequence holds a minute step and an hour step at its
// fifth tick, and every picture it presents is recorded with its damage.
// Besides the mean, each benchmark reports its worst tick (`worst_ms`) and
// the bytes a tick writes (`bytes_per_tick`, `worst_bytes`).
#include "encoder.h"
#include "kitty_image.h"
#include "layout.h"
#include "recorded_ticks.h"
#include "sixel_picture.h"
#include "window_display.h"

#include <benchmark/benchmark.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace graphics;
using namespace graphics::displays;

namespace {

// Runs `one(frame)` over the recorded ticks again and again (`restart()`
// before each round shows the face whole), timing every tick.
template <typename Restart, typename One> void over_ticks(benchmark::State& state, Restart restart, One one)
{
    RecordedTicks const& ticks = recorded();
    std::size_t at = ticks.frames.size();
    double worst = 0, worst_bytes = 0, bytes = 0, tick_time = 0, tick_bytes = 0;
    long counted = 0, current = -1;
    auto close_tick = [&] {
        worst = std::max(worst, tick_time);
        worst_bytes = std::max(worst_bytes, tick_bytes);
        tick_time = tick_bytes = 0;
    };
    for (auto _ : state) {
        if (at == ticks.frames.size()) {
            state.PauseTiming();
            restart();
            at = 0;
            current = -1;
            state.ResumeTiming();
        }
        auto const start = std::chrono::steady_clock::now();
        std::size_t const written = one(ticks.frames[at]);
        double const ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ticks.second[at] != current) {
            close_tick();
            current = ticks.second[at];
            ++counted;
        }
        tick_time += ms;
        tick_bytes += static_cast<double>(written);
        bytes += static_cast<double>(written);
        ++at;
    }
    close_tick();
    state.counters["worst_ms"] = worst;
    state.counters["worst_bytes"] = worst_bytes;
    state.counters["bytes_per_tick"] = counted ? bytes / static_cast<double>(counted) : 0;
    state.counters["frames_per_tick"]
        = counted ? static_cast<double>(state.iterations()) / static_cast<double>(counted) : 0;
}

// Arguments: the terminal's columns and rows; cells of 10 × 20 pixels
// (pixel modes leave the last row free, as the display does).
void encoder_tick(benchmark::State& state, TerminalCapabilities caps)
{
    Size const terminal { static_cast<int>(state.range(0)), static_cast<int>(state.range(1)) };
    Size const cell { 10, 20 };
    bool const pixels = caps.mode != PictureMode::symbols;
    CellBox const box = fit_in_cells(
        { 640, 480 }, { terminal.width, terminal.height - (pixels ? 1 : 0) }, pixels ? cell : Size {});
    std::unique_ptr<Encoder> encoder = make_encoder(caps, true);
    over_ticks(
        state,
        [&] {
            encoder->set_geometry(box, pixels ? cell : Size {});
            benchmark::DoNotOptimize(encoder->frame(recorded().face, nullptr));
        },
        [&](Surface const& frame) {
            std::string const out = encoder->frame(frame, &frame.damage());
            benchmark::DoNotOptimize(out.data());
            return out.size();
        });
    state.SetLabel(std::to_string(box.columns) + "x" + std::to_string(box.rows) + " cells of a "
        + std::to_string(terminal.width) + "x" + std::to_string(terminal.height) + " terminal");
}
BENCHMARK_CAPTURE(encoder_tick, symbols, TerminalCapabilities { PictureMode::symbols, true })
    ->Args({ 80, 24 })
    ->Args({ 160, 50 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encoder_tick, ascii, TerminalCapabilities { PictureMode::symbols, false })
    ->Args({ 80, 24 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encoder_tick, sixel, TerminalCapabilities { PictureMode::sixel, true })
    ->Args({ 80, 24 })
    ->Args({ 160, 50 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encoder_tick, kitty, TerminalCapabilities { PictureMode::kitty, true })
    ->Args({ 80, 24 })
    ->Args({ 160, 50 })
    ->Unit(benchmark::kMillisecond);

// The whole picture encoded, as at the start and after a resize.
void encoder_whole_frame(benchmark::State& state, TerminalCapabilities caps)
{
    Size const cell { 10, 20 };
    bool const pixels = caps.mode != PictureMode::symbols;
    CellBox const box = fit_in_cells({ 640, 480 }, { 80, pixels ? 23 : 24 }, pixels ? cell : Size {});
    std::unique_ptr<Encoder> encoder = make_encoder(caps, true);
    std::size_t bytes = 0;
    for (auto _ : state) {
        encoder->set_geometry(box, pixels ? cell : Size {});
        std::string const out = encoder->frame(recorded().face, nullptr);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(encoder_whole_frame, symbols, TerminalCapabilities { PictureMode::symbols, true })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encoder_whole_frame, sixel, TerminalCapabilities { PictureMode::sixel, true })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encoder_whole_frame, kitty, TerminalCapabilities { PictureMode::kitty, true })
    ->Unit(benchmark::kMillisecond);

void window_tick(benchmark::State& state)
{
    auto opened = WindowDisplay::open(640, 480, "offscreen");
    if (!opened.value) {
        state.SkipWithError(opened.problem.c_str());
        return;
    }
    QWindow* window = QGuiApplication::topLevelWindows().front();
    Surface const& face = recorded().face;
    over_ticks(
        state, [&] { opened.value->present(face, Surface(640, 480).damage()); },
        [&](Surface const& frame) {
            opened.value->present(frame, frame.damage());
            // What the platform's update timer does: paint the damage, flush it.
            QEvent update(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window, &update);
            return std::size_t { 0 };
        });
    state.SetLabel("scale " + std::to_string(opened.value->scale()) + ", offscreen");
}
BENCHMARK(window_tick)->Unit(benchmark::kMicrosecond);

}
