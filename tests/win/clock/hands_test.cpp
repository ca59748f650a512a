// Where the tick puts the hand lines in both styles, and which lines each
// style leaves alone.

#include "fixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using clocktest::at;

// Checks where the hand lines end after a draw, and how each style treats the second hand's two
// tail lines. Each table row names a style, a time and one line with its expected ends; the
// parameterized test checks that style in the menu, runs one tick at that time and compares the
// line. The other tests call the draw methods directly or count circles, to see what a draw leaves
// alone.
enum class Style { Elegent, Normal };

// The ends of a line relative to the dial centre, in cm.
struct Ends {
    // x grows to the right and y downward, so { 0, 0, 0, -3 } runs from the centre 3 cm straight
    // up.
    double x1, y1, x2, y2;
};

struct HandsCase {
    Style style;
    int hour, minute, second;
    const char* line;
    Ends ends;
};

std::ostream& operator<<(std::ostream& os, const HandsCase& c)
{
    return os << (c.style == Style::Elegent ? "Elegent " : "Normal ") << c.hour << ":" << c.minute << ":"
              << c.second << " " << c.line;
}

// The two arrays are matched by position, so a line added or moved in one needs the same change in
// the other; otherwise a row would check the wrong line. An unknown name throws, and GoogleTest
// reports that as a failure of the row.
forms::Line& lineNamed(frmclock& form, const std::string& name)
{
    forms::Line* const lines[] = { &form.lnsec, &form.lnsect1, &form.lnsect2, &form.lnmin1, &form.lnmin2,
        &form.lnmin3, &form.lnmin4, &form.lnhr1, &form.lnhr2, &form.lnhr3, &form.lnhr4 };
    const char* const names[] = { "lnsec", "lnsect1", "lnsect2", "lnmin1", "lnmin2", "lnmin3", "lnmin4",
        "lnhr1", "lnhr2", "lnhr3", "lnhr4" };
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (name == names[i])
            return *lines[i];
    throw std::invalid_argument(name);
}

class Hands : public clocktest::ClockWindowTest, public testing::WithParamInterface<HandsCase> { };

// The tick draws the checked style at the time it reads.
TEST_P(Hands, TickPutsTheLineWhereTheTimeSays)
{
    const HandsCase& c = GetParam();
    // No row uses hour 6 or second 30, so the hour and second hands must move to pass.
    start(at(6, 0, 30));
    // Both check marks are set, so exactly one style is checked whichever the window opened with.
    form().mnumodal2.setChecked(c.style == Style::Elegent);
    form().mnumodal1.setChecked(c.style == Style::Normal);
    tick(at(c.hour, c.minute, c.second));

    const double cx = form().centx;
    const double cy = form().centy;
    const forms::Line& line = lineNamed(form(), c.line);
    // Leaves room for float coordinates and for shoulder values rounded to six decimals.
    constexpr double near = 1e-4;
    EXPECT_NEAR(line.x1(), cx + c.ends.x1, near);
    EXPECT_NEAR(line.y1(), cy + c.ends.y1, near);
    EXPECT_NEAR(line.x2(), cx + c.ends.x2, near);
    EXPECT_NEAR(line.y2(), cy + c.ends.y2, near);
}

// Elegent shoulders: 1.75 at 6 degrees and 1.2 at 10 degrees off the hand.
constexpr double m6s = 0.182926, m6c = 1.740413; // 1.75 sin, cos of pi'/30
constexpr double h10s = 0.208378, h10c = 1.181769; // 1.2 sin, cos of pi'/18

// A quarter turn clockwise takes an offset (x, y) to (-y, x), which gives the rows for three
// o'clock from those for twelve: the Elegent shoulder (-h10s, -h10c) becomes (h10c, -h10s). At
// 0:15:45 the minute hand is expected exactly at three, so it moves by whole minutes and takes no
// account of the 45 seconds.
INSTANTIATE_TEST_SUITE_P(TwelveAndThree, Hands,
    testing::Values(
        // Normal at 12:00:00: diamonds with tips 2.7 and 2.2 straight up.
        HandsCase { Style::Normal, 12, 0, 0, "lnsec", { 0, 0, 0, -3 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnmin1", { 0, -2.7, -0.18, 0 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnmin2", { 0, -2.7, 0.18, 0 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnmin3", { -0.18, 0, 0, 0.6 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnmin4", { 0.18, 0, 0, 0.6 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnhr1", { 0, -2.2, -0.25, 0 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnhr2", { 0, -2.2, 0.25, 0 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnhr3", { -0.25, 0, 0, 0.59 } },
        HandsCase { Style::Normal, 12, 0, 0, "lnhr4", { 0.25, 0, 0, 0.59 } },
        // Normal at 3:00:00: the hour hand lies on its side, tail at nine.
        HandsCase { Style::Normal, 3, 0, 0, "lnsec", { 0, 0, 0, -3 } },
        HandsCase { Style::Normal, 3, 0, 0, "lnmin1", { 0, -2.7, -0.18, 0 } },
        HandsCase { Style::Normal, 3, 0, 0, "lnhr1", { 2.2, 0, 0, -0.25 } },
        HandsCase { Style::Normal, 3, 0, 0, "lnhr2", { 2.2, 0, 0, 0.25 } },
        HandsCase { Style::Normal, 3, 0, 0, "lnhr3", { 0, -0.25, -0.59, 0 } },
        HandsCase { Style::Normal, 3, 0, 0, "lnhr4", { 0, 0.25, -0.59, 0 } },
        // Elegent at 12:00:00: the counterweight below, kites straight up.
        HandsCase { Style::Elegent, 12, 0, 0, "lnsec", { 0, 0, 0, -3 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnsect1", { 0, 0, 0, 0.5 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnsect2", { 0, 0.5, 0, 1 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnmin1", { -m6s, -m6c, 0, 0 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnmin2", { m6s, -m6c, 0, 0 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnmin3", { -m6s, -m6c, 0, -2.8 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnmin4", { m6s, -m6c, 0, -2.8 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnhr1", { -h10s, -h10c, 0, 0 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnhr2", { h10s, -h10c, 0, 0 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnhr3", { -h10s, -h10c, 0, -2 } },
        HandsCase { Style::Elegent, 12, 0, 0, "lnhr4", { h10s, -h10c, 0, -2 } },
        // Elegent at 3:00:00: the hour kite points right.
        HandsCase { Style::Elegent, 3, 0, 0, "lnsect2", { 0, 0.5, 0, 1 } },
        HandsCase { Style::Elegent, 3, 0, 0, "lnmin3", { -m6s, -m6c, 0, -2.8 } },
        HandsCase { Style::Elegent, 3, 0, 0, "lnhr1", { h10c, -h10s, 0, 0 } },
        HandsCase { Style::Elegent, 3, 0, 0, "lnhr2", { h10c, h10s, 0, 0 } },
        HandsCase { Style::Elegent, 3, 0, 0, "lnhr3", { h10c, -h10s, 2, 0 } },
        HandsCase { Style::Elegent, 3, 0, 0, "lnhr4", { h10c, h10s, 2, 0 } },
        // The second and minute hands turn the same way: at 0:15:45 the
        // minute hand points to three, the second hand to nine and its
        // counterweight to three.
        HandsCase { Style::Normal, 0, 15, 45, "lnsec", { 0, 0, -3, 0 } },
        HandsCase { Style::Normal, 0, 15, 45, "lnmin1", { 2.7, 0, 0, -0.18 } },
        HandsCase { Style::Elegent, 0, 15, 45, "lnsect2", { 0.5, 0, 1, 0 } },
        HandsCase { Style::Elegent, 0, 15, 45, "lnmin3", { m6c, -m6s, 2.8, 0 } }));

class HandLines : public clocktest::ClockWindowTest { };

TEST_F(HandLines, NormalLeavesTheTailLinesAlone)
{
    start(at(7, 30, 0));
    // One tail line hidden and one shown, so a draw that hid or showed both would be noticed.
    form().lnsect1.setVisible(false);
    form().lnsect2.setVisible(true);
    // These values are exact in binary, and they are not where a draw would put the tail, so even
    // a redraw at the same angle would show.
    const float odd[] = { 1.25f, 2.5f, 3.75f, 5.125f };
    form().lnsect1.setX1(odd[0]);
    form().lnsect1.setY1(odd[1]);
    form().lnsect2.setX2(odd[2]);
    form().lnsect2.setY2(odd[3]);
    const float before1[]
        = { form().lnsect1.x1(), form().lnsect1.y1(), form().lnsect1.x2(), form().lnsect1.y2() };
    const float before2[]
        = { form().lnsect2.x1(), form().lnsect2.y1(), form().lnsect2.x2(), form().lnsect2.y2() };

    // Moves the second hand on from second 0. The angles are set before the draw, as the draw
    // works from them.
    form().cursec = 23;
    form().sethandangles();
    form().drawhandsnormal();

    const float after1[]
        = { form().lnsect1.x1(), form().lnsect1.y1(), form().lnsect1.x2(), form().lnsect1.y2() };
    const float after2[]
        = { form().lnsect2.x1(), form().lnsect2.y1(), form().lnsect2.x2(), form().lnsect2.y2() };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after1[i], before1[i]) << "lnsect1 end value " << i;
        EXPECT_EQ(after2[i], before2[i]) << "lnsect2 end value " << i;
    }
    EXPECT_FALSE(form().lnsect1.visible());
    EXPECT_TRUE(form().lnsect2.visible());
}

TEST_F(HandLines, ElegentShowsTheTailLinesEveryTime)
{
    start(at(7, 30, 0));
    // Drawing in Normal does not touch the tail's visibility, so the Elegent draw itself has to
    // bring hidden tail lines back.
    form().lnsect1.setVisible(false);
    form().lnsect2.setVisible(false);
    form().drawhandselegant();
    EXPECT_TRUE(form().lnsect1.visible());
    EXPECT_TRUE(form().lnsect2.visible());
}

// The hands are only moved: the tick draws nothing on the background image.
TEST_F(HandLines, TickDrawsNoCircles)
{
    start(at(7, 30, 0));
    int circles = 0;
    // Hooked up after start, so the hub and the dots drawn while opening are not counted.
    form().oncircle = [&](float, float, float) { ++circles; };
    tick(at(7, 30, 1));
    // The second tick runs in Normal, whatever style the first one used.
    form().mnumodal2.setChecked(false);
    form().mnumodal1.setChecked(true);
    tick(at(7, 30, 2));
    EXPECT_EQ(circles, 0);
}

}
