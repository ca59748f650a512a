#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/menu.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

using namespace forms;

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
    std::vector<std::pair<int, QPointF>> presses;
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
    void Form_MouseDown(int button, int, float x, float y) override { presses.push_back({button, QPointF(x, y)}); }
};

class FormGeometry : public FormsTest {};

TEST_F(FormGeometry, DesignedInnerAreaInCentimetres)
{
    RecordingForm form(runtime);
    // 5085 x 5820 twips is 339 x 388 pixels.
    EXPECT_FLOAT_EQ(form.scaleWidth(), static_cast<float>(5085 / 567.0));
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
    form.Show();
    EXPECT_FLOAT_EQ(form.scaleWidth(), static_cast<float>(5085 / 567.0));
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
}

// The frame as the platform reports it: outer size less inner size, pixels.
QSize reportedFrame(const Form& form)
{
    return form.window().frameGeometry().size() - form.window().geometry().size();
}

TEST_F(FormGeometry, WidthAndHeightAreTheOuterSizeWithTheMenuBar)
{
    RecordingForm form(runtime);
    Menu menu(form, {.caption = QStringLiteral("&Settings")});
    Menu item(menu, {.caption = QStringLiteral("Item")});
    const int bar = form.menuBar().sizeHint().height();
    ASSERT_GT(bar, 0);

    struct Case {
        float width, height;
    };
    const Case cases[] = {{5175, 6495}, {5175, 1665}, {3480, 3810}};
    // Hidden, no frame is known yet; shown, the platform's frame is taken off
    // (offscreen reports one of 2 px a side, a window manager its own).
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        if (shown)
            form.Show();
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
            EXPECT_NEAR(form.scaleWidth(), (c.width - 15.0 * frame.width()) / 567.0, 1e-5);
            EXPECT_NEAR(form.scaleHeight(), (c.height - 15.0 * (frame.height() + bar)) / 567.0, 1e-5);
            EXPECT_EQ(form.surface().height(), form.window().height() - bar);
            if (shown) { // the layout places the inner area under the bar
                EXPECT_EQ(form.surface().geometry().bottom() + 1, form.window().height());
            }
        }
    }
}

TEST_F(FormGeometry, AnOuterSizeSetBeforeShowingIsKeptWhenTheFrameAppears)
{
    RecordingForm form(runtime);
    Menu menu(form, {.caption = QStringLiteral("&About")});
    const int bar = form.menuBar().sizeHint().height();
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
    Menu menu(form, {.caption = QStringLiteral("&About")});
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
    form.setWidth(5175);
    EXPECT_FLOAT_EQ(form.scaleWidth(), static_cast<float>(5175 / 567.0));
    EXPECT_FLOAT_EQ(form.scaleHeight(), static_cast<float>(5820 / 567.0));
}

TEST_F(FormGeometry, LeftIsTheOuterPlaceInTwips)
{
    RecordingForm form(runtime);
    form.setLeft(-450);
    form.setTop(2835);
    EXPECT_FLOAT_EQ(form.left(), -450);
    EXPECT_FLOAT_EQ(form.top(), 2835);
}

class FormActivate : public FormsTest {};

TEST_F(FormActivate, LoadOnceThenActivateOnFirstShowOnly)
{
    RecordingForm form(runtime);
    form.Show();
    form.Show();
    form.window().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(form.events, (std::vector<QString>{QStringLiteral("Load"), QStringLiteral("Activate")}));
}

TEST_F(FormActivate, AgainWhenAModalFormOfTheProgramUnloads)
{
    RecordingForm main(runtime);
    main.Show();
    RecordingForm about(runtime, FormDesign{});
    std::vector<QString> seenInsideModal;
    about.onActivate = [&] {
        // The modal form is the active one; its Bye button would unload it.
        QTimer::singleShot(0, [&] {
            seenInsideModal = main.events;
            about.Unload();
        });
    };
    about.ShowModal();
    EXPECT_EQ(seenInsideModal, (std::vector<QString>{QStringLiteral("Load"), QStringLiteral("Activate")}));
    EXPECT_EQ(about.events, (std::vector<QString>{QStringLiteral("Load"), QStringLiteral("Activate"), QStringLiteral("Unload")}));
    EXPECT_EQ(main.events,
              (std::vector<QString>{QStringLiteral("Load"), QStringLiteral("Activate"), QStringLiteral("Activate")}));
    EXPECT_EQ(runtime.activeForm(), &main);
    EXPECT_FALSE(about.window().isVisible());

    // Loaded afresh the next time.
    about.onActivate = [&] { QTimer::singleShot(0, [&] { about.window().close(); }); };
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
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    main.window().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(main.events, (std::vector<QString>{QStringLiteral("Load"), QStringLiteral("Activate")}));
}

class FormMouse : public FormsTest {};

TEST_F(FormMouse, PressesOnTheFormComeInItsScaleAndNotFromControls)
{
    RecordingForm form(runtime);
    Label label(form, {.caption = QStringLiteral("12"), .place = {0, 0, 567, 567}});
    Frame frame(form, {.caption = QStringLiteral("Settings"), .place = {1134, 0, 1134, 1134}});
    form.Show();
    QWidget& surface = form.surface();

    QTest::mouseClick(&surface, Qt::RightButton, {}, QPoint(189, 76)); // 5 cm, 2 cm
    QTest::mouseClick(&surface, Qt::LeftButton, {}, QPoint(10, 300));
    QTest::mouseClick(&surface, Qt::MiddleButton, {}, QPoint(10, 300));
    QTest::mouseClick(&label.widget(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(&frame.widget(), Qt::RightButton, {}, QPoint(20, 20));

    ASSERT_EQ(form.presses.size(), 3u);
    EXPECT_EQ(form.presses[0].first, RightButton);
    EXPECT_NEAR(form.presses[0].second.x(), 5.0, 1e-5);
    EXPECT_NEAR(form.presses[0].second.y(), 76 / 37.8, 1e-5);
    EXPECT_EQ(form.presses[1].first, LeftButton);
    EXPECT_EQ(form.presses[2].first, MiddleButton);
}

TEST_F(FormMouse, PopupMenuShowsTheMenusItems)
{
    RecordingForm form(runtime);
    Menu settings(form, {.caption = QStringLiteral("&Settings")});
    Menu alarm(settings, {.caption = QStringLiteral("&Alarm")});
    Menu about(form, {.caption = QStringLiteral("&About")});
    form.Show();
    std::vector<QMenu*> shown;
    runtime.setPopupHook([&](QMenu& menu, QPoint) { shown.push_back(&menu); });
    form.PopupMenu(settings);
    form.PopupMenu(about); // no items: nothing to show
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], settings.items());
}

TEST_F(FormMouse, DefaultPopupRunsTheMenuUntilItCloses)
{
    RecordingForm form(runtime);
    Menu settings(form, {.caption = QStringLiteral("&Settings")});
    Menu alarm(settings, {.caption = QStringLiteral("&Alarm")});
    int clicks = 0;
    alarm.onClick = [&] { ++clicks; };
    form.Show();
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(popup, settings.items());
        popup->actions().front()->trigger();
        popup->close();
    });
    form.PopupMenu(settings);
    EXPECT_EQ(clicks, 1);
}

}
