// A line set from pairs of characters is the line shaped whole, glyph for
// glyph and place for place, or it is not set from pairs at all.

#include "forms/font.h"
#include "forms/glyphs.h"

#include <QFont>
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

}
