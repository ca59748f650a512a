// The settings panel and the About window under a desktop with a dark
// palette (qt6ct with a dark colour scheme, set up by the test's ctest
// entry): every caption stays dark text on the design's light face.

#include "panel_fixture.h"

#include "forms/units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <map>
#include <string>
#include <vector>

namespace {

using paneltest::PanelTest;

// A caption is readable when its box is mostly a light colour and enough of
// its pixels are dark: white text on light grey has none.
::testing::AssertionResult readable(const QImage& shown, QRect box, const std::string& what)
{
    box &= shown.rect();
    if (box.isEmpty())
        return ::testing::AssertionFailure() << what << ": not on the picture";
    std::map<QRgb, int> counts;
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            ++counts[colour.rgb()];
            dark += colour.lightness() < 100;
        }
    }
    QRgb background = 0;
    int most = 0;
    for (const auto& [rgb, count] : counts) {
        if (count > most) {
            most = count;
            background = rgb;
        }
    }
    const int lightness = QColor(background).lightness();
    if (lightness < 150 || dark < 8)
        return ::testing::AssertionFailure()
            << what << ": background lightness " << lightness << ", " << dark << " dark pixels";
    return ::testing::AssertionSuccess();
}

// Where a control stands in its window's pixels.
QRect inWindow(const forms::Control& control, const QWidget& window)
{
    const forms::Scale scale = control.container().scale();
    const QPoint origin = control.container().surface().mapTo(&window, QPoint(0, 0));
    return QRectF(origin.x() + scale.toPixels(control.left()), origin.y() + scale.toPixels(control.top()),
        scale.toPixels(control.width()), scale.toPixels(control.height()))
        .toAlignedRect();
}

// The caption on a frame's top edge.
QRect captionOf(const forms::Frame& frame, const QWidget& window)
{
    const QFontMetrics metrics(frame.widget().font());
    const QRect place = inWindow(frame, window);
    return QRect(place.left() + 8, place.top(), metrics.horizontalAdvance(frame.caption()), metrics.height());
}

// The text beside an option button's indicator.
QRect captionOf(const forms::OptionButton& button, const QWidget& window)
{
    auto& radio = static_cast<QRadioButton&>(button.widget());
    QStyleOptionButton option;
    option.initFrom(&radio);
    option.text = radio.text();
    const QRect text = radio.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &radio);
    return text.translated(radio.mapTo(&window, QPoint(0, 0)));
}

class DarkPalette : public PanelTest {
protected:
    void SetUp() override
    {
        // Without the dark palette this test would prove nothing.
        ASSERT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128)
            << "the desktop's dark palette did not take (QT_QPA_PLATFORMTHEME=qt6ct)";
    }
};

TEST_F(DarkPalette, ThePanelsCaptionsAreDarkOnTheLightFace)
{
    begin();
    form().tmalm.click();
    QApplication::processEvents();
    QWidget& window = form().window();
    const QImage shown = window.grab().toImage();
    EXPECT_TRUE(readable(shown, captionOf(form().frSettings, window), "Settings"));
    EXPECT_TRUE(readable(shown, captionOf(form().optalmon, window), "Alaram On"));
    EXPECT_TRUE(readable(shown, captionOf(form().optalmoff, window), "Alaram Off"));
    EXPECT_TRUE(readable(shown, inWindow(form().Label1, window), "Time"));
    EXPECT_TRUE(readable(shown, inWindow(form().Label2, window), "Alaram"));
    EXPECT_TRUE(readable(shown, inWindow(form().txthrt, window), "the time row's hour"));
    EXPECT_TRUE(readable(shown, inWindow(form().cmdOK, window), "OK"));
}

TEST_F(DarkPalette, TheAboutWindowsCaptionsAreDarkOnTheLightFace)
{
    begin();
    frmabout about(runtime);
    about.Show();
    QApplication::processEvents();
    QWidget& window = about.window();
    const QImage shown = window.grab().toImage();
    EXPECT_TRUE(readable(shown, captionOf(about.Frame1, window), "Programmed by"));
    EXPECT_TRUE(readable(shown, captionOf(about.Frame2, window), "Credits"));
    const std::vector<std::pair<const forms::Label*, std::string>> labels {
        { &about.Label1, "Clock" },
        { &about.Label3, "the author" },
        { &about.Label4, "E-mail" },
        { &about.Label5, "Delmo" },
        { &about.Label6, "Pasko" },
    };
    for (const auto& [label, what] : labels)
        EXPECT_TRUE(readable(shown, inWindow(*label, window), what));
    EXPECT_TRUE(readable(shown, inWindow(about.Command1, window), "Bye"));
    about.Unload();
}

}
