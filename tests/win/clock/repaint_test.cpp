// What the window shows after a minute of ticks, repaint by repaint, against
// the window painted afresh: the second hand sweeps over every numeral and
// leaves each as it was. Run at several device pixel ratios (QT_SCALE_FACTOR).

#include "fixture.h"

#include "../forms/screen_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using clocktest::at;

struct Mode {
    const char* name;
    std::function<void(frmclock&)> enter;
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class Repaints : public clocktest::ClockWindowTest, public ::testing::WithParamInterface<Mode> { };

TEST_P(Repaints, AMinuteOfTicksLeavesTheScreenAsAFreshPainting)
{
    start(at(7, 29, 58));
    GetParam().enter(form());
    ASSERT_TRUE(screenShowsAFreshPainting(form().window()));
    // Past a whole minute, so the minute hand moves too.
    for (int second = 0; second <= 62; ++second) {
        tick(at(7, 30, 0).addSecs(second));
        ASSERT_TRUE(screenShowsAFreshPainting(form().window())) << "at 7:30 plus " << second << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Repaints,
    ::testing::Values(Mode { "Elegent", [](frmclock&) {} },
        Mode { "Normal", [](frmclock& f) { f.mnumodal1.click(); } },
        Mode { "digital", [](frmclock& f) { f.mnudig.click(); } }),
    [](const auto& info) { return std::string(info.param.name); });

}
