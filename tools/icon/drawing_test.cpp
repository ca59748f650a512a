/*
 * Checks the drawing parser through its one public function, using small SVG texts written in
 * place. Two tests read accepted drawings, one with explicit paint and one relying on defaults. A
 * table of bad inputs then drives a parameterised test that expects no drawing and a fitting
 * reason.
 */
#include "drawing.h"

#include <gtest/gtest.h>

namespace {

// Wraps the body in a root element. Passing rootAttributes replaces the default viewBox, so an
// empty string gives a root without any size.
QByteArray svg(const char* body, const char* rootAttributes = "viewBox=\"0 0 32 32\"")
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + rootAttributes + ">" + body + "</svg>";
}

TEST(ParseDrawing, ReadsEachShapeWithItsPaint)
{
    // The title must be skipped and the id tolerated, so four child elements yield three shapes in
    // document order.
    const auto parsed = icon::parseDrawing(svg(R"(
        <title>t</title>
        <rect x="1" y="2" width="30" height="28" rx="3" fill="#ff5555" stroke="white" stroke-width="2"/>
        <circle id="face" cx="16" cy="16" r="12.5" fill="none" stroke="#000"/>
        <line x1="16" y1="16" x2="16" y2="5" stroke="#400040" stroke-linecap="round"/>)"));
    // Stops the test here on a refusal, since the next line dereferences the drawing; the parser's
    // reason is printed.
    ASSERT_TRUE(parsed.drawing) << qPrintable(parsed.error);
    const auto& d = *parsed.drawing;
    EXPECT_EQ(d.viewBox, QRectF(0, 0, 32, 32));
    ASSERT_EQ(d.shapes.size(), 3u);

    // std::get throws if the variant holds another kind of shape, so this checks the kind as well.
    const auto& rect = std::get<icon::Rect>(d.shapes[0].geometry);
    EXPECT_DOUBLE_EQ(rect.width, 30);
    EXPECT_DOUBLE_EQ(rect.ry, 3) << "ry follows rx when only rx is given";
    EXPECT_EQ(d.shapes[0].paint.fill, QColor(0xff, 0x55, 0x55));
    EXPECT_EQ(d.shapes[0].paint.stroke, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(d.shapes[0].paint.strokeWidth, 2);

    EXPECT_DOUBLE_EQ(std::get<icon::Circle>(d.shapes[1].geometry).r, 12.5);
    // An explicit none has to win over the black default.
    EXPECT_FALSE(d.shapes[1].paint.fill);

    EXPECT_EQ(d.shapes[2].paint.cap, icon::LineCap::Round);
    EXPECT_EQ(d.shapes[2].paint.stroke, QColor(0x40, 0x00, 0x40));
}

TEST(ParseDrawing, AppliesSvgDefaults)
{
    // Without a viewBox the box starts at 0,0 and takes its size from width and height, here 48 by
    // 24.
    const auto parsed = icon::parseDrawing(svg("<circle r=\"4\"/>", "width=\"48\" height=\"24\""));
    ASSERT_TRUE(parsed.drawing) << qPrintable(parsed.error);
    const auto& shape = parsed.drawing->shapes.at(0);
    EXPECT_EQ(parsed.drawing->viewBox, QRectF(0, 0, 48, 24));
    EXPECT_EQ(shape.paint.fill, QColor(Qt::black)) << "fill defaults to black";
    EXPECT_FALSE(shape.paint.stroke) << "stroke defaults to none";
    EXPECT_EQ(shape.paint.cap, icon::LineCap::Butt);
}

// One bad input: what becomes part of the test's name, and reasonPart is a piece of the message
// that must appear in the error.
struct Refused {
    const char* what;
    QByteArray text;
    const char* reasonPart;
};

class ParseDrawingRefuses : public testing::TestWithParam<Refused> { };

// Whatever the renderer cannot draw faithfully must stop the build, not
// yield an icon with parts missing.
TEST_P(ParseDrawingRefuses, WithAReason)
{
    const auto parsed = icon::parseDrawing(GetParam().text);
    EXPECT_FALSE(parsed.drawing);
    EXPECT_TRUE(parsed.error.contains(GetParam().reasonPart)) << qPrintable(parsed.error);
    // The prefix shows that the reason came through the parser's common refusal path, which adds
    // the line number.
    EXPECT_TRUE(parsed.error.startsWith("line ")) << qPrintable(parsed.error);
}

// Most cases break a single rule, so that the expected reason is the one reported. For "broken"
// only "line " is expected, because the rest of that message is worded by Qt's XML reader.
INSTANTIATE_TEST_SUITE_P(Cases, ParseDrawingRefuses,
    testing::Values(Refused { "path", svg("<path d=\"M0 0\"/>"), "unsupported element <path>" },
        Refused { "group", svg("<g><circle r=\"1\"/></g>"), "unsupported element <g>" },
        Refused { "opacity", svg("<circle r=\"1\" opacity=\"0.5\"/>"), "unsupported attribute opacity" },
        Refused { "transform", svg("<line transform=\"rotate(9)\"/>"), "unsupported attribute transform" },
        Refused { "units", svg("<circle r=\"2px\"/>"), "r is not a plain number" },
        Refused { "colour", svg("<circle r=\"1\" fill=\"url(#g)\"/>"), "fill is not a colour" },
        Refused { "cap", svg("<line stroke-linecap=\"soft\"/>"), "unknown stroke-linecap" },
        Refused { "negative", svg("<circle r=\"-1\"/>"), "r is negative" },
        Refused { "child", svg("<circle r=\"1\"><circle r=\"2\"/></circle>"), "inside a shape" },
        Refused { "no size", svg("", ""), "needs a viewBox or a width and a height" },
        Refused { "viewBox", svg("", "viewBox=\"0 0 32\""), "viewBox needs four numbers" },
        Refused { "root", QByteArray("<html/>"), "not <svg>" },
        Refused { "empty", QByteArray(""), "no <svg> element" },
        Refused { "broken", QByteArray("<svg viewBox=\"0 0 1 1\"><circle"), "line " },
        Refused { "dtd", QByteArray("<!DOCTYPE svg [<!ENTITY a \"b\">]><svg viewBox=\"0 0 1 1\"/>"),
            "document type" }),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "no size"
        // becomes "no_size". The names must also stay unique after this change.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
