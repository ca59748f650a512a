// The window in the regional settings people have: designators other than
// "AM" and "PM" ("am"; Japanese, Chinese, Korean; Hebrew and Arabic, written
// right to left), none at all, and ones no installed font can show. In each, the readout, both
// rows, an alarm set with its fields stepped, and the time that Apply asks
// the system for agree on the time of day.

#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLineEdit>

#include <string>

namespace {

using clocktest::at;
using paneltest::PanelTest;

// Designators of a script no installed font has.
constexpr const char* unshowable = "unshowable";

struct Regional {
    const char* name; // a locale name, or "" for one without designators
    const char* am; // what the window shows for the morning and the afternoon
    const char* pm;
};

void PrintTo(const Regional& r, std::ostream* os) { *os << (*r.name ? r.name : "none"); }

class Designators : public PanelTest, public testing::WithParamInterface<Regional> {
protected:
    void SetUp() override
    {
        const Regional& r = GetParam();
        if (std::string(r.name) == unshowable) // designators in no installed font
            runtime.setLocaleTexts(
                { QString::fromUcs4(U"\U000F0001"), QString::fromUcs4(U"\U000F0002"), QLocale::c() });
        else if (*r.name)
            runtime.setLocaleTexts(forms::LocaleTexts::fromLocale(QLocale(QString::fromLatin1(r.name))));
        else
            runtime.setLocaleTexts({ QString(), QString(), QLocale::c() });
        begin(at(19, 5, 8)); // an afternoon: the first tick reads 19:05:09
    }

    QString am() const { return QString::fromUtf8(GetParam().am); }
    QString pm() const { return QString::fromUtf8(GetParam().pm); }

    // The whole text of a field shows inside it: by its metrics, and by its
    // pixels, the field as it is showing as much ink as one with room to
    // spare (a cut glyph, or one pushed out, shows less).
    static void expectWhole(const forms::TextBox& field)
    {
        auto& edit = static_cast<QLineEdit&>(field.widget());
        const QFontMetricsF metrics(edit.font(), &edit);
        // QLineEdit keeps two pixels free on either side of its text.
        EXPECT_LE(metrics.horizontalAdvance(edit.text()), edit.contentsRect().width() - 4)
            << '"' << edit.text() << "\" in " << edit.width() << " pixels";
        const QRect place = edit.geometry();
        const int shown = ink(edit.grab().toImage());
        // Widened about its centre, so centred text keeps its place, and
        // little, so the field stays inside the panel that paints its
        // background.
        edit.setGeometry(place.adjusted(-10, 0, 10, 0));
        const int whole = ink(edit.grab().toImage());
        edit.setGeometry(place);
        EXPECT_GT(whole, 0);
        EXPECT_EQ(shown, whole) << '"' << edit.text() << "\" is cut in " << edit.width() << " pixels";
    }

    // Pixels dark enough to be text.
    static int ink(const QImage& image)
    {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        }
        return dark;
    }
};

TEST_P(Designators, ReadoutAndRowsShowTheTimeOfDay)
{
    EXPECT_EQ(fields(), (std::vector<QString> { "7", "5", "9", pm(), "7", "5", "8", pm() }));
    tick(at(9, 15, 0));
    EXPECT_EQ(form().txtampmt.text(), am());

    form().mnudig.click();
    tick(at(19, 5, 9));
    EXPECT_EQ(form().labtime.caption(), " 07:05:09 " + pm());
    // The whole readout lies inside the window, designator and all.
    const forms::Label& readout = form().labtime;
    const QFontMetricsF metrics(readout.shownFont(), &readout.container().surface());
    EXPECT_LE(metrics.horizontalAdvance(readout.caption()), readout.pixelRect().width());
    EXPECT_LE(readout.pixelRect().right(), readout.container().surface().width());
    // By its pixels: all its ink inside its place (to the smoothing of its
    // edges) and inside the window.
    const QRectF place = QRectF(readout.pixelRect()).adjusted(-1, -1, 1, 1);
    EXPECT_FALSE(readout.inkRect().isEmpty());
    EXPECT_TRUE(place.contains(readout.inkRect()))
        << readout.inkRect().left() << ".." << readout.inkRect().right() << " in " << place.left() << ".."
        << place.right() << ", " << readout.inkRect().top() << ".." << readout.inkRect().bottom() << " in "
        << place.top() << ".." << place.bottom();
    EXPECT_LE(readout.inkRect().right(), readout.container().surface().width());

    form().mnuanl.click();
    form().tmalm.click();
    expectWhole(form().txtampmt);
    expectWhole(form().txtampmal);
    tick(at(9, 15, 0));
    expectWhole(form().txtampmt);
    expectWhole(form().txtampmal);
}

TEST_P(Designators, AnAlarmSetByItsFieldsFiresOnce)
{
    form().tmalm.click();
    enter(form().txtmina, form().updnal, 6);
    // Stepped to the morning and back: the field holds what the tick writes.
    enter(form().txtampmal, form().updnal, 1);
    EXPECT_EQ(form().txtampmal.text(), am());
    enter(form().txtampmal, form().updnal, 2);
    EXPECT_EQ(form().txtampmal.text(), pm());
    form().optalmon.setValue(true);

    tick(at(7, 6, 8)); // the same hour in the morning
    EXPECT_EQ(beeps, 0);
    for (int second = 6; second <= 12; ++second)
        tick(at(19, 6, second));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(form().optalmoff.value());
}

TEST_P(Designators, ApplySetsTheTimeTheRowShows)
{
    form().tmalm.click();
    // The designator as the tick wrote it, then as the up-down writes it.
    enter(form().txtmint, form().updntm, 30);
    form().cmdapply.click();
    enter(form().txthrt, form().updntm, 12);
    enter(form().txtampmt, form().updntm, 1);
    EXPECT_EQ(form().txtampmt.text(), am());
    form().cmdapply.click();

    EXPECT_TRUE(boxes.empty()) << boxes.front().prompt;
    EXPECT_EQ(setter.requests(), (std::vector<QTime> { QTime(19, 30, 9), QTime(0, 30, 9) }));
}

INSTANTIATE_TEST_SUITE_P(Locales, Designators,
    testing::Values(Regional { "en_US", "AM", "PM" }, Regional { "en_GB", "am", "pm" },
        Regional { "de_DE", "AM", "PM" }, Regional { "ja_JP", "午前", "午後" },
        Regional { "zh_CN", "上午", "下午" }, Regional { "ko_KR", "오전", "오후" },
        Regional { "he_IL", "לפנה״צ", "אחה״צ" }, Regional { "ar_EG", "ص", "م" }, Regional { "C", "AM", "PM" },
        Regional { "", "AM", "PM" }, Regional { unshowable, "AM", "PM" }),
    [](const auto& info) { return std::string(*info.param.name ? info.param.name : "none"); });

}
