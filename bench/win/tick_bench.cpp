// A hot loop of the window clock's tick: the whole Timer1 handler and the
// repaint it causes, run back to back, in each mode, on whatever Qt platform
// the environment names (offscreen by default; QT_QPA_PLATFORM=xcb under
// xvfb-run for a real X server). Also the tick without its repaint, and a
// window's construction, load and first painted frame in a process where Qt
// is already up.
//
// Back to back, every tick finds its code and data in the caches: this is
// the least a tick can cost, several times below what a tick once a second
// costs a user. bench/win/real_cost.sh measures that: the program in real
// time on an X server of its own, beside xclock.
//
//     win_clock_bench [--benchmark_filter=...]
//
// Times on a shared machine wander; instruction counts do not: see oneTick.
//
// The clock is a fake that moves one second per tick; nothing sets any clock.

#include "frmclock.h"

#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <memory>

namespace {

enum Mode { elegent, normal, digital };

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A shown window on a fake clock with manual timers.
struct Window {
    Window()
        : clock(QDateTime(QDate(2026, 3, 1), QTime(7, 30, 0, 250), Qt::LocalTime))
    {
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {});
        form = std::make_unique<frmclock>(runtime);
        form->Show();
        settle();
    }

    void enter(Mode mode)
    {
        form->mnuanl.setChecked(mode != digital);
        form->mnudig.setChecked(mode == digital);
        form->mnumodal2.setChecked(mode != normal);
        form->mnumodal1.setChecked(mode == normal);
        form->labtime.setVisible(mode == digital);
        for (std::size_t i = 0; i < 12; ++i)
            form->labnum[i].setVisible(mode != digital);
        settle();
    }

    void tick()
    {
        clock.advance(form->Timer1.armedDelay());
        form->Timer1.fire();
    }

    // Lets the platform expose and paint the window.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    forms::FakeClock clock;
    forms::FakeSetter setter { &clock };
    forms::Runtime runtime { clock, setter };
    std::unique_ptr<frmclock> form;
};

// One tick and the repaint it asks for. A function of its own, so that
// callgrind can count its instructions alone, over a fixed number of ticks:
//     valgrind --tool=callgrind --toggle-collect='*oneTick*'
//         win_clock_bench --benchmark_filter='ticks200/mode:0'
[[gnu::noinline]] void oneTick(Window& window)
{
    window.tick();
    QApplication::processEvents();
}

void tickAndRepaint(benchmark::State& state)
{
    Window window;
    window.enter(static_cast<Mode>(state.range(0)));
    for (auto _ : state)
        oneTick(window);
    state.SetLabel("hot loop, " + QGuiApplication::platformName().toStdString());
}
BENCHMARK(tickAndRepaint)
    ->ArgName("mode(0 Elegent,1 Normal,2 Digital)")
    ->Arg(elegent)
    ->Arg(normal)
    ->Arg(digital);
BENCHMARK(tickAndRepaint)
    ->Name("ticks200")
    ->ArgName("mode")
    ->Arg(elegent)
    ->Arg(normal)
    ->Arg(digital)
    ->Iterations(200);

// The handler alone: the window takes no updates, so nothing is painted.
void tickOnly(benchmark::State& state)
{
    Window window;
    window.enter(static_cast<Mode>(state.range(0)));
    window.form->window().setUpdatesEnabled(false);
    for (auto _ : state)
        window.tick();
    window.form->window().setUpdatesEnabled(true);
    state.SetLabel("hot loop, " + QGuiApplication::platformName().toStdString());
}
BENCHMARK(tickOnly)->ArgName("mode")->Arg(elegent)->Arg(normal)->Arg(digital);

// Construct, load, show and paint a window until its first frame.
void firstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        forms::FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(7, 30, 0), Qt::LocalTime));
        forms::FakeSetter setter(&clock);
        forms::Runtime runtime(clock, setter);
        runtime.setTimersManual(true);
        frmclock form(runtime);
        PaintCounter counter;
        form.window().installEventFilter(&counter);
        form.Show();
        while (counter.paints == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        form.window().removeEventFilter(&counter);
    }
    state.SetLabel("hot loop, " + QGuiApplication::platformName().toStdString());
}
BENCHMARK(firstFrame)->Unit(benchmark::kMillisecond);

}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
