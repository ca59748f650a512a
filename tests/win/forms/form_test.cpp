/*
 * Puts real Qt windows up and checks a form's geometry in twips and in its own scale, the order of
 * its Load, Activate and Unload events, and how presses and pop-up menus reach it. RecordingForm
 * turns the overridden handlers into lists that are compared afterwards, while CentringForm does
 * its arithmetic inside Load. Frame sizes are read from the platform at run time, and event
 * processing lets the layout settle before sizes and places are read. Blocking calls (ShowModal,
 * MsgBox, PopupMenu) need a zero timer queued beforehand, which then fires inside their event loop
 * and ends them.
 */
#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/menu.h"
#include "forms/screen.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace forms;

// The client size is in twips whatever the scale mode, so a form of this design reports its inner
// width in centimetres as 5085 / 567, about 8.97.
FormDesign clockLike()
{
    FormDesign design;
    design.caption = QStringLiteral("Clock");
    design.clientWidth = 5085;
    design.clientHeight = 5820;
    design.scaleMode = ScaleMode::Centimetres;
    design.autoRedraw = true;
    design.fillStyle = FillStyle::Solid;
    design.fillColor = 0x00C0C000;
    design.borderStyle = BorderStyle::FixedSingle;
    design.maxButton = false;
    return design;
}

// Records its events.
class RecordingForm : public Form {
public:
    RecordingForm(Runtime& runtime, const FormDesign& design = clockLike())
        : Form(runtime, design)
    {
    }

    std::vector<QString> events;
    // The button and the place of each press, in the form's scale units rather than pixels.
    std::vector<std::pair<int, QPointF>> presses;
    // Runs within the Activate handler, after the event is recorded. It lets a test queue work
    // that must happen while ShowModal is still blocking.
    std::function<void()> onActivate;

protected:
    void Form_Load() override { events.push_back(QStringLiteral("Load")); }
    void Form_Activate() override
    {
        events.push_back(QStringLiteral("Activate"));
        if (onActivate)
            onActivate();
    }
    void Form_Unload() override { events.push_back(QStringLiteral("Unload")); }
    void Form_MouseDown(int button, int, float x, float y) override
    {
        presses.push_back({ button, QPointF(x, y) });
    }
};

class FormGeometry : public FormsTest { };

TEST_F(FormGeometry, DesignedInnerAreaInCentimetres)
{
    RecordingForm form(runtime);
    // 5085 x 5820 twips is 339 x 388 pixels.
    EXPECT_FLOAT_EQ(form.scaleWidth(), static_cast<float>(5085 / 567.0));
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
    // Showing must leave the inner area as it was: the frame goes around it and is not taken out
    // of it.
    form.Show();
    EXPECT_FLOAT_EQ(form.scaleWidth(), static_cast<float>(5085 / 567.0));
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
}

// The frame as the platform reports it: outer size less inner size, pixels.
QSize reportedFrame(const Form& form)
{
    // In Qt frameGeometry() counts the window frame and geometry() does not, so the difference
    // covers both sides together: a frame of 2 pixels a side gives 4.
    return form.window().frameGeometry().size() - form.window().geometry().size();
}

TEST_F(FormGeometry, WidthAndHeightAreTheOuterSizeWithTheMenuBar)
{
    RecordingForm form(runtime);
    Menu menu(form, { .caption = QStringLiteral("&Settings") });
    Menu item(menu, { .caption = QStringLiteral("Item") });
    // The hint can be asked before the form is shown, when the bar has not been laid out yet.
    const int bar = form.menuBar().sizeHint().height();
    ASSERT_GT(bar, 0);

    struct Case {
        float width, height;
    };
    // Each size is a multiple of 15 twips, so it is a whole number of pixels (5175 is 345, 6495 is
    // 433) and reads back exactly. The second case changes only the height.
    const Case cases[] = { { 5175, 6495 }, { 5175, 1665 }, { 3480, 3810 } };
    // Hidden, no frame is known yet; shown, the platform's frame is taken off
    // (offscreen reports one of 2 px a side, a window manager its own).
    for (const bool shown : { false, true }) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        if (shown)
            form.Show();
        // Taken once per pass, before any size is set; the loop below then requires that setting a
        // size leaves the frame alone.
        const QSize frame = reportedFrame(form);
        if (!shown) {
            EXPECT_EQ(frame, QSize(0, 0));
        }
        for (const Case c : cases) {
            form.setWidth(c.width);
            form.setHeight(c.height);
            QApplication::processEvents(); // the layout settles
            EXPECT_EQ(reportedFrame(form), frame);
            EXPECT_FLOAT_EQ(form.width(), c.width);
            EXPECT_FLOAT_EQ(form.height(), c.height);
            EXPECT_EQ(form.window().frameGeometry().width(), std::lround(c.width / 15.0));
            EXPECT_EQ(form.window().frameGeometry().height(), std::lround(c.height / 15.0));
            // Hidden, 5175 twips give 5175 / 567, about 9.13 cm. With a frame of 2 pixels a side,
            // 15 * 4 = 60 twips come off and 5115 / 567, about 9.02 cm, remain.
            EXPECT_NEAR(form.scaleWidth(), (c.width - 15.0 * frame.width()) / 567.0, 1e-5);
            // The menu bar counts in the outer height but not in the inner one, so it comes off
            // together with the frame.
            EXPECT_NEAR(form.scaleHeight(), (c.height - 15.0 * (frame.height() + bar)) / 567.0, 1e-5);
            EXPECT_EQ(form.surface().height(), form.window().height() - bar);
            if (shown) { // the layout places the inner area under the bar
                // QRect::bottom() is the last row inside the rectangle, hence the added 1.
                EXPECT_EQ(form.surface().geometry().bottom() + 1, form.window().height());
            }
        }
    }
}

TEST_F(FormGeometry, AnOuterSizeSetBeforeShowingIsKeptWhenTheFrameAppears)
{
    RecordingForm form(runtime);
    Menu menu(form, { .caption = QStringLiteral("&About") });
    const int bar = form.menuBar().sizeHint().height();
    // Both sizes are set before Show, so when the frame appears the inner area has to shrink by
    // it. If the window grew instead, Width and Height would read more than was set.
    form.setWidth(5175);
    form.setHeight(6495);
    form.Show();
    QApplication::processEvents();
    const QSize frame = reportedFrame(form);
    EXPECT_FLOAT_EQ(form.width(), 5175);
    EXPECT_FLOAT_EQ(form.height(), 6495);
    EXPECT_NEAR(form.scaleWidth(), (5175 - 15.0 * frame.width()) / 567.0, 1e-5);
    EXPECT_NEAR(form.scaleHeight(), (6495 - 15.0 * (frame.height() + bar)) / 567.0, 1e-5);
}

TEST_F(FormGeometry, DesignedInnerSizeHoldsUntilASizeIsSet)
{
    RecordingForm form(runtime);
    Menu menu(form, { .caption = QStringLiteral("&About") });
    // Adding a menu does not eat into the designed inner height; the bar comes on top of it.
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
    form.setWidth(5175);
    // Nothing has been shown in this test, so no frame comes off and the whole 5175 twips count as
    // inner width. The height was not set and stays as designed.
    EXPECT_FLOAT_EQ(form.scaleWidth(), static_cast<float>(5175 / 567.0));
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
}

TEST_F(FormGeometry, LeftIsTheOuterPlaceInTwips)
{
    RecordingForm form(runtime);
    // A negative place is kept rather than moved onto the screen: -450 twips is 30 pixels left of
    // its edge, and 2835 is 189 pixels down.
    form.setLeft(-450);
    form.setTop(2835);
    EXPECT_FLOAT_EQ(form.left(), -450);
    EXPECT_FLOAT_EQ(form.top(), 2835);
}

// The design places the inner area, under the menu bar and inside the frame:
// 3360, 1320 twips is 224, 88 pixels. Left and Top are the outer place; setting
// one keeps the other edge where it stands.
TEST_F(FormGeometry, TheDesignedPlaceIsThatOfTheInnerArea)
{
    FormDesign design = clockLike();
    design.clientLeft = 3360;
    design.clientTop = 1320;
    RecordingForm form(runtime, design);
    Menu menu(form, { .caption = QStringLiteral("&Settings") });
    Menu item(menu, { .caption = QStringLiteral("Item") });
    const int bar = form.menuBar().sizeHint().height();
    ASSERT_GT(bar, 0);
    // The surface is the inner area, so its origin in global pixels is what the designed place has
    // to match.
    const auto innerAt = [&] { return form.surface().mapToGlobal(QPoint(0, 0)); };
    // The bar lies above the inner area, so the outer top is higher by its height: a bar of 20
    // pixels would give 1320 - 300 = 1020 twips.
    EXPECT_FLOAT_EQ(form.top(), 1320 - 15 * bar) << "hidden, the frame is not known yet";

    form.Show();
    QApplication::processEvents();
    const QRect outer = form.window().frameGeometry();
    const QRect window = form.window().geometry();
    // Without a frame the inner and outer places would differ by the bar alone, and the checks
    // below would not show that the frame is counted.
    ASSERT_GT(window.top(), outer.top()) << "the platform reports no frame";
    EXPECT_EQ(innerAt(), QPoint(224, 88));
    EXPECT_FLOAT_EQ(form.left(), 15 * outer.left());
    EXPECT_FLOAT_EQ(form.top(), 15 * outer.top());

    form.setLeft(1500);
    QApplication::processEvents();
    // 1500 twips is 100 pixels. Only the left edge moves; the top stays where showing the form put
    // it.
    EXPECT_EQ(form.window().frameGeometry().topLeft(), QPoint(100, outer.top()));
    EXPECT_EQ(innerAt().y(), 88);
    form.setTop(0);
    QApplication::processEvents();
    // The left edge set before has to survive setting the top.
    EXPECT_EQ(form.window().frameGeometry().topLeft(), QPoint(100, 0));
    EXPECT_FLOAT_EQ(form.left(), 1500);
    EXPECT_FLOAT_EQ(form.top(), 0);
}

// Centres itself across the screen in its Load, before it is shown, from the
// Width it reads then; records that Width and what it is set to.
class CentringForm : public RecordingForm {
public:
    // Without an outer width the form keeps its designed size.
    CentringForm(Runtime& runtime, const FormDesign& design, std::optional<float> outerWidth = {})
        : RecordingForm(runtime, design)
        , m_outerWidth(outerWidth)
    {
    }

    float widthAtLoad = 0;
    float scaleWidthAtLoad = 0;

protected:
    void Form_Load() override
    {
        // The width has to be set before it is read, since the place below is worked out from it.
        if (m_outerWidth)
            setWidth(*m_outerWidth);
        widthAtLoad = width();
        scaleWidthAtLoad = scaleWidth();
        // Everything here is in twips. On a screen 800 pixels (12000 twips) wide, a form 4650 wide
        // goes to (12000 - 4650) / 2 = 3675, which is pixel 245.
        setLeft((Screen().width() - width()) / 2);
    }

private:
    std::optional<float> m_outerWidth;
};

// Once a window of the program has been shown, the platform's frame is known
// and a form not shown yet counts it in its Width, so what it works out from
// its Width in Load still holds once it is shown: centred is centred (off by
// half the frame's width if the frame counted as zero). A form without a
// border counts none.
TEST_F(FormGeometry, AFormCentredInItsLoadIsCentredOnceShown)
{
    RecordingForm main(runtime);
    main.Show();
    const QSize frame = reportedFrame(main);
    ASSERT_GT(frame.width(), 0) << "the platform reports no frame";
    const int screen = std::lround(Screen().width() / 15);

    FormDesign about;
    about.clientWidth = 4590;
    about.clientHeight = 4065;
    about.clientLeft = 3495;
    about.clientTop = 2835;
    about.borderStyle = BorderStyle::FixedSingle;
    FormDesign bare = about;
    // Copied from the other design so that the border is the only difference between them.
    bare.borderStyle = BorderStyle::None;
    struct Case {
        const char* name;
        FormDesign design;
        std::optional<float> outerWidth;
        bool modal;
    };
    const Case cases[] = {
        { "designed size", about, {}, false },
        { "designed size, modal", about, {}, true },
        { "outer size set in Load", about, 5175, false },
        { "no border", bare, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the frame adds to the width, both sides together, in pixels.
        const int margin = c.design.borderStyle == BorderStyle::None ? 0 : frame.width();
        CentringForm form(runtime, c.design, c.outerWidth);
        // Runs while the form is on screen. It ends by unloading the form, which is also what lets
        // ShowModal return in the modal case.
        const auto check = [&] {
            const QRect outer = form.window().frameGeometry();
            EXPECT_EQ(reportedFrame(form).width(), margin);
            EXPECT_FLOAT_EQ(form.width(), form.widthAtLoad);
            EXPECT_FLOAT_EQ(form.scaleWidth(), form.scaleWidthAtLoad);
            // QRect::right() is the last column inside, so the space on the right is screen - 1 -
            // right. An outer width of 310 on 800 spans 245 to 554 and leaves 245 on either side.
            // One pixel of slack covers an odd remainder.
            EXPECT_LE(std::abs(outer.left() - (screen - 1 - outer.right())), 1)
                << "outer " << outer.left() << ".." << outer.right() << " on a screen " << screen << " wide";
            form.Unload();
        };
        if (c.modal) {
            // Queued first, because ShowModal does not return until the check has unloaded the
            // form.
            QTimer::singleShot(0, check);
            form.ShowModal();
        } else {
            form.Show();
            QApplication::processEvents();
            check();
        }
        // An outer width of 5175 set in Load loses the frame: with 4 pixels, 5115 is left inside.
        // A designed inner width of 4590 gains it instead and reads 4650 outside. These designs
        // leave the scale mode at its default, and their scale width is compared in twips.
        const float inner = c.outerWidth ? *c.outerWidth - 15 * margin : 4590;
        EXPECT_FLOAT_EQ(form.widthAtLoad, c.outerWidth.value_or(inner + 15 * margin));
        EXPECT_NEAR(form.scaleWidthAtLoad, inner, 1e-3);
    }
}

class FormActivate : public FormsTest { };

TEST_F(FormActivate, LoadOnceThenActivateOnFirstShowOnly)
{
    RecordingForm form(runtime);
    form.Show();
    // Neither a second Show of a visible form nor activating its window may add an event.
    form.Show();
    form.window().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(form.events, (std::vector<QString> { QStringLiteral("Load"), QStringLiteral("Activate") }));
}

TEST_F(FormActivate, AgainWhenAModalFormOfTheProgramUnloads)
{
    RecordingForm main(runtime);
    main.Show();
    RecordingForm about(runtime, FormDesign {});
    std::vector<QString> seenInsideModal;
    about.onActivate = [&] {
        // The modal form is the active one; its Bye button would unload it.
        QTimer::singleShot(0, [&] {
            // Copied while the modal form is still up, to show that the main form's second
            // Activate comes only after that form has gone.
            seenInsideModal = main.events;
            about.Unload();
        });
    };
    // Blocks until the queued call unloads the form, so the lists below are complete when they are
    // read.
    about.ShowModal();
    EXPECT_EQ(seenInsideModal, (std::vector<QString> { QStringLiteral("Load"), QStringLiteral("Activate") }));
    EXPECT_EQ(about.events,
        (std::vector<QString> {
            QStringLiteral("Load"), QStringLiteral("Activate"), QStringLiteral("Unload") }));
    EXPECT_EQ(main.events,
        (std::vector<QString> {
            QStringLiteral("Load"), QStringLiteral("Activate"), QStringLiteral("Activate") }));
    EXPECT_EQ(runtime.activeForm(), &main);
    EXPECT_FALSE(about.window().isVisible());

    // Loaded afresh the next time.
    about.onActivate = [&] { QTimer::singleShot(0, [&] { about.window().close(); }); };
    // This time the window is closed rather than Unload called. That still has to end ShowModal,
    // and the form goes through three more events, beginning with a new Load, while the main form
    // gets one more Activate.
    about.ShowModal();
    EXPECT_EQ(about.events.size(), 6u);
    EXPECT_EQ(about.events[3], QStringLiteral("Load"));
    EXPECT_EQ(main.events.size(), 4u);
}

TEST_F(FormActivate, NotAfterAMessageBoxNorOnWindowActivation)
{
    runtime.setMsgBoxHook({}); // the real box, closed by a timer
    RecordingForm main(runtime);
    main.Show();
    // Fires inside the message box's own event loop; without it MsgBox would wait for a user.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    // The activation has gone to another window and now comes back, which must not count as an
    // Activate of the form.
    main.window().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(main.events, (std::vector<QString> { QStringLiteral("Load"), QStringLiteral("Activate") }));
}

class FormMouse : public FormsTest { };

TEST_F(FormMouse, PressesOnTheFormComeInItsScaleAndNotFromControls)
{
    RecordingForm form(runtime);
    // The label covers about the first 38 pixels each way and the frame runs from about 76 to 151
    // across. The presses at (189, 76) and (10, 300) therefore fall on the bare form.
    Label label(form, { .caption = QStringLiteral("12"), .place = { 0, 0, 567, 567 } });
    Frame frame(form, { .caption = QStringLiteral("Settings"), .place = { 1134, 0, 1134, 1134 } });
    form.Show();
    QWidget& surface = form.surface();

    QTest::mouseClick(&surface, Qt::RightButton, {}, QPoint(189, 76)); // 5 cm, 2 cm
    QTest::mouseClick(&surface, Qt::LeftButton, {}, QPoint(10, 300));
    QTest::mouseClick(&surface, Qt::MiddleButton, {}, QPoint(10, 300));
    // This press goes to the surface itself at a point within the label, so the form has to tell
    // the label's area from its own.
    QTest::mouseClick(&form.surface(), Qt::RightButton, {}, label.pixelRect().topLeft() + QPoint(5, 5));
    // The frame has its own widget. Qt hands a mouse event that a widget ignores on to its parent,
    // and such a press must not be reported as one on the form.
    QTest::mouseClick(&frame.widget(), Qt::RightButton, {}, QPoint(20, 20));

    ASSERT_EQ(form.presses.size(), 3u);
    EXPECT_EQ(form.presses[0].first, RightButton);
    EXPECT_NEAR(form.presses[0].second.x(), 5.0, 1e-5);
    // A centimetre is 567 / 15 = 37.8 pixels.
    EXPECT_NEAR(form.presses[0].second.y(), 76 / 37.8, 1e-5);
    EXPECT_EQ(form.presses[1].first, LeftButton);
    EXPECT_EQ(form.presses[2].first, MiddleButton);
}

TEST_F(FormMouse, PopupMenuShowsTheMenusItems)
{
    RecordingForm form(runtime);
    Menu settings(form, { .caption = QStringLiteral("&Settings") });
    Menu alarm(settings, { .caption = QStringLiteral("&Alarm") });
    Menu about(form, { .caption = QStringLiteral("&About") });
    form.Show();
    std::vector<QMenu*> shown;
    // The hook takes the place of showing the menu, so PopupMenu returns at once and no timer is
    // needed.
    runtime.setPopupHook([&](QMenu& menu, QPoint) { shown.push_back(&menu); });
    form.PopupMenu(settings);
    form.PopupMenu(about); // no items: nothing to show
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], settings.items());
}

TEST_F(FormMouse, DefaultPopupRunsTheMenuUntilItCloses)
{
    RecordingForm form(runtime);
    Menu settings(form, { .caption = QStringLiteral("&Settings") });
    Menu alarm(settings, { .caption = QStringLiteral("&Alarm") });
    int clicks = 0;
    alarm.onClick = [&] { ++clicks; };
    form.Show();
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(popup, settings.items());
        // Triggering an action from code runs its handler but does not close the menu, so the
        // close below is what lets PopupMenu return.
        popup->actions().front()->trigger();
        popup->close();
    });
    form.PopupMenu(settings);
    EXPECT_EQ(clicks, 1);
}

}
