/*
 * Checks pixel by pixel that a PersistentImage keeps its drawing when its size, back colour or
 * pixel ratio changes. draw() sends a circle to the image and to a record; overBackdrop() paints
 * that record afresh and gives the expected picture. A case changes the image after the dial is
 * drawn and updates the record, size, ratio and colour to match, so both sides describe the same
 * state when compared. A second test covers an image with nothing drawn.
 */
#include "forms/persistentimage.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using forms::PersistentImage;

// Coordinates are logical, so the same record can be replayed at another ratio; without a fill
// only the outline is painted.
struct Drawn {
    QPointF centre;
    double radius;
    QColor outline;
    std::optional<QColor> fill;
};

// What a window showed of a background image kept transparent where nothing
// was drawn, its circles painted in order, laid over the back colour.
QImage overBackdrop(QSize size, qreal ratio, const std::vector<Drawn>& circles, QColor backdrop)
{
    // Rounded up, so a partly covered row or column still gets a pixel: 81 by 83 at 1.5 is 121.5
    // by 124.5 and gives 122 by 125.
    const QSize device(static_cast<int>(std::ceil(size.width() * ratio)),
        static_cast<int>(std::ceil(size.height() * ratio)));
    QImage layer(device, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    for (const Drawn& circle : circles) {
        QPainter painter(&layer);
        painter.setPen(QPen(circle.outline, 1));
        painter.setBrush(circle.fill ? QBrush(*circle.fill) : QBrush(Qt::NoBrush));
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
    }
    QImage shown(device, QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    shown.fill(backdrop);
    QPainter painter(&shown);
    painter.drawImage(QPointF(0, 0), layer);
    return shown;
}

void draw(PersistentImage& image, std::vector<Drawn>& record, const Drawn& circle)
{
    image.circle(circle.centre, circle.radius, circle.outline, circle.fill);
    record.push_back(circle);
}

// The image is drawn straight over the back colour; what it shows must be
// what the transparent image laid over that colour showed, after each way it
// changes, at whole and fractional ratios.
TEST(PersistentImage, ShowsWhatTheDrawingOverTheBackColourShowed)
{
    const QColor cyan(0, 192, 192);
    const QColor face(192, 192, 192);
    // Order matters: the circle of radius 3.1 shares its centre with the one of 6.8 and would
    // vanish beneath it if drawn first.
    const std::vector<Drawn> dial {
        { { 40.5, 40.25 }, 30, Qt::black, std::nullopt },
        { { 40.5, 12.3 }, 3.4, Qt::black, cyan },
        { { 68.7, 40.25 }, 2, Qt::black, cyan },
        { { 40.5, 40.25 }, 6.8, Qt::black, QColor(0, 0, 128) },
        { { 40.5, 40.25 }, 3.1, Qt::black, cyan },
        { { 12.2, 60.9 }, 7, QColor(255, 0, 0), std::nullopt },
    };
    struct Case {
        const char* what;
        // Changes the image after the dial is drawn; records what it draws
        // and where the comparison is taken.
        std::function<void(PersistentImage&, std::vector<Drawn>&, QSize&, qreal&, QColor&)> change;
    };
    // The case that asks for a smaller size leaves `size` alone, so the image is expected to stay
    // at 81 by 83.
    const std::vector<Case> cases {
        { "as drawn", [](auto&, auto&, auto&, auto&, auto&) {} },
        { "a circle drawn again over itself, later",
            [&](PersistentImage& image, std::vector<Drawn>& record, auto&, auto&, auto&) {
                draw(image, record, dial[0]);
            } },
        { "grown",
            [&](PersistentImage& image, std::vector<Drawn>& record, QSize& size, auto&, auto&) {
                // The new circle reaches 125 across and 95 down, past the old 81 by 83, so it
                // would be cut off if the image had not grown.
                size = QSize(131, 97);
                image.ensureSize(size);
                draw(image, record, { { 120, 90 }, 5, Qt::black, cyan });
            } },
        { "asked for a smaller size",
            [](PersistentImage& image, auto&, auto&, auto&, auto&) { image.ensureSize(QSize(20, 20)); } },
        { "on another back colour",
            [&](PersistentImage& image, auto&, auto&, auto&, QColor& backdrop) {
                backdrop = face;
                image.setBackdrop(backdrop);
            } },
        { "at another ratio",
            [](PersistentImage& image, auto&, auto&, qreal& ratio, auto&) {
                // Picks a ratio that differs from the start: 1 and 1.5 become 2, and 2 becomes
                // 1.25.
                ratio = ratio == 2 ? 1.25 : 2;
                image.setPixelRatio(ratio);
            } },
        { "cleared and drawn on",
            [&](PersistentImage& image, std::vector<Drawn>& record, auto&, auto&, auto&) {
                image.clear();
                record.clear();
                draw(image, record, dial[1]);
            } },
    };
    for (const qreal startRatio : { 1.0, 1.5, 2.0 }) {
        for (const Case& c : cases) {
            for (const bool lookedAtFirst : { false, true }) {
                PersistentImage image;
                QSize size(81, 83);
                qreal ratio = startRatio;
                QColor backdrop = Qt::white;
                image.setPixelRatio(ratio);
                image.setBackdrop(backdrop);
                image.ensureSize(size);
                // Reading the image before drawing must not alter what a later read shows, so both
                // orders are run: three ratios, seven cases and two orders make 42 runs.
                if (lookedAtFirst) {
                    ASSERT_FALSE(image.image().isNull());
                }
                std::vector<Drawn> record;
                for (const Drawn& circle : dial)
                    draw(image, record, circle);
                c.change(image, record, size, ratio, backdrop);
                const QImage& shown = image.image();
                const QImage wanted = overBackdrop(size, ratio, record, backdrop);
                ASSERT_EQ(shown.size(), wanted.size()) << c.what << " at " << startRatio;
                EXPECT_EQ(shown.devicePixelRatio(), ratio) << c.what;
                // QImage equality also compares the format, so the image is first converted to
                // that of the expected picture.
                EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), wanted)
                    << c.what << " at " << startRatio << (lookedAtFirst ? ", looked at first" : "");
            }
        }
    }
}

TEST(PersistentImage, IsTheBackColourWhereNothingIsDrawn)
{
    PersistentImage image;
    EXPECT_TRUE(image.image().isNull()); // no size yet
    image.setPixelRatio(1.5);
    image.setBackdrop(QColor(12, 34, 56));
    image.ensureSize(QSize(10, 7));
    const QImage& shown = image.image();
    // 10 by 7 at 1.5 is 15 by 10.5, rounded up to 15 by 11; the last row, half outside the logical
    // height, must have the back colour too.
    ASSERT_EQ(shown.size(), QSize(15, 11));
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(shown.pixelColor(x, y), QColor(12, 34, 56)) << x << "," << y;
    }
}

}
