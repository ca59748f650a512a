#include "drawing.h"
#include "render.h"

#include <gtest/gtest.h>

namespace {

icon::Drawing drawing(const char* body, const char* viewBox = "0 0 32 32")
{
    const QByteArray text = QByteArray("<svg viewBox=\"") + viewBox + "\">" + body + "</svg>";
    auto parsed = icon::parseDrawing(text);
    EXPECT_TRUE(parsed.drawing) << qPrintable(parsed.error);
    return parsed.drawing.value_or(icon::Drawing {});
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

TEST(Render, PaintsShapesInOrderOnTransparency)
{
    const QImage image = icon::render(drawing(R"(
        <rect x="0" y="0" width="16" height="32" fill="#ff0000"/>
        <circle cx="16" cy="16" r="4" fill="#0000ff"/>
        <line x1="24" y1="2" x2="24" y2="30" stroke="#00ff00" stroke-width="2"/>)"),
        32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(at(image, 2, 2), qRgba(255, 0, 0, 255));
    EXPECT_EQ(at(image, 15, 15), qRgba(0, 0, 255, 255)) << "later shapes cover earlier ones";
    EXPECT_EQ(at(image, 24, 16), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(at(image, 30, 16)), 0) << "unpainted pixels stay transparent";
    EXPECT_EQ(qAlpha(at(image, 20, 30)), 0);
}

TEST(Render, ScalesTheViewBoxToTheRequestedSize)
{
    // One drawing, two sizes: the same shape lands on the same place, scaled.
    const auto d = drawing(R"(<rect x="2" y="2" width="2" height="2" fill="#000"/>)", "0 0 8 8");
    const QImage small = icon::render(d, 8);
    const QImage large = icon::render(d, 64);
    EXPECT_EQ(qAlpha(at(small, 2, 2)), 255);
    EXPECT_EQ(qAlpha(at(small, 4, 4)), 0);
    EXPECT_EQ(qAlpha(at(large, 16, 16)), 255);
    EXPECT_EQ(qAlpha(at(large, 31, 31)), 255);
    EXPECT_EQ(qAlpha(at(large, 33, 33)), 0);
}

TEST(Render, CentresAViewBoxThatIsNotSquare)
{
    const QImage image
        = icon::render(drawing(R"(<rect x="0" y="0" width="2" height="1" fill="#000"/>)", "0 0 2 1"), 16);
    EXPECT_EQ(qAlpha(at(image, 8, 2)), 0) << "band above the drawing";
    EXPECT_EQ(qAlpha(at(image, 8, 8)), 255);
    EXPECT_EQ(qAlpha(at(image, 8, 13)), 0) << "band below the drawing";
}

TEST(Render, RoundCapsReachPastTheEndsAndButtCapsDoNot)
{
    const QImage round = icon::render(
        drawing(
            R"(<line x1="10" y1="16" x2="22" y2="16" stroke="#000" stroke-width="6" stroke-linecap="round"/>)"),
        32);
    const QImage butt = icon::render(
        drawing(R"(<line x1="10" y1="16" x2="22" y2="16" stroke="#000" stroke-width="6"/>)"), 32);
    EXPECT_EQ(qAlpha(at(round, 8, 16)), 255);
    EXPECT_EQ(qAlpha(at(butt, 8, 16)), 0);
    EXPECT_EQ(qAlpha(at(butt, 11, 16)), 255);
}

TEST(Render, NoStrokeAndNoFillPaintNothing)
{
    const QImage image = icon::render(drawing(R"(<circle cx="16" cy="16" r="10" fill="none"/>)"), 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(qAlpha(at(image, x, y)), 0) << x << "," << y;
}

} // namespace
