// The window's start state after Load, the first and later activations, and
// the cadence of the tick against the system clock.

#include "fixture.h"

#include "frmabout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <render.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

using clocktest::at;

class Startup : public clocktest::ClockWindowTest { };

TEST_F(Startup, StateAfterLoad)
{
    create(at(7, 30, 25));
    form().Load();
    frmclock& f = form();

    EXPECT_EQ(f.caption(), "Clock - " + QLocale::c().toString(QDate(2026, 3, 1), QLocale::ShortFormat));
    EXPECT_TRUE(f.mnuanl.checked());
    EXPECT_FALSE(f.mnudig.checked());
    EXPECT_TRUE(f.mnumodal2.checked());
    EXPECT_FALSE(f.mnumodal1.checked());
    EXPECT_TRUE(f.mnusettings.enabled());
    EXPECT_TRUE(f.timelive);
    EXPECT_FALSE(f.frSettings.visible());
    EXPECT_FALSE(f.labtime.visible());
    EXPECT_TRUE(f.optalmoff.value());
    EXPECT_FALSE(f.optalmon.value());

    // The inner area as designed, 5085 x 5820 twips.
    EXPECT_FLOAT_EQ(f.centx, static_cast<float>(5085.0 / 567 / 2));
    EXPECT_EQ(f.centy, 5); // 10.26 cm / 2 rounded

    // Both rows are the time of the load: the time row does not wait for
    // the first tick, so no Apply can set the design's placeholder.
    EXPECT_EQ(f.txthra.text(), "7");
    EXPECT_EQ(f.txtmina.text(), "30");
    EXPECT_EQ(f.txtseca.text(), "25");
    EXPECT_EQ(f.txtampmal.text(), "AM");
    EXPECT_EQ(f.txthrt.text(), "7");
    EXPECT_EQ(f.txtmint.text(), "30");
    EXPECT_EQ(f.txtsect.text(), "25");
    EXPECT_EQ(f.txtampmt.text(), "AM");

    // Elegent hands at the load time, tail shown; readout untouched.
    EXPECT_TRUE(f.lnsect1.visible());
    EXPECT_TRUE(f.lnsect2.visible());
    EXPECT_NEAR(f.lnsec.x2(), f.centx + 3 * std::sin(25 * 3.1415926535 / 30), 1e-4);
    EXPECT_NEAR(f.lnsec.y2(), f.centy - 3 * std::cos(25 * 3.1415926535 / 30), 1e-4);
    EXPECT_EQ(f.labtime.caption(), "");

    // The first tick fills the time row.
    tick(at(7, 30, 26));
    EXPECT_EQ(f.txthrt.text(), "7");
    EXPECT_EQ(f.txtsect.text(), "26");
}

// An afternoon start in a locale of other designators and another date form.
TEST_F(Startup, DesignatorsAndDateFromTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    runtime.setLocaleTexts(forms::LocaleTexts { QStringLiteral("vorm."), QStringLiteral("nachm."), german });
    create(at(15, 4, 0));
    form().Load();
    EXPECT_EQ(form().caption(), "Clock - " + german.toString(QDate(2026, 3, 1), QLocale::ShortFormat));
    EXPECT_EQ(form().txthra.text(), "3");
    EXPECT_EQ(form().txtampmal.text(), "nachm.");
    EXPECT_EQ(form().txthrt.text(), "3");
    EXPECT_EQ(form().txtampmt.text(), "nachm.");
}

// The numeral ring: radius 3 about the centre, "12" on top, "3" at the right,
// "6" at the bottom, "9" at the left.
// The title bar's icon is the drawing installed for the launcher, pixel for
// pixel at the sizes title bars, task bars and switchers use, in both windows.
TEST_F(Startup, TheWindowIconIsTheInstalledDrawing)
{
    create(at(7, 30, 0));
    QFile drawing(QStringLiteral(CLOCK_WIN_ICON_SVG));
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    const QByteArray svg = drawing.readAll();
    frmabout about(runtime);
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        const QImage expected = icon::render(svg, size).image;
        ASSERT_FALSE(expected.isNull());
        for (const QWidget* window : { &form().window(), &about.window() }) {
            const QImage shown
                = window->windowIcon().pixmap(size).toImage().convertToFormat(expected.format());
            EXPECT_EQ(shown, expected) << size << " px";
        }
    }
}

TEST_F(Startup, FirstActivationPlacesTheNumerals)
{
    start(at(7, 30, 0));
    const frmclock& f = form();
    const double cx = f.centx;
    const double cy = f.centy;
    const struct {
        int index;
        const char* caption;
        double x, y; // centre of the label
    } numerals[] = { { 11, "12", cx, cy - 3 }, { 2, "3", cx + 3, cy }, { 5, "6", cx, cy + 3 },
        { 8, "9", cx - 3, cy }, { 0, "1", cx + 1.5, cy - 3 * std::sqrt(3.0) / 2 } };
    for (const auto& n : numerals) {
        const forms::Label& label = f.labnum[static_cast<std::size_t>(n.index)];
        EXPECT_EQ(label.caption(), n.caption);
        EXPECT_NEAR(label.left() + label.width() / 2, n.x, 1e-4) << n.caption;
        EXPECT_NEAR(label.top() + label.height() / 2, n.y, 1e-4) << n.caption;
    }
    EXPECT_EQ(f.idx, 12);
}

// After the About window: the numerals go back to the same places, the dots
// are drawn again, and a field picked before is no longer picked.
TEST_F(Startup, LaterActivationRepeatsAndClearsTheSelection)
{
    start(at(7, 30, 0));
    auto& f = form();
    std::vector<std::pair<float, float>> places;
    for (std::size_t i = 0; i < 12; ++i)
        places.emplace_back(f.labnum[i].left(), f.labnum[i].top());
    f.labnum[4].setLeft(0.5f);
    f.seltmmin = true;
    f.selalampm = true;
    int circles = 0;
    f.oncircle = [&](float, float, float) { ++circles; };

    f.Form_Activate();

    EXPECT_EQ(circles, 60);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(f.labnum[i].left(), places[i].first) << i;
        EXPECT_EQ(f.labnum[i].top(), places[i].second) << i;
    }
    EXPECT_FALSE(f.seltmmin);
    EXPECT_FALSE(f.selalampm);
}

TEST_F(Startup, ActivationInDigitalModeOnlyClearsTheSelection)
{
    start(at(7, 30, 0));
    auto& f = form();
    f.mnuanl.setChecked(false);
    f.mnudig.setChecked(true);
    f.labnum[11].setLeft(0.25f);
    f.labnum[11].setCaption(QStringLiteral("x"));
    f.idx = 3;
    f.seltmhr = f.seltmmin = f.seltmsec = f.seltmampm = true;
    f.selalhr = f.selalmin = f.selalsec = f.selalampm = true;
    int circles = 0;
    f.oncircle = [&](float, float, float) { ++circles; };

    f.Form_Activate();

    EXPECT_EQ(circles, 0);
    EXPECT_EQ(f.labnum[11].left(), 0.25f);
    EXPECT_EQ(f.labnum[11].caption(), "x");
    EXPECT_EQ(f.idx, 3);
    for (bool flag :
        { f.seltmhr, f.seltmmin, f.seltmsec, f.seltmampm, f.selalhr, f.selalmin, f.selalsec, f.selalampm })
        EXPECT_FALSE(flag);
}

// The tick falls just after each whole second of the system clock, with the
// designed Interval of 1000: however late each tick is delivered (here up to
// 0.4 s), every second is shown once, none skipped, none twice, over a day
// and a bit of the fake clock, across midnight.
TEST_F(Startup, EverySecondShownOnceOverALongRun)
{
    start(at(20, 0, 0, 250));
    frmclock& f = form();
    ASSERT_EQ(f.Timer1.interval(), 1000);
    // The first tick about a second after the load, just past the next second.
    EXPECT_EQ(f.Timer1.armedDelay(), 750 + forms::Timer::tickMargin);

    std::mt19937 random(2026);
    std::uniform_int_distribution<int> lateness(0, 400);
    QDateTime expected = at(20, 0, 1);
    constexpr int ticks = 100'000;
    for (int n = 0; n < ticks; ++n) {
        const int late = n < 10 ? 0 : lateness(random);
        clock.advance(f.Timer1.armedDelay() + late);
        const QDateTime now = clock.now();
        ASSERT_EQ(now.time().msec(), forms::Timer::tickMargin + late) << "tick " << n;
        f.Timer1.fire();
        ASSERT_EQ(f.txtsect.text(), QString::number(expected.time().second()))
            << "tick " << n << " at " << now.toString();
        ASSERT_EQ(f.cursec, expected.time().second());
        ASSERT_EQ(f.curmin, expected.time().minute());
        ASSERT_EQ(f.curhr, expected.time().hour());
        expected = expected.addSecs(1);
    }
    EXPECT_EQ(f.Timer1.interval(), 1000);
    EXPECT_EQ(clock.now().date(), QDate(2026, 3, 2));
}

}
