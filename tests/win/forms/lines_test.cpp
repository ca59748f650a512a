/*
 * Checks what a form shows on the screen when circles, lines and labels are drawn, moved, hidden
 * or changed. The simpler tests grab the form's surface and read colours at places given in
 * centimetres. The others make a change, let the window repaint parts of itself, and compare the
 * screen with a fresh painting, so that a trace left behind or an area not repainted shows up.
 * Some also count paints or collect the repainted region, to hold the form to painting no more
 * than it needs. The tests share the Canvas form, which Dial furnishes as a clock face.
 */
#include "forms_fixture.h"
#include "screen_check.h"

#include "forms/controlarray.h"
#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/line.h"
#include "forms/menu.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace forms;

// Drawing coordinates are in centimetres, while sizes and label places are in units of 567 to the
// centimetre: the client area of 5085 by 5820 is about 8.97 by 10.26 cm.
class Canvas : public Form {
public:
    explicit Canvas(Runtime& runtime)
        : Form(runtime, design())
    {
    }

    static FormDesign design()
    {
        FormDesign d;
        d.clientWidth = 5085;
        d.clientHeight = 5820;
        d.scaleMode = ScaleMode::Centimetres;
        // Circles go into an image the form keeps, so they can be drawn before the window is shown
        // and outlast its repaints.
        d.autoRedraw = true;
        d.fillStyle = FillStyle::Solid;
        d.fillColor = 0x00C0C000; // red 0, green 192, blue 192
        d.backColor = colors::white;
        d.borderStyle = BorderStyle::FixedSingle;
        return d;
    }
};

// 567 units to the centimetre and 15 to the pixel give 37.8 pixels per centimetre.
constexpr double pixelsPerCm = 567.0 / 15.0;

QPoint px(double xCm, double yCm)
{
    // The fraction is cut off, not rounded: px(2.0, 1.0) is 75.6 and 37.8, so pixel (75, 37).
    return QPoint(static_cast<int>(xCm * pixelsPerCm), static_cast<int>(yCm * pixelsPerCm));
}

// The colour a grab shows at a pixel of the window, whatever its device
// pixel ratio: the device pixel under the window pixel's centre.
QColor colourAt(const QImage& shown, QPoint windowPixel)
{
    // QImage::pixelColor counts device pixels. At a ratio of 1.5, window pixel 75 is read at 75.5
    // * 1.5 = 113.25, so at 113.
    const double ratio = shown.devicePixelRatio();
    return shown.pixelColor(
        static_cast<int>((windowPixel.x() + 0.5) * ratio), static_cast<int>((windowPixel.y() + 0.5) * ratio));
}

class Drawing : public FormsTest {
protected:
    Canvas form { runtime };
};

TEST_F(Drawing, CircleIsFilledAndOutlinedOnTheBackgroundImage)
{
    form.Circle(2.0f, 2.0f, 0.5f);
    form.Show();
    // Kept and shown in device pixels, so as fine as the screen allows.
    const double ratio = form.window().devicePixelRatioF();
    EXPECT_EQ(form.image().devicePixelRatio(), ratio);
    // The image may be larger than the surface, but not smaller, or part of the window would have
    // no drawing to show.
    EXPECT_GE(form.image().width(), std::ceil(form.surface().width() * ratio));
    const QImage shown = grabbed(form.surface());
    ASSERT_EQ(shown.devicePixelRatio(), ratio);
    const QColor fill(0, 192, 192);
    // This walk is in device pixels, not window pixels, so that the outline's real thickness can
    // be counted.
    const int row = static_cast<int>(2.0 * pixelsPerCm * ratio);
    // Walking right from the centre: fill, an outline one window pixel wide
    // at the radius, white.
    int x = static_cast<int>(2.0 * pixelsPerCm * ratio);
    EXPECT_EQ(shown.pixelColor(x, row), fill);
    while (x < shown.width() && shown.pixelColor(x, row) == fill)
        ++x;
    // The fill should end near 2.5 cm, which is pixel 94.5 at ratio 1; one window pixel either way
    // is allowed.
    EXPECT_NEAR(x, 2.5 * pixelsPerCm * ratio, ratio);
    int outline = 0;
    while (x < shown.width() && shown.pixelColor(x, row) == QColor(Qt::black)) {
        ++x;
        ++outline;
    }
    // One window pixel need not be a whole number of device pixels: at 1.5 the outline may be 1 or
    // 2 thick, at 2 it must be 2. The colours are compared exactly, so a blended pixel between
    // fill and outline would end the count at 0.
    EXPECT_GE(outline, std::floor(ratio));
    EXPECT_LE(outline, std::ceil(ratio));
    EXPECT_EQ(shown.pixelColor(x, row), QColor(Qt::white));

    // Applies to the circle drawn next. Its inside must show the white background, so this walk
    // goes left over white until it meets the outline at 4.5 cm.
    form.setFillStyle(FillStyle::Transparent);
    form.Circle(5.0f, 5.0f, 0.5f);
    const QImage second = grabbed(form.surface());
    EXPECT_EQ(colourAt(second, px(5.0, 5.0)), QColor(Qt::white));
    x = static_cast<int>(5.0 * pixelsPerCm * ratio);
    const int row5 = static_cast<int>(5.0 * pixelsPerCm * ratio);
    while (x > 0 && second.pixelColor(x, row5) == QColor(Qt::white))
        --x;
    EXPECT_NEAR(x, 4.5 * pixelsPerCm * ratio, ratio);
    EXPECT_EQ(second.pixelColor(x, row5), QColor(Qt::black));
}

TEST_F(Drawing, ClsClearsTheImageAndKeepsTheControls)
{
    // 3402 / 567 puts the label 6 cm across and down, well away from the circle whose pixel is
    // read after Cls.
    Label label(form, { .caption = QStringLiteral("12"), .place = { 3402, 3402, 567, 567 } });
    form.Circle(2.0f, 2.0f, 0.5f);
    form.Show();
    form.Cls();
    EXPECT_EQ(colourAt(grabbed(form.surface()), px(2.0, 2.0)), QColor(Qt::white));
    EXPECT_TRUE(label.visible());
    EXPECT_EQ(label.caption(), QStringLiteral("12"));
}

TEST_F(Drawing, ImageSurvivesTheWindowShrinkingAndGrowingAgain)
{
    form.Show();
    form.Circle(8.0f, 9.0f, 0.09f);
    // 3480 by 3810 is 232 by 254 pixels, which leaves the circle at pixel (302, 340) outside the
    // window. An image cut down to the window's size would lose it.
    form.setWidth(3480);
    form.setHeight(3810);
    form.setWidth(5175);
    form.setHeight(6495);
    EXPECT_EQ(colourAt(grabbed(form.surface()), px(8.0, 9.0)), QColor(0, 192, 192));
}

TEST_F(Drawing, LineEndsReadBackAsWrittenSinglePrecision)
{
    Line line(form);
    // A double with more digits than a float holds, so the end must read back as the nearest
    // float, with no further rounding to pixels or design units.
    const double x = 4.4841269841 + 3.0 * std::sin(0.1);
    line.setX1(static_cast<float>(x));
    line.setY1(5.0f);
    line.setX2(-1.25f);
    // So small that it would vanish if ends were stored in pixels or added to an offset.
    line.setY2(1e-7f);
    EXPECT_EQ(line.x1(), static_cast<float>(x));
    EXPECT_EQ(line.y1(), 5.0f);
    EXPECT_EQ(line.x2(), -1.25f);
    EXPECT_EQ(line.y2(), 1e-7f);
    EXPECT_NEAR(line.pixelLine().x1(), static_cast<float>(x) * pixelsPerCm, 1e-4);
    line.setEnds(-0.0f, 2.5f, static_cast<float>(x), -1e-7f);
    // -0 compares equal to 0, so the sign bit has to be looked at.
    EXPECT_TRUE(std::signbit(line.x1()));
    EXPECT_EQ(line.y1(), 2.5f);
    EXPECT_EQ(line.x2(), static_cast<float>(x));
    EXPECT_EQ(line.y2(), -1e-7f);
}

TEST_F(Drawing, LinesLieOverTheImageAndLabelsAndUnderWindowedControls)
{
    Label label(form, { .caption = QString(), .place = { 567, 1134, 1134, 567 } });
    Line hand(form,
        { .x1 = 0.5f, .y1 = 2.5f, .x2 = 7.0f, .y2 = 2.5f, .borderColor = 0x00400040, .borderWidth = 1 });
    // Spans 6 to 8 cm across and 1 to 4 cm down, so the hand's last centimetre, up to 7, runs
    // beneath it; the point at 6.5 is read there.
    Frame frame(form, { .caption = QStringLiteral("Settings"), .place = { 3402, 567, 1134, 1701 } });
    // Drawn after the hand was created and still below it: the circle belongs to the image, and
    // lines lie over the image whatever the order.
    form.Circle(1.5f, 2.5f, 0.3f);
    form.Show();
    const QImage shown = grabbed(form.surface());
    const QColor handColour(0x40, 0x00, 0x40);
    EXPECT_EQ(colourAt(shown, px(1.5, 2.5)), handColour); // over the circle
    EXPECT_EQ(colourAt(shown, px(2.5, 2.5)), handColour); // over the label
    EXPECT_NE(colourAt(shown, px(6.5, 2.5)), handColour); // under the frame
}

TEST_F(Drawing, HiddenAndMovedLinesLeaveNoTrace)
{
    Line line(form,
        { .x1 = 1.0f, .y1 = 1.0f, .x2 = 4.0f, .y2 = 1.0f, .borderColor = colors::black, .borderWidth = 4 });
    form.Show();
    // The line's middle is at 37.8 pixels and px cuts that to 37. One pixel further down, 38 is
    // well inside a width of 4.
    const QPoint below = px(2.0, 1.0) + QPoint(0, 1);
    EXPECT_EQ(colourAt(grabbed(form.surface()), below), QColor(Qt::black)); // 4 px wide
    // Both ends move before anything is repainted, so the next grab must clear the old place as
    // well as draw the new one.
    line.setY1(3.0f);
    line.setY2(3.0f);
    EXPECT_EQ(colourAt(grabbed(form.surface()), px(2.0, 1.0)), QColor(Qt::white));
    line.setVisible(false);
    EXPECT_EQ(colourAt(grabbed(form.surface()), px(2.0, 3.0)), QColor(Qt::white));
    EXPECT_FALSE(line.visible());
}

// --- What the screen shows after repaints of parts of the window ---

// A dial: dots on the image, opaque numerals, a thin and a wide hand, under a
// menu bar (whose height puts the dial at a fraction of a device pixel at
// some ratios).
class Dial : public Drawing {
protected:
    Dial()
    {
        for (int i = 0; i < 12; ++i) {
            const double angle = i * 3.1415926535 / 6;
            // Sine goes right and cosine is subtracted because y grows downwards, so i = 0 is the
            // dot at the top, at (4.2, 0.6), and the rest follow clockwise.
            form.Circle(static_cast<float>(centre + 3.6 * std::sin(angle)),
                static_cast<float>(centre - 3.6 * std::cos(angle)), 0.09f);
        }
    }

    // Sets the hands for a second, end by end, or all four ends at once.
    void point(int second, bool atOnce = false)
    {
        // A second is 6 degrees: 15 is a quarter turn, with the thin hand pointing right, from 4.2
        // to 7.4 cm.
        const double angle = second * 3.1415926535 / 30;
        const auto x = [&](double r, double a) { return static_cast<float>(centre + r * std::sin(a)); };
        const auto y = [&](double r, double a) { return static_cast<float>(centre - r * std::cos(a)); };
        if (atOnce) {
            thin.setEnds(x(0, angle), y(0, angle), x(3.2, angle), y(3.2, angle));
            // Half a turn on, so the wide hand lies opposite the thin one. At second 15 it runs
            // left from 3.7 to 2.7 cm.
            const double back = angle + 3.1415926535;
            wide.setEnds(x(0.5, back), y(0.5, back), x(1.5, back), y(1.5, back));
            return;
        }
        // In between these calls the hand has one end at the new place and the other at the old,
        // and a repaint asked for by one setter must not lose what the earlier ones asked for.
        thin.setX1(x(0, angle));
        thin.setY1(y(0, angle));
        thin.setX2(x(3.2, angle));
        thin.setY2(y(3.2, angle));
        wide.setX1(x(0.5, angle + 3.1415926535));
        wide.setY1(y(0.5, angle + 3.1415926535));
        wide.setX2(x(1.5, angle + 3.1415926535));
        wide.setY2(y(1.5, angle + 3.1415926535));
    }

    static constexpr double centre = 4.2;
    // Built by a lambda called on the spot, since the array takes all its designs at once. The 0.3
    // cm taken off is half the box of 340, which centres each box on a circle of 3 cm. The index
    // is the hour, with 12 at index 0.
    ControlArray<Label> numerals { form, [] {
                                      std::vector<LabelDesign> designs;
                                      for (int i = 0; i < 12; ++i) {
                                          const double angle = i * 3.1415926535 / 6;
                                          designs.push_back({ .caption = QString::number(i == 0 ? 12 : i),
                                              .place = { (centre + 3 * std::sin(angle) - 0.3) * 567,
                                                  (centre - 3 * std::cos(angle) - 0.3) * 567, 340, 340 },
                                              .alignment = Alignment::Center,
                                              .font = { "Times New Roman", 12 } });
                                      }
                                      return designs;
                                  }() };
    Menu menu { form, { .caption = QStringLiteral("&Settings") } };
    Line thin { form, { .borderColor = 0x00400040 } };
    Line wide { form, { .borderWidth = 4 } };
};

TEST_F(Dial, HandsSweepingOverNumeralsAndDotsLeaveTheScreenAsAFreshPainting)
{
    form.Show();
    // The first complete painting has to be right before the loop can tell anything about the
    // partial repaints that follow.
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));
    // The second round starts with the hands at 59 and goes over the same places with setEnds, so
    // both ways of moving are held to the same result.
    for (bool atOnce : { false, true }) {
        for (int second = 0; second < 60; second += 1) {
            point(second, atOnce);
            ASSERT_TRUE(screenShowsAFreshPainting(form.window()))
                << "at second " << second << (atOnce ? ", ends set at once" : "");
        }
    }
}

TEST_F(Dial, WhatChangesBetweenRepaintsReachesTheScreen)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Run in this order on one form, each starting from what the one before left behind.
    const std::vector<Case> cases {
        { "a hand painted halfway through its move",
            [this] {
                // The forced repaint puts on the screen a hand with a new x and an old y, a
                // position point() does not give. The moves after it have to clear that one too.
                point(7);
                thin.setX2(1.0f);
                form.surface().repaint();
                thin.setY2(1.0f);
                point(9);
            } },
        { "a hand moved twice before a repaint",
            [this] {
                // The position for second 20 is not painted by itself; what must be cleared is the
                // place the hand held on the screen before both moves.
                point(20);
                point(40);
            } },
        { "a hand hidden and shown again", [this] { wide.setVisible(false); } },
        { "a numeral's caption", [this] { numerals[3].setCaption(QStringLiteral("III")); } },
        { "a numeral's font",
            [this] {
                numerals[6].setFont({ "Times New Roman", 20 });
            } },
        { "a numeral disabled", [this] { numerals[9].setEnabled(false); } },
        { "a numeral's font, then its caption before a repaint",
            [this] {
                // A new font can move every character, so the caption set after it must not narrow
                // the repaint to the characters that differ.
                numerals[2].setFont({ "Times New Roman", 16 });
                numerals[2].setCaption(QStringLiteral("II"));
            } },
        { "the back colour", [this] { form.setBackColor(colors::buttonFace); } },
        { "a circle drawn", [this] { form.Circle(4.2f, 4.2f, 0.5f); } },
        { "the image cleared", [this] { form.Cls(); } },
        { "the window made larger", [this] { form.setWidth(form.width() + 1500); } },
    };
    form.Show();
    point(3);
    // The hands pass over the numerals for a while first.
    for (int second = 0; second < 60; second += 2) {
        point(second);
        // A few turns of the event loop let each move be painted by itself; without them the moves
        // could be joined into one repaint.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(screenShowsAFreshPainting(form.window())) << c.what;
    }
}

TEST_F(Dial, HandsMovedWhileTheWindowIsHiddenAreRightOnceItIsShown)
{
    form.Show();
    point(5);
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));
    form.window().hide();
    // Moved while nothing can be painted, so whatever was kept from second 5 is out of date when
    // the window comes back.
    point(30);
    form.window().show();
    EXPECT_TRUE(screenShowsAFreshPainting(form.window()));
    // One ordinary move more, to see that repaints after the showing start from the right picture.
    point(31);
    EXPECT_TRUE(screenShowsAFreshPainting(form.window()));
}

// What lies below the lines is painted once, into the image kept of it, by
// the first repaint after the window's first paint; from then on hands
// moving over it are laid over a copy of that image, and none of it is
// painted again.
TEST_F(Drawing, HandsMovingOverWhatLiesBelowThemPaintNoneOfItAgain)
{
    struct Counted : Graphic {
        QRect area() const override { return { 20, 20, 60, 60 }; }
        void paint(QPainter& painter, const QRect& clip) const override
        {
            // Counts calls, however small the clip, so even a repaint of one corner would be
            // noticed. The counter is mutable because paint is const.
            ++paints;
            painter.fillRect(area() & clip, QColor(200, 40, 40));
        }
        Kind kind() const override { return Kind::Graphics; }
        mutable int paints = 0;
    } below;
    // The form outlives this local object, so the graphic has to be taken off again at the end of
    // the test.
    form.addGraphic(below, Graphic::Layer::Shapes);
    Line hand(form, { .x1 = 1.0f, .y1 = 0.2f, .x2 = 1.0f, .y2 = 3.0f });
    form.Show();
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));
    // This first move gives the form its chance to paint the image it keeps, before the counter is
    // set back to 0.
    hand.setEnds(1.1f, 0.2f, 1.1f, 3.0f);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    below.paints = 0;
    for (int step = 0; step < 8; ++step) {
        // From 0.6 to 1.65 cm, with the lower end 0.4 further right: pixels 22.7 to 77.5, so every
        // step crosses the square that starts at 20 and is 60 wide.
        const float x = 0.6f + 0.15f * static_cast<float>(step);
        hand.setEnds(x, 0.2f, x + 0.4f, 3.0f);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Read before the next check, since a fresh painting may well call paint itself.
    EXPECT_EQ(below.paints, 0);
    EXPECT_TRUE(screenShowsAFreshPainting(form.window()));
    form.removeGraphic(below);
}

TEST_F(Drawing, SettingALineToWhatItHoldsAsksForNoRepaint)
{
    Line line(form, { .x1 = 1.0f, .y1 = 1.0f, .x2 = 4.0f, .y2 = 1.0f });
    form.Show();
    // Lets the paints that come with showing the window pass before the counter is installed.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    int paints = 0;
    struct Counter : QObject {
        int& paints;
        explicit Counter(int& p)
            : paints(p)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            // False lets the event go on to the surface; the filter counts and does not swallow.
            return false;
        }
    } counter(paints);
    form.surface().installEventFilter(&counter);
    line.setX1(1.0f);
    line.setY2(1.0f);
    line.setVisible(true);
    line.setBorderWidth(1);
    line.setEnds(1.0f, 1.0f, 4.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(paints, 0);
    form.surface().removeEventFilter(&counter);
    // Equal means stored alike: -0 after 0 is still written, and reads back.
    line.setX1(0.0f);
    // 0.0f == -0.0f is true, so a setter that skips equal values by a plain comparison would drop
    // this write.
    line.setX1(-0.0f);
    EXPECT_TRUE(std::signbit(line.x1()));
}

}

namespace {

// The region each paint of a widget was asked for, joined.
struct PaintedArea : QObject {
    // Added up over several paints, since one change may be repainted in more than one go.
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

}

TEST_F(Drawing, ACaptionThatChangesInSomeCharactersIsRepaintedThereAndRightEverywhere)
{
    // The size of 0 by 0 is replaced by autoSize, which is why the test reads the real place from
    // pixelRect further down.
    Label readout(form,
        { .caption = QStringLiteral(" 07:30:58 AM"),
            .place = { 0, 600, 0, 0 },
            .autoSize = true,
            .font = { "Times New Roman", 45 } });
    Label centred(form,
        { .caption = QStringLiteral("W1"),
            .place = { 300, 2400, 1500, 600 },
            .alignment = Alignment::Center,
            .font = { "Times New Roman", 20 } });
    Label right(form,
        { .caption = QStringLiteral("7 AM"),
            .place = { 300, 3300, 2500, 600 },
            .alignment = Alignment::Right,
            .font = { "Times New Roman", 20 } });
    form.Show();
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));

    PaintedArea painted;
    form.surface().installEventFilter(&painted);
    readout.setCaption(QStringLiteral(" 07:30:59 AM"));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    form.surface().removeEventFilter(&painted);
    // Only the last digit of the seconds: well right of the middle, well
    // left of the designator.
    ASSERT_FALSE(painted.region.isEmpty());
    const QRect place = readout.pixelRect();
    // An 8 has become a 9, the last digit before the designator. Repainting the whole label would
    // start at its left edge and fail here.
    EXPECT_GT(painted.region.boundingRect().left(), place.left() + place.width() / 2);
    // The last sixth of the label holds part of " AM", which has not changed and must stay out of
    // the region.
    EXPECT_LT(painted.region.boundingRect().right(), place.left() + place.width() * 5 / 6);
    EXPECT_TRUE(screenShowsAFreshPainting(form.window()));

    struct Case {
        Label& label;
        QString caption;
    };
    // Order matters, as each caption is compared with the one before on the same label: from
    // 07:30:59 to 07:31:00 three digits differ. With centred or right-aligned text, a change of
    // width also moves characters that stay the same.
    const std::vector<Case> cases {
        { readout, QStringLiteral(" 07:31:00 AM") }, // three digits
        { readout, QStringLiteral(" 11:11:11 PM") }, // narrower digits, if the face has them
        { readout, QStringLiteral(" 11:11:11") }, // fewer characters
        { readout, QStringLiteral("") },
        { readout, QStringLiteral(" 07:05:09 PM") },
        { centred, QStringLiteral("11") }, // same length, another width: all of it moves
        { centred, QStringLiteral("12") },
        { right, QStringLiteral("8 AM") },
        { right, QStringLiteral("8 PM") },
    };
    for (const Case& c : cases) {
        c.label.setCaption(c.caption);
        EXPECT_TRUE(screenShowsAFreshPainting(form.window())) << c.caption.toStdString();
        EXPECT_EQ(c.label.caption(), c.caption);
    }
}

// A caption changed where no line shows is painted straight into the window;
// a line shown over it later still lies over the new caption, not the old.
TEST_F(Drawing, ACaptionChangedWhileNoLineShowsIsUnderALineShownLater)
{
    Label readout(form,
        { .caption = QStringLiteral(" 07:30:58 AM"),
            .place = { 0, 600, 0, 0 },
            .autoSize = true,
            .font = { "Times New Roman", 45 } });
    // Runs from about pixel 45 down to 60, across the readout whose top is at 600 / 15 = 40.
    Line hand(form, { .x1 = 0.2f, .y1 = 1.2f, .x2 = 8.5f, .y2 = 1.6f, .borderWidth = 2 });
    form.Show();
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));
    hand.setVisible(false);
    for (const QString& caption : { QStringLiteral(" 07:30:59 AM"), QStringLiteral(" 11:11:11 PM") }) {
        readout.setCaption(caption);
        ASSERT_TRUE(screenShowsAFreshPainting(form.window())) << caption.toStdString();
    }
    // If the picture kept of what lies below the lines still held the caption from before the
    // hiding, it would show here.
    hand.setVisible(true);
    EXPECT_TRUE(screenShowsAFreshPainting(form.window()));
    // Tilted the other way, so the strip it leaves must be filled with the new caption as well.
    hand.setEnds(0.2f, 1.5f, 8.5f, 1.3f);
    EXPECT_TRUE(screenShowsAFreshPainting(form.window()));
}

// A changed caption repaints what lies below it where it is transparent
// (the background image, an opaque label under it), and only its own box
// where it is opaque.
TEST_F(Drawing, ACaptionRepaintsWhatShowsBelowItUnlessItIsOpaque)
{
    form.Circle(2.0f, 1.5f, 1.2f);
    Label under(form,
        { .caption = QStringLiteral("under"),
            .place = { 900, 1300, 1500, 500 },
            .font = { "Times New Roman", 20 } });
    // Its box, about 1.1 to 4.6 cm across and 1.1 to 2.8 down, overlaps both the circle and the
    // label under it, so a changed digit must bring both back where the old one stood.
    Label clear(form,
        { .caption = QStringLiteral("12"),
            .place = { 600, 600, 2000, 1000 },
            .font = { "Times New Roman", 28 },
            .transparent = true });
    // Starts at 2400 / 567 = 4.2 cm down, clear of the circle, which ends at 2.7.
    Label opaque(form,
        { .caption = QStringLiteral("12"),
            .place = { 600, 2400, 2000, 1000 },
            .font = { "Times New Roman", 28 } });
    form.Show();
    ASSERT_TRUE(screenShowsAFreshPainting(form.window()));
    // The last caption is a character shorter, so the place of the second digit has to be cleared
    // with nothing new drawn over it.
    for (const QString& caption : { QStringLiteral("13"), QStringLiteral("18"), QStringLiteral("1") }) {
        clear.setCaption(caption);
        opaque.setCaption(caption);
        EXPECT_TRUE(screenShowsAFreshPainting(form.window())) << caption.toStdString();
    }
}
