// A line set from pairs of characters is the line shaped whole, glyph for
// glyph and place for place, or it is not set from pairs at all.

#include "forms/font.h"
#include "forms/glyphs.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace forms;

TEST(GlyphComposer, SetsALineAsShapingItWholeDoesOrNotAtAll)
{
    installFontSubstitutes();
    const std::vector<Font> fonts = {
        { QStringLiteral("Times New Roman"), 45 },
        { QStringLiteral("MS Sans Serif"), 13.5 },
        { QStringLiteral("DejaVu Sans"), 20, true },
        { QStringLiteral("DejaVu Serif"), 30, false, true },
    };
    const std::vector<QString> texts = {
        QStringLiteral(" 07:05:09 PM"),
        QStringLiteral(" 12:00:00 AM"),
        QStringLiteral(" 11:11:11 PM"),
        QStringLiteral("10"),
        QStringLiteral("AV7 T4 L1 Y."), // kerning pairs, if the face has them
        QStringLiteral("To WAVE"),
        QStringLiteral("office fi fl"), // ligatures, if the face makes them
        QStringLiteral("e\u0301te\u0301"), // combining accents
        QStringLiteral("午前 07:05"),
        QStringLiteral("trailing "),
    };
    int composed = 0;
    for (const Font& font : fonts) {
        const QFont qfont = toQFont(font);
        const GlyphComposer composer(qfont);
        for (const QString& text : texts) {
            SCOPED_TRACE(font.name.toStdString() + " '" + text.toStdString() + "'");
            const auto set = composer.compose(text);
            const auto whole = GlyphComposer::shape(qfont, text);
            if (!set)
                continue;
            ++composed;
            ASSERT_TRUE(whole);
            EXPECT_EQ(set->run.glyphIndexes(), whole->run.glyphIndexes());
            EXPECT_EQ(set->run.positions(), whole->run.positions());
            EXPECT_EQ(set->width, whole->width);
            EXPECT_EQ(set->size, whole->size);
        }
    }
    // The readout's texts are set from pairs in every face here.
    EXPECT_GE(composed, static_cast<int>(fonts.size()) * 3);
    for (const QString& text :
        { QStringLiteral("trailing "), QStringLiteral("午前 07:05"), QStringLiteral("x") })
        EXPECT_FALSE(GlyphComposer(toQFont(fonts[0])).compose(text)) << text.toStdString();
}

// Where glyph pictures paint a run, they paint exactly the pixels painting the
// run directly paints: at each device pixel ratio they take, at places off
// the pixel grid, in faces small and large (the large beyond Qt's glyph
// cache, filled as outlines), clipped or whole.
TEST(GlyphCells, PaintWhatPaintingTheRunPaints)
{
    installFontSubstitutes();
    struct Case {
        Font font;
        QString text;
        qreal ratio;
        QPointF at;
    };
    const std::vector<Case> cases = {
        { { QStringLiteral("Times New Roman"), 45 }, QStringLiteral(" 10:08:36 AM"), 1, { 0, 0 } },
        { { QStringLiteral("Times New Roman"), 45 }, QStringLiteral(" 23:47:19 PM"), 2, { 0, 0 } },
        { { QStringLiteral("Times New Roman"), 45 }, QStringLiteral(" 12:59:59 PM"), 2, { 3.015625, 1 } },
        { { QStringLiteral("Times New Roman"), 45 }, QStringLiteral("00:00:00"), 4, { 0.5, 0 } },
        { { QStringLiteral("MS Sans Serif"), 13.5 }, QStringLiteral("12"), 1, { 7.25, 0 } },
        { { QStringLiteral("DejaVu Sans"), 30, true }, QStringLiteral("19:07"), 2, { 1.125, 0 } },
        // Glyphs that reach into each other: painted together.
        { { QStringLiteral("DejaVu Serif"), 30 }, QStringLiteral("AVAWAY"), 1, { 0.25, 0 } },
        { { QStringLiteral("DejaVu Serif"), 30 }, QStringLiteral("AVAWAY"), 2, { 0, 0 } },
    };
    const QColor pen(0x12, 0x34, 0x56);
    const QColor back(0xf0, 0xf0, 0xe0);
    int painted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.name.toStdString() + " '" + c.text.toStdString() + "' at ratio "
            + std::to_string(c.ratio));
        const auto set = GlyphComposer::shape(toQFont(c.font), c.text);
        ASSERT_TRUE(set);
        const QSize size(set->size.width() + 12, set->size.height() + 4);
        for (const QRectF clip : { QRectF(QPointF(0, 0), QSizeF(size)), QRectF(9.5, 2, 20, 30) }) {
            const auto picture = [&](bool cells) {
                QImage image(size * c.ratio, QImage::Format_RGB32);
                image.setDevicePixelRatio(c.ratio);
                image.fill(back);
                QPainter painter(&image);
                painter.setClipRect(clip);
                painter.setPen(pen);
                GlyphCells glyphCells;
                // Three times, as a label repaints: small glyphs are drawn
                // the first time, pictured the next, then copied.
                for (int time = 0; time < 3; ++time) {
                    painter.fillRect(clip, back);
                    if (cells && glyphCells.paint(painter, c.at, set->run, back, clip))
                        ++painted;
                    else
                        painter.drawGlyphRun(c.at, set->run);
                }
                return image;
            };
            const QImage direct = picture(false);
            const QImage composed = picture(true);
            int differing = 0;
            for (int y = 0; y < direct.height(); ++y)
                for (int x = 0; x < direct.width(); ++x)
                    differing += direct.pixel(x, y) != composed.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
    // Every case here is one they take, every time.
    EXPECT_EQ(painted, static_cast<int>(cases.size()) * 2 * 3);
}

TEST(GlyphCells, LeaveWhatTheyCannotCopyExactlyToTheCaller)
{
    installFontSubstitutes();
    const auto set = GlyphComposer::shape(toQFont({ QStringLiteral("Times New Roman"), 45 }), "10:08");
    ASSERT_TRUE(set);
    const QColor back(Qt::white);
    struct Case {
        const char* what;
        qreal ratio;
        QPointF at;
        QImage::Format format;
        QColor back;
    };
    const std::vector<Case> cases = {
        { "a ratio that is no power of two", 1.5, { 0, 0 }, QImage::Format_RGB32, back },
        { "a place off the glyph grid", 1, { 0.3, 0 }, QImage::Format_RGB32, back },
        { "an image of other pixels", 1, { 0, 0 }, QImage::Format_RGB16, back },
        { "a background that is not opaque", 1, { 0, 0 }, QImage::Format_RGB32, QColor(0, 0, 0, 128) },
    };
    for (const Case& c : cases) {
        QImage image(QSize(300, 100) * c.ratio, c.format);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        GlyphCells cells;
        EXPECT_FALSE(cells.paint(painter, c.at, set->run, c.back, QRectF(0, 0, 300, 100))) << c.what;
    }
}

}
