// The BGI-named operations: opening, results and messages, drawing state.

#include "console/fake_clock.h"
#include "graphics/bgi.h"
#include "graphics/memory_display.h"

#include <gtest/gtest.h>

#include <string>

using namespace graphics;

namespace {

// Drawing state and the display opener outlive a single test, so the fixture sets them up and
// takes them down. SetUp ends by reading the result, which clears anything left by the
// registrations or an earlier test. TearDown runs while `screen` still exists, which matters
// because openers and displays are built on it.
class Bgi : public testing::Test {
protected:
    void SetUp() override
    {
        registerbgidriver(EGAVGA_driver);
        registerbgifont(triplex_font);
        graphresult();
    }

    void TearDown() override
    {
        closegraph();
        use_display_opener({});
    }

    // A failed assertion here returns only from this helper, not from the test that called it. The
    // adapter decides the mode, since the driver is left to detection.
    void open_memory(Adapter adapter = Adapter::vga)
    {
        use_display_opener(memory_display_opener(screen), adapter);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }

    // Members are built in the order declared, and `screen` is constructed from `clock`, so the
    // clock has to come first.
    console::FakeClock clock { { 12, 0, 0, 0 } };
    MemoryScreen screen { clock };
};

TEST_F(Bgi, DetectionOpensTheBestModeOfTheAdapter)
{
    struct Case {
        Adapter adapter;
        int driver, mode, maxx, maxy;
    };
    for (auto [adapter, driver, mode, maxx, maxy] :
        { Case { Adapter::vga, VGA, VGAHI, 639, 479 }, Case { Adapter::ega, EGA, EGAHI, 639, 349 } }) {
        use_display_opener(memory_display_opener(screen), adapter);
        // -7 is no expected mode, so the check below passes only if initgraph wrote the mode back.
        int d = DETECT, m = -7;
        initgraph(&d, &m, "");
        EXPECT_EQ(graphresult(), grOk);
        EXPECT_EQ(d, driver);
        EXPECT_EQ(m, mode);
        EXPECT_EQ(getmaxx(), maxx);
        EXPECT_EQ(getmaxy(), maxy);
        EXPECT_EQ(getcolor(), 15);
        // A cleared, black screen is shown at once.
        ASSERT_TRUE(screen.frame);
        EXPECT_EQ(screen.frame->width(), maxx + 1);
        EXPECT_EQ(screen.frame->pixels(), std::vector<std::uint8_t>(std::size_t(maxx + 1) * (maxy + 1), 0));
        closegraph();
        EXPECT_TRUE(screen.closed);
    }
}

TEST_F(Bgi, NoDisplayIsHardwareNotDetected)
{
    // Neither a display nor a text: the failure shows only in the driver variable and in the
    // result.
    use_display_opener([](int, int) { return DisplayChoice { nullptr, {} }; });
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, grNotDetected);
    // Kept in a variable because it is needed twice and a second read would already give grOk.
    int const result = graphresult();
    EXPECT_EQ(result, grNotDetected);
    EXPECT_STREQ(grapherrormsg(result), "Graphics hardware not detected");
    EXPECT_EQ(graphresult(), grOk); // reading the result clears it
    EXPECT_EQ(active_display(), nullptr);
}

TEST_F(Bgi, ADisplaysProblemGoesToStandardError)
{
    // With no display there is no screen to spoil, so the text is expected during initgraph
    // itself, with a newline added.
    use_display_opener([](int, int) {
        return DisplayChoice { nullptr, "CLOCK_DISPLAY=fax is not window or terminal" };
    });
    int driver = DETECT, mode = 0;
    testing::internal::CaptureStderr();
    initgraph(&driver, &mode, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CLOCK_DISPLAY=fax is not window or terminal\n");
    EXPECT_EQ(graphresult(), grNotDetected);
}

// A display passed over for another (a window refused, the terminal used)
// is told of once the screen is given back: written at once it would land
// on the screen the display then takes over.
TEST_F(Bgi, WhyADisplayWasPassedOverIsToldAfterClosing)
{
    // Here the opener succeeds and still hands over a text. The three captures bracket the
    // opening, the first closing and a second closing, so the text must appear in the middle one
    // alone.
    use_display_opener([this](int, int) {
        return DisplayChoice { std::make_unique<MemoryDisplay>(screen),
            "window display: QT_SCALE_FACTOR=abc is not a usable scale factor" };
    });
    int driver = DETECT, mode = 0;
    testing::internal::CaptureStderr();
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    closegraph();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "window display: QT_SCALE_FACTOR=abc is not a usable scale factor\n");
    EXPECT_TRUE(screen.closed);

    testing::internal::CaptureStderr();
    closegraph();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "told once";
}

TEST_F(Bgi, ModesAskedForAreCheckedAndOpened)
{
    use_display_opener(memory_display_opener(screen));
    struct Case {
        int driver, mode, result, maxy;
    };
    // The last coordinate is one less than the height: 350 lines give 349. A refused driver or
    // mode leaves nothing open, and getmaxy then answers 0.
    for (auto [driver, mode, result, maxy] :
        { Case { VGA, VGAMED, grOk, 349 }, Case { EGA, EGALO, grOk, 199 }, Case { VGA, 7, grInvalidMode, 0 },
            Case { 42, 0, grInvalidDriver, 0 } }) {
        int d = driver, m = mode;
        initgraph(&d, &m, "");
        EXPECT_EQ(graphresult(), result) << driver << "/" << mode;
        EXPECT_EQ(getmaxy(), maxy) << driver << "/" << mode;
        closegraph();
    }
}

TEST_F(Bgi, DrawingBeforeInitgraphDoesNothing)
{
    // The result is read after the first call only; the other two just have to return without a
    // surface to draw on.
    line(0, 0, 10, 10);
    EXPECT_EQ(graphresult(), grNoInitGraph);
    outtextxy(1, 1, "x");
    circle(5, 5, 3);
    EXPECT_EQ(active_surface(), nullptr);
}

TEST_F(Bgi, EveryResultHasItsOwnMessage)
{
    // Equal texts collapse in a set, so 16 entries for 16 codes means that no two share a message.
    std::set<std::string> messages;
    for (int code : { grOk, grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver, grNoLoadMem,
             grNoScanMem, grNoFloodMem, grFontNotFound, grNoFontMem, grInvalidMode, grError, grIOerror,
             grInvalidFont, grInvalidFontNum, grInvalidVersion })
        messages.insert(grapherrormsg(code));
    EXPECT_EQ(messages.size(), 16u);
    EXPECT_STREQ(grapherrormsg(-99), "Unknown graphics error");
}

TEST_F(Bgi, ColourAndTextStateApplyToDrawing)
{
    open_memory();
    // 0x1C is binary 1 1100; the low four bits, 1100, are 12.
    setcolor(0x1C); // only the low four bits count
    EXPECT_EQ(getcolor(), 12);
    rectangle(0, 0, getmaxx(), getmaxy());
    // The bottom right corner belongs to the rectangle, so the last pixel of the 640 by 480 screen
    // is coloured.
    EXPECT_EQ(active_surface()->at(639, 479), 12);

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(textheight("1"), 14);
    // Size 0 still gives the plain 8 by 8 cell, hence 24 for three characters.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    EXPECT_EQ(textheight("1"), 8);
    EXPECT_EQ(textwidth("abc"), 24);
    settextstyle(5, HORIZ_DIR, 1);
    EXPECT_EQ(graphresult(), grInvalidFontNum);
    settextjustify(3, 1);
    EXPECT_EQ(graphresult(), grError);

    settextjustify(CENTER_TEXT, CENTER_TEXT);
    setcolor(14);
    outtextxy(320, 240, "#");
    // Centred on (320, 240), the 8 by 8 cell covers columns 316 to 323 and rows 236 to 243, so
    // this is its third column and fourth row.
    EXPECT_EQ(active_surface()->at(318, 239), 14); // '#' has ink just left of the centre
}

// Drawing reaches the display when the program yields, not before.
TEST_F(Bgi, ChangesArePresentedOnlyWhenAsked)
{
    open_memory();
    // Opening already shows a cleared screen, so presents are counted from here instead of from
    // zero.
    int const after_open = screen.presents;
    present_changes();
    EXPECT_EQ(screen.presents, after_open);
    // The two diagonals cross at (3, 3), the pixel checked at the end. Both lines must arrive in a
    // single present, in colour 15, which is current after opening.
    line(1, 1, 5, 5);
    line(1, 5, 5, 1);
    EXPECT_EQ(screen.presents, after_open);
    present_changes();
    EXPECT_EQ(screen.presents, after_open + 1);
    EXPECT_EQ(screen.frame->at(3, 3), 15);
}

}
