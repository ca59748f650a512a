// A line laid from the pixels Qt drew for it once, against Qt drawing it
// there: every position of a hand, thin and wide, at the device pixel ratios
// of scaled desktops and with the half pixels a window's offset can carry,
// written whole and under clips.

#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/line.h"
#include "forms/linepainter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace forms;

class Surface : public Form {
public:
    explicit Surface(Runtime& runtime)
        : Form(runtime, design())
    {
    }

    static FormDesign design()
    {
        FormDesign d;
        d.clientWidth = 5085;
        d.clientHeight = 5085;
        d.scaleMode = ScaleMode::Centimetres;
        return d;
    }
};

class LinePixels : public FormsTest {
protected:
    Surface form { runtime };
    // One for every line, as a form has: what one read leaves on it must not
    // show in the next.
    LineReader reader;

    struct Device {
        double ratio;
        QPointF offset; // the surface's place in the window, window pixels
    };

    // Qt's drawing of the line through a painter on an image of the device
    // ratio, moved by the offset, as a window's backing store is painted.
    static QImage drawnByQt(const Line& line, const Device& device, QSize size, QTransform& transform)
    {
        QImage image(size, QImage::Format_RGB32);
        image.setDevicePixelRatio(device.ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(device.offset);
        transform = painter.deviceTransform();
        paintLine(painter, line);
        return image;
    }

    QImage written(const Line& line, const QTransform& transform, QSize size, const QRect& clip)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Painted by Qt the first time at a place, written from then on.
        if (!line.prepareWrite(image, transform, reader)) {
            EXPECT_TRUE(line.prepareWrite(image, transform, reader));
        }
        line.writeInto(image, transform, clip);
        return image;
    }

    static QImage plain(QImage image)
    {
        image.setDevicePixelRatio(1);
        return image;
    }

    // Qt's image with everything outside the clip left white.
    static QImage within(QImage image, const QRect& clip)
    {
        image.setDevicePixelRatio(1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!clip.contains(x, y))
                    image.setPixel(x, y, qRgb(255, 255, 255));
        return image;
    }

    static int pixelsOf(const QRegion& region)
    {
        int pixels = 0;
        for (const QRect& rect : region)
            pixels += rect.width() * rect.height();
        return pixels;
    }

    static std::string firstDifference(const QImage& a, const QImage& b)
    {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return "first difference at " + std::to_string(x) + ", " + std::to_string(y);
        return {};
    }
};

TEST_F(LinePixels, EveryPlaceOfAHandMatchesQtsDrawingThinAndWideAtEveryRatio)
{
    const Device devices[] = {
        { 1, { 0, 0 } },
        { 1, { 0, 21 } },
        { 1.5, { 0, 21 } }, // 31.5 device pixels down
        { 1.5, { 1, 20 } },
        { 2, { 0, 21 } },
        { 1.25, { 3, 17 } },
    };
    const float centre = 4.5f;
    for (const int width : { 1, 2, 4 }) {
        Line line(form, { .borderColor = 0x00400040, .borderWidth = width });
        for (const Device& device : devices) {
            const QSize size(static_cast<int>(std::ceil((340 + device.offset.x()) * device.ratio)),
                static_cast<int>(std::ceil((340 + device.offset.y()) * device.ratio)));
            for (int second = 0; second < 60; ++second) {
                const double angle = second * 3.1415926535 / 30;
                // A long hand and a short one off the centre, like a
                // counterweight.
                for (const auto& [from, to] : { std::pair { 0.0, 3.0 }, std::pair { 0.5, 1.0 } }) {
                    line.setEnds(static_cast<float>(centre + from * std::sin(angle)),
                        static_cast<float>(centre - from * std::cos(angle)),
                        static_cast<float>(centre + to * std::sin(angle)),
                        static_cast<float>(centre - to * std::cos(angle)));
                    QTransform transform;
                    const QImage qt = drawnByQt(line, device, size, transform);
                    const QImage ours = written(line, transform, size, QRect(QPoint(0, 0), size));
                    ASSERT_EQ(plain(qt), ours)
                        << "width " << width << ", ratio " << device.ratio << ", offset " << device.offset.y()
                        << ", second " << second << ", from " << from << ": "
                        << firstDifference(within(qt, qt.rect()), ours);
                }
            }
        }
    }
}

TEST_F(LinePixels, ALineLaidWithoutDrawingHasQtsPixels)
{
    // Lines of every slope and length, short to none, at ratios and offsets
    // that put their ends at every 1/64 of a pixel: the roundings are Qt's
    // or some pixel on an edge shows it. Thin ones at ratio 1 are stepped
    // along, the others filled.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const Device devices[] = {
        { 1, { 0, 21 } },
        { 1, { 0.375, 0.5 } },
        { 1.25, { 3, 17 } },
        { 1.5, { 1, 20 } },
        { 2, { 0, 21 } },
        { 1.75, { 0.5, 0.25 } },
    };
    enum Kind { Any, Upright, Level, NearlyADot, NoLength, Diagonal, RisingDiagonal, Kinds };
    const QSize size(150, 150);
    for (int i = 0; i < 3000; ++i) {
        const Device& device = devices[static_cast<std::size_t>(next() * std::size(devices))];
        const int width = 1 + static_cast<int>(next() * 5);
        const float x1 = 0.3f + 2.5f * next();
        const float y1 = 0.3f + 2.5f * next();
        float x2 = 0.3f + 2.5f * next();
        float y2 = 0.3f + 2.5f * next();
        const auto kind = static_cast<Kind>(next() * static_cast<float>(Kinds));
        if (kind == Upright || kind == NoLength)
            x2 = x1;
        if (kind == Level || kind == NoLength)
            y2 = y1;
        if (kind == NearlyADot) {
            x2 = x1 + 0.01f * next();
            y2 = y1 + 0.01f * next();
        }
        if (kind == Diagonal || kind == RisingDiagonal)
            y2 = y1 + (kind == Diagonal ? 1 : -1) * (x2 - x1);
        Line line(form, { .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .borderWidth = width });
        QTransform transform;
        const QImage qt = drawnByQt(line, device, size, transform);
        if (!LineReader::computes(line, transform, size)) {
            // Only a thin line of no length, or at the image's edge.
            EXPECT_TRUE(width == 1 && device.ratio == 1) << "case " << i;
            continue;
        }
        // Written the first time it is seen: nothing of Qt's drawing is read.
        // A line of no length has no stroke: nothing to write, nor drawn.
        QImage ours(size, QImage::Format_RGB32);
        ours.fill(Qt::white);
        if (line.prepareWrite(ours, transform, reader))
            line.writeInto(ours, transform, ours.rect());
        else
            ASSERT_EQ(kind, NoLength) << "case " << i;
        ASSERT_EQ(plain(qt), ours) << "case " << i << ", width " << width << ", ratio " << device.ratio
                                   << ", (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2
                                   << "): " << firstDifference(plain(qt), ours);
    }
}

TEST_F(LinePixels, AWideLinesOutlineIsQtsStrokeNumberForNumber)
{
    // Its flattening and rounding are only Qt's if every number is: any
    // other order of the same sums shows in the last bits somewhere.
    std::uint32_t seed = 777;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 0; i < 3000; ++i) {
        // Near nought too, where a sum's rounding is seen soonest.
        const double reach = i % 3 == 0 ? 2 : 700;
        const QPointF from(static_cast<float>(reach * next() - 1), static_cast<float>(reach * next() - 1));
        QPointF to(static_cast<float>(reach * next() - 1), static_cast<float>(reach * next() - 1));
        if (i % 7 == 1)
            to.setX(from.x());
        if (i % 7 == 2)
            to.setY(from.y());
        if (i % 7 == 3)
            to = from + QPointF(0.001 * next(), 0.001 * next());
        const double width = i % 4 == 0 ? 0.25 + 8 * next() : 1 + (i / 4) % 8;
        QPen pen(Qt::black);
        pen.setWidthF(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        QPainterPath segment(from);
        segment.lineTo(to);
        const QPainterPath qt = QPainterPathStroker(pen).createStroke(segment);
        std::array<QPainterPath::Element, 15> ours;
        if (!LineReader::roundStroke(QLineF(from, to), width, ours)) {
            EXPECT_LE(qt.elementCount(), 1) << "case " << i;
            continue;
        }
        ASSERT_EQ(qt.elementCount(), 15) << "case " << i;
        for (int e = 0; e < 15; ++e) {
            const QPainterPath::Element theirs = qt.elementAt(e);
            ASSERT_TRUE(theirs.x == ours[e].x && theirs.y == ours[e].y && theirs.type == ours[e].type)
                << "case " << i << ", element " << e;
        }
    }
}

TEST_F(LinePixels, AFillOfAPathItCannotBeSureOfIsLeftToThePainter)
{
    Line line(form, { .x1 = 1, .y1 = 1, .x2 = 4, .y2 = 3, .borderWidth = 4 });
    EXPECT_TRUE(reader.fill(line.outline(), QTransform().rotate(30)).runs.empty());
    // Far out, where Qt's own fill clips the path first.
    EXPECT_TRUE(reader.fill(line.outline(), QTransform::fromTranslate(1e6, 0)).runs.empty());
    EXPECT_TRUE(reader.fill(QPainterPath(), QTransform()).runs.empty());
    // Two figures: the strokes of lines have one.
    QPainterPath two = line.outline();
    two.addRect(0, 0, 5, 5);
    EXPECT_TRUE(reader.fill(two, QTransform()).runs.empty());
    EXPECT_FALSE(reader.fill(line.outline(), QTransform::fromScale(2, 2)).runs.empty());
}

TEST_F(LinePixels, APathIsFilledByItsRule)
{
    // A star whose middle winds twice: inside by the winding rule, outside by
    // the odd-even one.
    QPainterPath star(QPointF(10, 1));
    for (const QPointF point : { QPointF(15.5, 18), QPointF(1, 7.5), QPointF(19, 7.5), QPointF(4.5, 18) })
        star.lineTo(point);
    star.closeSubpath();
    for (const Qt::FillRule rule : { Qt::WindingFill, Qt::OddEvenFill }) {
        star.setFillRule(rule);
        for (const QTransform& device : { QTransform(), QTransform(1.5, 0, 0, 1.5, 0.25, 21) }) {
            QImage qt(40, 60, QImage::Format_RGB32);
            qt.fill(Qt::white);
            QPainter painter(&qt);
            painter.setTransform(device);
            painter.fillPath(star, Qt::black);
            painter.end();
            QImage ours(qt.size(), QImage::Format_RGB32);
            ours.fill(Qt::white);
            writeRuns(ours, device, reader.fill(star, device), qRgb(0, 0, 0), ours.rect());
            EXPECT_EQ(qt, ours) << "rule " << rule << ", scale " << device.m11() << ": "
                                << firstDifference(qt, ours);
        }
    }
}

TEST_F(LinePixels, TheRectanglesAlongALineHoldEveryPixelItPaints)
{
    for (const double ratio : { 1.0, 1.5, 2.0 }) {
        for (const int width : { 1, 4 }) {
            Line line(form, { .borderWidth = width });
            for (int second = 0; second < 60; second += 2) {
                const double angle = second * 3.1415926535 / 30;
                line.setEnds(4.5f, 4.5f, static_cast<float>(4.5 + 3 * std::sin(angle)),
                    static_cast<float>(4.5 - 3 * std::cos(angle)));
                QImage image(QSize(360, 360) * ratio, QImage::Format_RGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter painter(&image);
                const QTransform device = painter.deviceTransform();
                paintLine(painter, line);
                painter.end();
                const QRegion covered = coverOf(line, 20);
                // Far fewer pixels than the bounding box, well aslant.
                if (std::abs(std::sin(2 * angle)) > 0.7) {
                    EXPECT_LT(pixelsOf(covered), line.area().width() * line.area().height() * 2 / 3)
                        << second;
                }
                QRegion held;
                for (const QRect& rect : covered)
                    held += deviceClipOf(device, rect);
                int outside = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        outside += image.pixel(x, y) != qRgb(255, 255, 255) && !held.contains(QPoint(x, y));
                ASSERT_EQ(outside, 0) << "ratio " << ratio << ", width " << width << ", second " << second;
            }
        }
    }
}

TEST_F(LinePixels, UnderAClipOnlyTheClipsPixelsAreWritten)
{
    Line line(form, { .x1 = 1.0f, .y1 = 1.2f, .x2 = 7.3f, .y2 = 6.1f, .borderWidth = 4 });
    const Device device { 1.5, { 0, 21 } };
    const QSize size(520, 560);
    QTransform transform;
    const QImage qt = drawnByQt(line, device, size, transform);
    for (const QRect clip : { QRect(100, 100, 40, 30), QRect(0, 0, 1, 560), QRect(300, 250, 1, 1),
             QRect(-20, -20, 60, 90), QRect(500, 540, 100, 100) }) {
        EXPECT_EQ(within(qt, clip), written(line, transform, size, clip))
            << clip.x() << ", " << clip.y() << " " << clip.width() << " x " << clip.height();
    }
}

TEST_F(LinePixels, ALineIsClippedToThePixelsQtClipsARectangleTo)
{
    // Where the window's pixels are repainted under a damaged rectangle is
    // Qt's to say; a line written there must fill exactly those.
    for (const double ratio : { 1.0, 1.25, 1.5, 1.75, 2.0, 2.5 }) {
        for (const int offset : { 0, 1, 20, 21 }) {
            for (const QRect rect :
                { QRect(0, 1, 3, 5), QRect(1, 2, 1, 3), QRect(3, 4, 2, 4), QRect(5, 6, 5, 7) }) {
                QImage image(120, 160, QImage::Format_RGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.translate(0, offset);
                painter.setClipRect(rect);
                painter.fillRect(QRect(-10, -30, 100, 100), Qt::black);
                const QRect clip = deviceClipOf(painter.deviceTransform(), rect);
                painter.end();
                QRect filled;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (image.pixel(x, y) == qRgb(0, 0, 0))
                            filled |= QRect(x, y, 1, 1);
                EXPECT_EQ(clip, filled) << "ratio " << ratio << ", offset " << offset << ", " << rect.x()
                                        << ", " << rect.y() << " " << rect.width() << " x " << rect.height();
            }
        }
    }
}

TEST_F(LinePixels, AThinLineInsideTheImageIsWrittenAtOnce)
{
    Line line(form, { .x1 = 1.0f, .y1 = 1.0f, .x2 = 4.0f, .y2 = 3.0f });
    QImage image(200, 200, QImage::Format_RGB32);
    const QTransform device = QTransform::fromTranslate(0, 21);
    for (int second = 0; second < 3; ++second) {
        line.setX2(4.0f + static_cast<float>(second) / 10);
        EXPECT_TRUE(line.prepareWrite(image, device, reader)) << second;
    }
}

TEST_F(LinePixels, OnlyAThinLineAtTheImagesEdgeThatStaysIsWritten)
{
    // Qt shortens it to the image first: its pixels there are read back from
    // Qt's drawing once it has stayed.
    Line line(form, { .x1 = 1.0f, .y1 = 1.0f, .x2 = 4.0f, .y2 = 3.0f });
    QImage image(200, 200, QImage::Format_RGB32);
    const auto atTheEdge = [&line](double fraction) {
        return QTransform::fromTranslate(fraction - line.pixelLine().x1(), 21);
    };
    // A hand that moves on every tick: painted each time.
    for (int second = 0; second < 5; ++second) {
        line.setX2(4.0f + static_cast<float>(second) / 10);
        EXPECT_FALSE(line.prepareWrite(image, atTheEdge(0), reader)) << second;
    }
    // One that stays: painted, then written.
    EXPECT_TRUE(line.prepareWrite(image, atTheEdge(0), reader));
    EXPECT_TRUE(line.prepareWrite(image, atTheEdge(0), reader));
    // One that comes round again: written the second time.
    line.setX2(4.0f);
    EXPECT_TRUE(line.prepareWrite(image, atTheEdge(0), reader));
    // Elsewhere in the window by half a pixel: painted there first.
    EXPECT_FALSE(line.prepareWrite(image, atTheEdge(0.5), reader));
    line.setVisible(false);
    EXPECT_FALSE(line.prepareWrite(image, atTheEdge(0), reader));
}

TEST_F(LinePixels, ImagesTheRunsCannotBeWrittenToAreLeftToThePainter)
{
    Line line(form, { .x1 = 1.0f, .y1 = 1.0f, .x2 = 4.0f, .y2 = 3.0f });
    QImage indexed(200, 200, QImage::Format_RGB16);
    QImage image(200, 200, QImage::Format_RGB32);
    for (int time = 0; time < 2; ++time) {
        EXPECT_FALSE(line.prepareWrite(indexed, QTransform(), reader));
        EXPECT_FALSE(line.prepareWrite(image, QTransform().rotate(30), reader));
        EXPECT_FALSE(line.prepareWrite(image, QTransform::fromScale(1, 2), reader));
    }
}

}
