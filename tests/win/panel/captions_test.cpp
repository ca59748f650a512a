// Every caption of both windows shows whole in its control, in whatever
// faces stand in for the designed ones; CTest runs it again at a device
// pixel ratio of 2. And the labels on the About window's frames are not
// boxes of another shade.

#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace {

using clocktest::at;
using paneltest::PanelTest;

// Pixels dark enough to be text; the controls' own borders and bevels are
// lighter.
int inkOf(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 100;
    }
    return ink;
}

// The control as it is, and with room to spare: a caption it clips shows
// more ink in the larger one. Grown by whole pixel pairs, so a centred
// caption keeps its place to the fraction of a pixel; buttons, whose shading
// follows their height and whose captions are centred in it, only wider.
void expectWhole(const forms::Control& control, const char* name)
{
    if (const auto* label = dynamic_cast<const forms::Label*>(&control)) {
        // Painted by its container, cut off at its place.
        const QRectF place = QRectF(label->pixelRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
        EXPECT_FALSE(label->inkRect().isEmpty()) << name;
        EXPECT_TRUE(place.contains(label->inkRect()))
            << name << " reaches " << label->inkRect().left() << ".." << label->inkRect().right() << ", "
            << label->inkRect().top() << ".." << label->inkRect().bottom() << " outside its place "
            << place.left() << ".." << place.right() << ", " << place.top() << ".." << place.bottom();
        return;
    }
    QWidget& widget = control.widget();
    const QRect place = widget.geometry();
    const int shown = inkOf(widget.grab().toImage());
    const bool button = qobject_cast<QAbstractButton*>(&widget) != nullptr;
    widget.setGeometry(place.adjusted(0, 0, 2 * 60, button ? 0 : 2 * 20));
    const int whole = inkOf(widget.grab().toImage());
    widget.setGeometry(place);
    EXPECT_GT(whole, 0) << name;
    EXPECT_EQ(shown, whole) << name << " is clipped at " << widget.width() << " x " << widget.height();
}

struct Caption {
    const char* name;
    std::function<const forms::Control&(frmclock&, frmabout&)> control;
};

void PrintTo(const Caption& c, std::ostream* os) { *os << c.name; }

class Captions : public PanelTest, public testing::WithParamInterface<Caption> {
protected:
    void SetUp() override
    {
        begin(at(7, 30, 0));
        form().tmalm.click();
        form().cmdapply.setEnabled(true); // its caption dark, as the others
        about = std::make_unique<frmabout>(runtime);
        about->Show();
        QApplication::processEvents();
    }

    void TearDown() override { about.reset(); }

    std::unique_ptr<frmabout> about;
};

TEST_P(Captions, ShowWholeInTheirControls)
{
    expectWhole(GetParam().control(form(), *about), GetParam().name);
}

#define CLOCK_CONTROL(field)                                                                                 \
    Caption                                                                                                  \
    {                                                                                                        \
#field, [](frmclock & c, frmabout&) -> const forms::Control& { return c.field; }                     \
    }
#define ABOUT_CONTROL(field)                                                                                 \
    Caption                                                                                                  \
    {                                                                                                        \
        "About_" #field, [](frmclock&, frmabout& a) -> const forms::Control& { return a.field; }             \
    }

INSTANTIATE_TEST_SUITE_P(BothWindows, Captions,
    testing::Values(CLOCK_CONTROL(frSettings), CLOCK_CONTROL(Label1), CLOCK_CONTROL(Label2),
        CLOCK_CONTROL(optalmon), CLOCK_CONTROL(optalmoff), CLOCK_CONTROL(cmdOK), CLOCK_CONTROL(cmdcancel),
        CLOCK_CONTROL(cmdapply), CLOCK_CONTROL(labnum[0]), CLOCK_CONTROL(labnum[9]),
        CLOCK_CONTROL(labnum[10]), CLOCK_CONTROL(labnum[11]), ABOUT_CONTROL(Label1), ABOUT_CONTROL(Frame1),
        ABOUT_CONTROL(Label3), ABOUT_CONTROL(Label4), ABOUT_CONTROL(Label2), ABOUT_CONTROL(Frame2),
        ABOUT_CONTROL(Label5), ABOUT_CONTROL(Label6), ABOUT_CONTROL(Command1)),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

class AboutFrames : public PanelTest { };

// Around each label, the frame's inside shows the same colour as the label's
// own background.
TEST_F(AboutFrames, LabelsShowTheFramesColour)
{
    begin(at(7, 30, 0));
    frmabout about(runtime);
    about.Show();
    QApplication::processEvents();
    for (const forms::Label* label : { &about.Label3, &about.Label4, &about.Label5, &about.Label6 }) {
        QWidget& frame = label->container().surface();
        const QImage image = frame.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect place = label->pixelRect();
        const QPoint inside = (QPointF(place.topLeft()) * ratio).toPoint() + QPoint(1, 1);
        const QPoint beside = (QPointF(place.topLeft()) * ratio).toPoint() - QPoint(2, 0);
        EXPECT_EQ(QColor(image.pixel(inside)), QColor(image.pixel(beside))) << label->caption().toStdString();
    }
}

// The top line of each frame's box runs unbroken from its caption to its
// right edge: no control of the design's first row lies over it.
TEST_F(AboutFrames, TheControlsLieInsideTheBox)
{
    begin(at(7, 30, 0));
    frmabout about(runtime);
    about.Show();
    QApplication::processEvents();
    for (const forms::Frame* frame : { &about.Frame1, &about.Frame2 }) {
        const QImage image = frame->widget().grab().toImage();
        const int right
            = image.width() - 1 - static_cast<int>(8 * image.devicePixelRatio()); // off the side lines
        int line = 0;
        while (line < image.height()
            && qGray(image.pixel(right, line)) >= qGray(image.pixel(right, image.height() / 2)))
            ++line;
        ASSERT_LT(line, image.height() / 2) << frame->caption().toStdString();
        const QColor colour = image.pixel(right, line);
        int broken = 0;
        for (int x = image.width() / 2; x <= right; ++x)
            broken += QColor(image.pixel(x, line)) != colour;
        EXPECT_EQ(broken, 0) << frame->caption().toStdString() << ", line at " << line;
    }
}

}
