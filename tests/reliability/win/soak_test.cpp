// A long run of the window clock offscreen on an accelerated fake clock: each
// tick comes when the timer asks for it, the window repaints what the tick
// moved, and after SOAK_TICKS ticks the hands and the readout are exactly what
// a window started at the final time shows; resident memory stops growing
// once the run has warmed up.

#include "frmclock.h"

#include "forms/clocksetter/fake_clock.h"
#include "forms/clocksetter/fake_setter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <ostream>
#include <unistd.h>

#ifndef SOAK_TICKS
#define SOAK_TICKS 1000000
#endif

namespace {

constexpr long soakTicks = SOAK_TICKS;
constexpr long warmUpTicks = 10000;
// Between paints the window takes no updates; after every this many ticks it
// takes them again and repaints in full. (Painting every tick costs about
// ten times the tick itself offscreen and would take the run past minutes.)
constexpr long ticksPerPaint = 1000;
// Resident memory: a leak of a few bytes a tick shows as megabytes over the
// run; the slack covers pages the allocator takes and keeps.
constexpr long growthAllowedKib = 1024;
// Live heap over the second half of the run, when Qt's caches (fonts, text
// layouts, time zone data) have filled: a leak of one byte in eight ticks
// fails this.
constexpr long heapGrowthAllowedBytes = soakTicks / 16;

long residentKib()
{
    long total = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    const int got = std::fscanf(statm, "%ld %ld", &total, &resident);
    std::fclose(statm);
    return got == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Bytes handed out by malloc and not yet freed: a leak shows here exactly,
// without the noise of pages the allocator keeps.
long heapInUse() { return static_cast<long>(mallinfo2().uordblks); }

enum class Mode { Elegent, Normal, Digital };

struct SoakCase {
    Mode mode;
    QDateTime start;
};

std::ostream& operator<<(std::ostream& os, const SoakCase& c)
{
    const char* mode = c.mode == Mode::Elegent ? "Elegent" : c.mode == Mode::Normal ? "Normal" : "Digital";
    return os << mode << " from " << c.start.toString(Qt::ISODateWithMs).toStdString();
}

// A window on its own fake clock, timers driven by hand.
struct Window {
    explicit Window(const QDateTime& now)
        : clock(now)
    {
        runtime.setTimersManual(true);
        runtime.setLocaleTexts(forms::LocaleTexts {});
        runtime.setMsgBoxHook([](const QString&, const QString&) {});
        runtime.setBeepHook([] {});
        form = std::make_unique<frmclock>(runtime);
    }

    void enter(Mode mode)
    {
        form->mnuanl.setChecked(mode != Mode::Digital);
        form->mnudig.setChecked(mode == Mode::Digital);
        form->mnumodal2.setChecked(mode != Mode::Normal);
        form->mnumodal1.setChecked(mode == Mode::Normal);
        form->labtime.setVisible(mode == Mode::Digital);
    }

    forms::FakeClock clock;
    forms::FakeSetter setter { &clock };
    forms::Runtime runtime { clock, setter };
    std::unique_ptr<frmclock> form;
};

struct Ends {
    float x1, y1, x2, y2;
    bool operator==(const Ends&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ends& e)
{
    return os << "(" << e.x1 << ", " << e.y1 << ") to (" << e.x2 << ", " << e.y2 << ")";
}

Ends endsOf(const forms::Line& line) { return { line.x1(), line.y1(), line.x2(), line.y2() }; }

std::vector<const forms::Line*> hands(const frmclock& f, Mode mode)
{
    std::vector<const forms::Line*> lines { &f.lnsec, &f.lnmin1, &f.lnmin2, &f.lnmin3, &f.lnmin4, &f.lnhr1,
        &f.lnhr2, &f.lnhr3, &f.lnhr4 };
    if (mode == Mode::Elegent) {
        lines.push_back(&f.lnsect1);
        lines.push_back(&f.lnsect2);
    }
    return lines;
}

class Soak : public testing::TestWithParam<SoakCase> { };

TEST_P(Soak, HandsExactAndMemoryFlatAfterTheRun)
{
    const SoakCase& c = GetParam();
    Window run(c.start);
    frmclock& f = *run.form;
    f.Show();
    run.enter(c.mode);
    QApplication::processEvents();

    QWidget& window = f.window();
    window.setUpdatesEnabled(false);
    long warmKib = 0;
    long warmHeap = 0;
    long halfHeap = 0;
    for (long n = 1; n <= soakTicks; ++n) {
        run.clock.advance(f.Timer1.armedDelay());
        f.Timer1.fire();
        if (n % ticksPerPaint == 0) {
            window.setUpdatesEnabled(true);
            QApplication::processEvents();
            window.setUpdatesEnabled(false);
        }
        if (n == soakTicks / 2)
            halfHeap = heapInUse();
        if (n == warmUpTicks) {
            warmKib = residentKib();
            warmHeap = heapInUse();
        }
    }
    window.setUpdatesEnabled(true);
    QApplication::processEvents();
    const long endKib = residentKib();
    const long endHeap = heapInUse();
    const QDateTime end = run.clock.now();
    QDateTime firstSecond = c.start;
    firstSecond.setTime(QTime(c.start.time().hour(), c.start.time().minute(), c.start.time().second()));
    ASSERT_EQ(end, firstSecond.addSecs(soakTicks).addMSecs(forms::Timer::tickMargin))
        << "every tick one second on, just past its second";

    // The same time, read by a window that has just started.
    Window fresh(end);
    frmclock& g = *fresh.form;
    g.Show();
    fresh.enter(c.mode);
    g.Timer1.fire();

    EXPECT_EQ(f.curhr, end.time().hour());
    EXPECT_EQ(f.curmin, end.time().minute());
    EXPECT_EQ(f.cursec, end.time().second());
    EXPECT_EQ(f.txthrt.text(), g.txthrt.text());
    EXPECT_EQ(f.txtmint.text(), g.txtmint.text());
    EXPECT_EQ(f.txtsect.text(), g.txtsect.text());
    EXPECT_EQ(f.txtampmt.text(), g.txtampmt.text());
    if (c.mode == Mode::Digital) {
        EXPECT_EQ(f.labtime.caption(), g.labtime.caption());
        EXPECT_EQ(f.labtime.caption(), " " + end.toString(QStringLiteral("hh:mm:ss AP")));
    } else {
        // Normal leaves the tail lines where the start put them.
        const auto ran = hands(f, c.mode);
        const auto started = hands(g, c.mode);
        for (std::size_t i = 0; i < ran.size(); ++i)
            EXPECT_EQ(endsOf(*ran[i]), endsOf(*started[i])) << "line " << i;
    }

    std::printf("soak %ld ticks: resident %ld KiB after %ld ticks, %ld KiB at the end; heap in use %ld, then "
                "%ld bytes\n",
        soakTicks, warmKib, warmUpTicks, endKib, warmHeap, endHeap);
#ifdef SOAK_SANITIZED
    // The sanitizer's allocator keeps freed memory in quarantine and counts no
    // heap in use: the figures say nothing here. Its leak check at the exit
    // stands in.
    (void)halfHeap;
#else
    ASSERT_GT(warmKib, 0);
    EXPECT_LE(endKib - warmKib, growthAllowedKib);
    EXPECT_LE(endHeap - halfHeap, heapGrowthAllowedBytes) << "heap in use at half-time " << halfHeap;
#endif
}

INSTANTIATE_TEST_SUITE_P(Modes, Soak,
    testing::Values(
        SoakCase { Mode::Elegent, QDateTime(QDate(2026, 1, 10), QTime(23, 20, 0, 300), Qt::LocalTime) },
        SoakCase { Mode::Normal, QDateTime(QDate(2026, 1, 10), QTime(11, 59, 58, 999), Qt::LocalTime) },
        SoakCase { Mode::Digital, QDateTime(QDate(2026, 1, 10), QTime(0, 0, 0, 0), Qt::LocalTime) }));

}
