// One frame of a ticking analog face, encoded for the terminal (symbols,
// sixel) and presented to a window (offscreen Qt). A tick redraws three hands:
// the new second hand, the old one erased in black, minute and hour hands.
#include "chafa_picture.h"
#include "kitty_image.h"
#include "layout.h"
#include "sixel_picture.h"
#include "window_display.h"

#include <benchmark/benchmark.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace graphics;
using namespace graphics::displays;

namespace {

void line(Surface& surface, int x0, int y0, int x1, int y1, std::uint8_t colour)
{
    int const dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int const dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
        surface.set(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        int const twice = 2 * error;
        if (twice >= dy)
            error += dy, x0 += sx;
        if (twice <= dx)
            error += dx, y0 += sy;
    }
}

// A face like the clock's: border, dial circle, twelve marks, hands.
class TickingFace {
public:
    TickingFace()
        : m_surface(640, 480)
    {
        line(m_surface, 0, 0, 639, 0, 12);
        line(m_surface, 639, 0, 639, 479, 12);
        line(m_surface, 639, 479, 0, 479, 12);
        line(m_surface, 0, 479, 0, 0, 12);
        for (int step = 0; step < 3600; ++step) {
            double const a = step * M_PI / 1800;
            m_surface.set(319 + static_cast<int>(std::lround(230 * std::sin(a))),
                239 - static_cast<int>(std::lround(230 * std::cos(a))), 9);
        }
        for (int n = 1; n <= 12; ++n) {
            double const a = n * M_PI / 6;
            int const x = 319 + static_cast<int>(210 * std::sin(a)),
                      y = 239 - static_cast<int>(210 * std::cos(a));
            for (int d = -5; d <= 5; ++d)
                line(m_surface, x - 4, y + d, x + 4, y + d, 15);
        }
    }

    Surface const& surface() const { return m_surface; }
    Damage const& damage() const { return m_surface.damage(); }

    // The damage then holds the tick's changes alone.
    void tick()
    {
        m_surface.clear_damage();
        hand(m_second, 199, colour());
        hand(m_second - M_PI / 30, 199, 0);
        hand(m_minute, 170, colour());
        hand(m_hour, 130, colour());
        m_second += M_PI / 30;
    }

private:
    void hand(double angle, double length, std::uint8_t colour)
    {
        line(m_surface, 319, 239, static_cast<int>(std::lround(319 + length * std::sin(angle))),
            static_cast<int>(std::lround(239 - length * std::cos(angle))), colour);
    }
    std::uint8_t colour() { return static_cast<std::uint8_t>(1 + (m_colour++ % 15)); }

    Surface m_surface;
    double m_second = 0.7;
    double m_minute = 2.1;
    double m_hour = 4.0;
    unsigned m_colour = 0;
};

// What the terminal display does per tick: only the cells the changed
// pixels reach are converted, then the changed cells are written.
void symbols_tick(benchmark::State& state)
{
    CellBox const box = fit_in_cells({ 640, 480 }, { 160, 50 }, {});
    ChafaPicture picture({ PictureMode::symbols, true });
    picture.set_geometry({ box.columns, box.rows }, {});
    TickingFace face;
    CellGrid shown = picture.symbols(face.surface());
    double const full = static_cast<double>(encode_changes(nullptr, shown, box.column, box.row).size());

    std::size_t bytes = 0;
    for (auto _ : state) {
        face.tick();
        CellGrid next = shown;
        picture.update_symbols(next, face.surface(), face.damage());
        std::string const out = encode_changes(&shown, next, box.column, box.row);
        bytes += out.size();
        shown = std::move(next);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_tick"]
        = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
    state.counters["bytes_full_frame"] = full;
    state.SetLabel(
        std::to_string(box.columns) + "x" + std::to_string(box.rows) + " cells of a 160x50 terminal");
}
BENCHMARK(symbols_tick)->Unit(benchmark::kMillisecond);

// The whole picture converted again, as at the start and after a resize.
void symbols_whole_frame(benchmark::State& state)
{
    CellBox const box = fit_in_cells({ 640, 480 }, { 160, 50 }, {});
    ChafaPicture picture({ PictureMode::symbols, true });
    picture.set_geometry({ box.columns, box.rows }, {});
    TickingFace face;
    for (auto _ : state) {
        face.tick();
        CellGrid const grid = picture.symbols(face.surface());
        benchmark::DoNotOptimize(&grid);
    }
    state.SetLabel(std::to_string(box.columns) + "x" + std::to_string(box.rows) + " cells");
}
BENCHMARK(symbols_whole_frame)->Unit(benchmark::kMillisecond);

// The pixel modes: what a tick writes, against the changed band (the rows
// from the first to the last changed one, whole width) encoded alone.
// Arguments: the terminal's columns and rows; cells of 10 × 20 pixels.
void sixel_tick(benchmark::State& state)
{
    Size const terminal { static_cast<int>(state.range(0)), static_cast<int>(state.range(1)) };
    Size const cell { 10, 20 };
    CellBox const box = fit_in_cells({ 640, 480 }, { terminal.width, terminal.height - 1 }, cell);
    SixelPicture picture;
    picture.set_geometry({ 640, 480 }, { box.columns, box.rows }, cell);
    TickingFace face;
    std::size_t bytes = 0, band = 0;
    for (auto _ : state) {
        face.tick();
        std::string out;
        auto const runs = picture.changed(face.damage());
        for (SixelPicture::Rows const rows : runs)
            out += "\x1b[" + std::to_string(box.row + rows.first + 1) + ";" + std::to_string(box.column + 1)
                + "H" + picture.band(face.surface(), rows.first, rows.count);
        bytes += out.size();
        if (!runs.empty()) {
            int const first = runs.front().first;
            band += picture.band(face.surface(), first, runs.back().first + runs.back().count - first).size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    auto const n = static_cast<double>(state.iterations());
    state.counters["bytes_per_tick"] = static_cast<double>(bytes) / n;
    state.counters["band_bytes"] = static_cast<double>(band) / n;
    state.counters["whole_bytes"] = static_cast<double>(picture.band(face.surface(), 0, box.rows).size());
    state.SetLabel(std::to_string(box.columns) + "x" + std::to_string(box.rows) + " cells, "
        + std::to_string(box.columns * cell.width) + "x" + std::to_string(box.rows * cell.height)
        + " pixels");
}
BENCHMARK(sixel_tick)->Args({ 80, 24 })->Args({ 160, 50 })->Unit(benchmark::kMillisecond);

void kitty_tick(benchmark::State& state)
{
    TickingFace face;
    std::size_t bytes = 0, band = 0;
    for (auto _ : state) {
        face.tick();
        std::string const out = KittyImage::changes(face.surface(), face.damage());
        bytes += out.size();
        if (face.damage().top() < face.damage().bottom())
            band += KittyImage::edit(
                face.surface(), { 0, face.damage().top(), 640, face.damage().bottom() - face.damage().top() })
                        .size();
        benchmark::DoNotOptimize(out.data());
    }
    auto const n = static_cast<double>(state.iterations());
    state.counters["bytes_per_tick"] = static_cast<double>(bytes) / n;
    state.counters["band_bytes"] = static_cast<double>(band) / n;
    state.counters["whole_bytes"] = static_cast<double>(KittyImage::whole(face.surface(), { 64, 23 }).size());
    state.SetLabel("640x480 pixels, any size of terminal");
}
BENCHMARK(kitty_tick)->Unit(benchmark::kMillisecond);

void window_tick(benchmark::State& state)
{
    auto opened = WindowDisplay::open(640, 480, "offscreen");
    if (!opened.value) {
        state.SkipWithError(opened.problem.c_str());
        return;
    }
    QWindow* window = QGuiApplication::topLevelWindows().front();
    TickingFace face;
    opened.value->present(face.surface(), face.damage());
    for (auto _ : state) {
        face.tick();
        opened.value->present(face.surface(), face.damage());
        // What the platform's update timer does: paint the damage, flush it.
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &update);
    }
    state.SetLabel("scale " + std::to_string(opened.value->scale()) + ", offscreen");
}
BENCHMARK(window_tick)->Unit(benchmark::kMicrosecond);

}
