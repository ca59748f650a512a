// The dial dots and the hub: where and how big the circles are, and how many.

#include "fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using clocktest::at;

// Records each circle the clock window draws, through the oncircle hook, and checks its centre and
// radius. SetUp loads a window and then empties the list, so a test finds only what its own calls
// draw, in drawing order. One test reads pixels of the background image instead, and the last
// opens a second window to check the order of hub and dots.
struct Circle {
    float x, y, radius;
};

class Dial : public clocktest::ClockWindowTest {
protected:
    void SetUp() override
    {
        create(at(7, 30, 0));
        form().oncircle = [this](float x, float y, float radius) { circles.push_back({ x, y, radius }); };
        form().Load();
        // Load has drawn the hub's 18 circles by now; left in the list they would shift the
        // indices the tests use.
        circles.clear();
    }

    std::vector<Circle> circles;
};

TEST_F(Dial, SixtyDotsOnTheRingBigAtTheHours)
{
    const double cx = form().centx;
    const double cy = form().centy;
    form().drawdialdots();
    ASSERT_EQ(circles.size(), 60u);

    // The first dot one minute past twelve, the last at twelve.
    EXPECT_NEAR(circles[0].x, cx + 0.3763, 1e-4);
    EXPECT_NEAR(circles[0].y, cy - 3.5803, 1e-4);
    EXPECT_EQ(circles[0].radius, 0.05f);
    const struct {
        int idx;
        double x, y;
    } hours[] = { { 15, cx + 3.6, cy }, { 30, cx, cy + 3.6 }, { 45, cx - 3.6, cy }, { 60, cx, cy - 3.6 } };
    for (const auto& h : hours) {
        const Circle& dot = circles[static_cast<std::size_t>(h.idx - 1)];
        EXPECT_NEAR(dot.x, h.x, 1e-4) << "idx " << h.idx;
        EXPECT_NEAR(dot.y, h.y, 1e-4) << "idx " << h.idx;
    }
    for (std::size_t i = 0; i < circles.size(); ++i)
        EXPECT_EQ(circles[i].radius, (i + 1) % 5 == 0 ? 0.09f : 0.05f) << "idx " << i + 1;
    EXPECT_EQ(form().idx, 61);
}

TEST_F(Dial, DotsLandOnTheBackgroundImage)
{
    // Wipes the hub that Load drew, or the centre would not match the background below.
    form().Cls();
    const QImage& image = form().image();
    const QColor background = image.pixelColor(2, 2);
    form().drawdialdots();
    // Pixels per centimetre at the layer's 15 twips per pixel.
    const double perCm = 567.0 / 15.0;
    const auto pixelAt = [&](double xcm, double ycm) {
        // A big dot's radius of 0.09 cm is about 3.4 pixels at 37.8 per cm, so dropping the
        // fraction still lands inside it.
        return image.pixelColor(static_cast<int>(xcm * perCm), static_cast<int>(ycm * perCm));
    };
    const double cx = form().centx;
    const double cy = form().centy;
    EXPECT_EQ(pixelAt(cx + 3.6, cy), QColor(0, 192, 192)); // three o'clock, filled
    EXPECT_EQ(pixelAt(cx, cy), background); // nothing at the centre
    EXPECT_EQ(pixelAt(cx + 3.0, cy), background); // nothing inside the ring
}

TEST_F(Dial, HubIsEighteenCirclesFromPointEighteenDownToPointZeroOne)
{
    // Arbitrary values, to show that drawhub leaves idx and ang as they were.
    form().idx = 7;
    form().ang = 1.5;
    form().drawhub();
    ASSERT_EQ(circles.size(), 18u);
    for (std::size_t i = 0; i < circles.size(); ++i) {
        EXPECT_EQ(circles[i].x, form().centx);
        EXPECT_EQ(circles[i].y, static_cast<float>(form().centy));
        EXPECT_FLOAT_EQ(circles[i].radius, static_cast<float>(0.18 - 0.01 * static_cast<double>(i)));
    }
    EXPECT_EQ(circles.front().radius, 0.18f);
    EXPECT_EQ(circles.back().radius, 0.01f);
    EXPECT_EQ(form().idx, 7);
    EXPECT_EQ(form().ang, 1.5);
}

TEST_F(Dial, LoadDrawsTheHubAndTheFirstActivationTheDots)
{
    // This window replaces the one from SetUp, and the hook went with the old one, so it is set
    // again before Show.
    create(at(7, 30, 0));
    form().oncircle = [this](float x, float y, float radius) { circles.push_back({ x, y, radius }); };
    form().Show();
    ASSERT_EQ(circles.size(), 18u + 60u);
    EXPECT_EQ(circles[0].radius, 0.18f);
    EXPECT_EQ(circles[17].radius, 0.01f);
    EXPECT_EQ(circles[18].radius, 0.05f);
}

}
