/*
 * Checks icon::render by painting tiny drawings and probing single pixels for colour or alpha. The
 * painting cases go through one helper that wraps their shapes in an svg element with a view box;
 * the refusal case calls icon::render directly, because it needs text that is no proper drawing.
 * Probes avoid partly covered pixels, so antialiasing leaves their alpha at exactly 255 or 0.
 */
#include "render.h"

#include <gtest/gtest.h>

namespace {

QImage rendered(const char* body, int size, const char* viewBox = "0 0 32 32")
{
    const QByteArray text = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox
        + "\">" + body + "</svg>";
    const icon::Rendering rendering = icon::render(text, size);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a QImage cannot do.
    EXPECT_FALSE(rendering.image.isNull()) << qPrintable(rendering.error);
    return rendering.image;
}

int alpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

TEST(Render, PaintsShapesInOrderOnTransparency)
{
    const QImage image = rendered(R"(
        <rect x="0" y="0" width="16" height="32" fill="#ff0000"/>
        <circle cx="16" cy="16" r="4" fill="#0000ff"/>
        <line x1="24" y1="2" x2="24" y2="30" stroke="#00ff00" stroke-width="2"/>)",
        32);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(2, 2), qRgba(255, 0, 0, 255));
    // This pixel lies inside both the rectangle (x below 16) and the circle, so blue here proves
    // the paint order.
    EXPECT_EQ(image.pixel(15, 15), qRgba(0, 0, 255, 255)) << "later shapes cover earlier ones";
    EXPECT_EQ(image.pixel(24, 16), qRgba(0, 255, 0, 255));
    EXPECT_EQ(alpha(image, 30, 16), 0) << "unpainted pixels stay transparent";
    EXPECT_EQ(alpha(image, 20, 30), 0);
}

TEST(Render, ScalesTheViewBoxToTheRequestedSize)
{
    // One drawing, two sizes: the same shape lands on the same place, scaled.
    const char* square = R"(<rect x="2" y="2" width="2" height="2" fill="#000"/>)";
    // The scale is 1 here and 8 in the next line, so the square from 2 to 4 covers pixels 2 to 3,
    // then 16 to 31.
    const QImage small = rendered(square, 8, "0 0 8 8");
    const QImage large = rendered(square, 64, "0 0 8 8");
    EXPECT_EQ(alpha(small, 2, 2), 255);
    EXPECT_EQ(alpha(small, 4, 4), 0);
    EXPECT_EQ(alpha(large, 16, 16), 255);
    EXPECT_EQ(alpha(large, 31, 31), 255);
    EXPECT_EQ(alpha(large, 33, 33), 0);
}

TEST(Render, CentresAViewBoxThatIsNotSquare)
{
    const QImage image = rendered(R"(<rect x="0" y="0" width="2" height="1" fill="#000"/>)", 16, "0 0 2 1");
    // The scale is 8, so the drawing is 8 pixels high and covers rows 4 to 11.
    EXPECT_EQ(alpha(image, 8, 2), 0) << "band above the drawing";
    EXPECT_EQ(alpha(image, 8, 8), 255);
    EXPECT_EQ(alpha(image, 8, 13), 0) << "band below the drawing";
}

TEST(Render, RoundCapsReachPastTheEndsAndButtCapsDoNot)
{
    const QImage round = rendered(
        R"(<line x1="10" y1="16" x2="22" y2="16" stroke="#000" stroke-width="6" stroke-linecap="round"/>)",
        32);
    const QImage butt
        = rendered(R"(<line x1="10" y1="16" x2="22" y2="16" stroke="#000" stroke-width="6"/>)", 32);
    // Half the stroke width is 3, so the round cap reaches back from x = 10 to x = 7 and covers
    // pixel 8.
    EXPECT_EQ(alpha(round, 8, 16), 255);
    EXPECT_EQ(alpha(butt, 8, 16), 0);
    EXPECT_EQ(alpha(butt, 11, 16), 255);
}

TEST(Render, RefusesWhatIsNoDrawing)
{
    // Empty text, a foreign root element, a drawing cut off midway, and an svg element that states
    // no size.
    for (const char* text : { "", "<html/>", "<svg viewBox=\"0 0 1 1\"><circle",
             "<svg xmlns=\"http://www.w3.org/2000/svg\"/>" }) {
        const icon::Rendering rendering = icon::render(text, 16);
        EXPECT_TRUE(rendering.image.isNull()) << text;
        EXPECT_FALSE(rendering.error.isEmpty()) << text;
    }
}

} // namespace
