#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/line.h"

#include <gtest/gtest.h>

namespace {

using namespace forms;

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
        d.autoRedraw = true;
        d.fillStyle = FillStyle::Solid;
        d.fillColor = 0x00C0C000; // red 0, green 192, blue 192
        d.backColor = colors::white;
        d.borderStyle = BorderStyle::FixedSingle;
        return d;
    }
};

constexpr double pixelsPerCm = 567.0 / 15.0;

QPoint px(double xCm, double yCm)
{
    return QPoint(static_cast<int>(xCm * pixelsPerCm), static_cast<int>(yCm * pixelsPerCm));
}

class Drawing : public FormsTest {
protected:
    Canvas form{runtime};
};

TEST_F(Drawing, CircleIsFilledAndOutlinedOnTheBackgroundImage)
{
    form.Circle(2.0f, 2.0f, 0.5f);
    form.Show();
    const QImage shown = grabbed(form.surface());
    const QPoint centre = px(2.0, 2.0);
    const double edge = 2.5 * pixelsPerCm; // 94.5 px
    EXPECT_EQ(QColor(shown.pixel(centre)), QColor(0, 192, 192));
    // Walking right from the centre: fill, one black outline at the radius, white.
    int x = centre.x();
    while (x < shown.width() && QColor(shown.pixel(x, centre.y())) == QColor(0, 192, 192))
        ++x;
    EXPECT_NEAR(x, edge, 1.0);
    EXPECT_EQ(QColor(shown.pixel(x, centre.y())), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(x + 1, centre.y())), QColor(Qt::white));

    form.setFillStyle(FillStyle::Transparent);
    form.Circle(5.0f, 5.0f, 0.5f);
    const QImage second = grabbed(form.surface());
    EXPECT_EQ(QColor(second.pixel(px(5.0, 5.0))), QColor(Qt::white));
    x = px(5.0, 5.0).x();
    while (x > 0 && QColor(second.pixel(x, px(5.0, 5.0).y())) == QColor(Qt::white))
        --x;
    EXPECT_NEAR(x, 4.5 * pixelsPerCm, 1.0);
    EXPECT_EQ(QColor(second.pixel(x, px(5.0, 5.0).y())), QColor(Qt::black));
}

TEST_F(Drawing, ClsClearsTheImageAndKeepsTheControls)
{
    Label label(form, {.caption = QStringLiteral("12"), .place = {3402, 3402, 567, 567}});
    form.Circle(2.0f, 2.0f, 0.5f);
    form.Show();
    form.Cls();
    const QImage shown = grabbed(form.surface());
    EXPECT_EQ(QColor(shown.pixel(px(2.0, 2.0))), QColor(Qt::white));
    EXPECT_TRUE(label.visible());
    EXPECT_EQ(label.caption(), QStringLiteral("12"));
}

TEST_F(Drawing, ImageSurvivesTheWindowShrinkingAndGrowingAgain)
{
    form.Show();
    form.Circle(8.0f, 9.0f, 0.09f);
    form.setWidth(3480);
    form.setHeight(3810);
    form.setWidth(5175);
    form.setHeight(6495);
    const QImage shown = grabbed(form.surface());
    EXPECT_EQ(QColor(shown.pixel(px(8.0, 9.0))), QColor(0, 192, 192));
}

TEST_F(Drawing, LineEndsReadBackAsWrittenSinglePrecision)
{
    Line line(form);
    const double x = 4.4841269841 + 3.0 * std::sin(0.1);
    line.setX1(static_cast<float>(x));
    line.setY1(5.0f);
    line.setX2(-1.25f);
    line.setY2(1e-7f);
    EXPECT_EQ(line.x1(), static_cast<float>(x));
    EXPECT_EQ(line.y1(), 5.0f);
    EXPECT_EQ(line.x2(), -1.25f);
    EXPECT_EQ(line.y2(), 1e-7f);
    EXPECT_NEAR(line.pixelLine().x1(), static_cast<float>(x) * pixelsPerCm, 1e-4);
}

TEST_F(Drawing, LinesLieOverTheImageAndLabelsAndUnderWindowedControls)
{
    Label label(form, {.caption = QString(), .place = {567, 1134, 1134, 567}});
    Line hand(form, {.x1 = 0.5f, .y1 = 2.5f, .x2 = 7.0f, .y2 = 2.5f, .borderColor = 0x00400040, .borderWidth = 1});
    Frame frame(form, {.caption = QStringLiteral("Settings"), .place = {3402, 567, 1134, 1701}});
    form.Circle(1.5f, 2.5f, 0.3f);
    form.Show();
    const QImage shown = grabbed(form.surface());
    const QColor handColour(0x40, 0x00, 0x40);
    const int y = static_cast<int>(2.5 * pixelsPerCm);
    EXPECT_EQ(QColor(shown.pixel(static_cast<int>(1.5 * pixelsPerCm), y)), handColour); // over the circle
    EXPECT_EQ(QColor(shown.pixel(static_cast<int>(2.5 * pixelsPerCm), y)), handColour); // over the label
    EXPECT_NE(QColor(shown.pixel(static_cast<int>(6.5 * pixelsPerCm), y)), handColour); // under the frame
}

TEST_F(Drawing, HiddenAndMovedLinesLeaveNoTrace)
{
    Line line(form, {.x1 = 1.0f, .y1 = 1.0f, .x2 = 4.0f, .y2 = 1.0f, .borderColor = colors::black, .borderWidth = 4});
    form.Show();
    const int y = static_cast<int>(1.0 * pixelsPerCm);
    EXPECT_EQ(QColor(grabbed(form.surface()).pixel(px(2.0, 1.0).x(), y + 1)), QColor(Qt::black)); // 4 px wide
    line.setY1(3.0f);
    line.setY2(3.0f);
    EXPECT_EQ(QColor(grabbed(form.surface()).pixel(px(2.0, 1.0).x(), y)), QColor(Qt::white));
    line.setVisible(false);
    EXPECT_EQ(QColor(grabbed(form.surface()).pixel(px(2.0, 3.0))), QColor(Qt::white));
    EXPECT_FALSE(line.visible());
}

}
