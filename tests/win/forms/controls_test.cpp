/*
 * Drives the form controls as a user and as a program would, and checks what they report, what
 * they raise and, where looks matter, the pixels they draw. The tests build their controls on one
 * panel measured in centimetres, mostly hang counting or recording handlers on them, then show the
 * panel and send real mouse and key events. Controls are often set before the window or their
 * frame is shown, because settings made that early must survive into the widgets. Sizes in the
 * designs are twips: 15 to a pixel and 567 to a centimetre.
 */
#include "forms_fixture.h"

#include "forms/commandbutton.h"
#include "forms/controlarray.h"
#include "forms/font.h"
#include "forms/form.h"
#include "forms/frame.h"
#include "forms/label.h"
#include "forms/optionbutton.h"
#include "forms/shape.h"
#include "forms/textbox.h"
#include "forms/updown.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using namespace forms;

class Panel : public Form {
public:
    explicit Panel(Runtime& runtime)
        : Form(runtime, design())
    {
    }

    // Static because the constructor calls it to feed the base class, before any Panel exists. The
    // client size stays in twips although the scale is centimetres: 5085 by 5820 twips is 339 by
    // 388 pixels.
    static FormDesign design()
    {
        FormDesign d;
        d.clientWidth = 5085;
        d.clientHeight = 5820;
        d.scaleMode = ScaleMode::Centimetres;
        d.borderStyle = BorderStyle::FixedSingle;
        return d;
    }
};

class Controls : public FormsTest {
protected:
    // Waits until the window is active, not merely visible: Qt reports hasFocus() only for a
    // widget in the active window, so the focus checks would fail without the wait. Handlers that
    // are to see the first focus must be attached before this call.
    void show()
    {
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.window()));
    }

    // Built on the fixture's runtime, which as a base class member exists first. The controls are
    // locals of the test bodies, so they are gone before the form they stand on.
    Panel form { runtime };
};

// --- UpDown ---

struct StepCase {
    int min, max, value;
    enum { Up, Down, SetValue, SetMin, SetMax } action;
    // Read by the three setters; the Up and Down rows carry a 0 that nothing reads.
    int argument;
    int expected;
    int notifications;
};

class UpDownSteps : public Controls, public testing::WithParamInterface<StepCase> { };

TEST_P(UpDownSteps, StaysInRangeAndNotifiesOnlyRealChanges)
{
    const StepCase& c = GetParam();
    UpDown updown(form, { .min = c.min, .max = c.max, .value = c.value });
    int notified = 0;
    std::vector<int> seen;
    // Attached after construction, so putting the initial value in place is not counted. The
    // handler reads value() during the call, which shows whether the change is made before it is
    // announced.
    updown.onChange = [&] {
        ++notified;
        seen.push_back(updown.value());
    };
    switch (c.action) {
    case StepCase::Up:
        updown.stepUp();
        break;
    case StepCase::Down:
        updown.stepDown();
        break;
    case StepCase::SetValue:
        updown.setValue(c.argument);
        break;
    case StepCase::SetMin:
        updown.setMin(c.argument);
        break;
    case StepCase::SetMax:
        updown.setMax(c.argument);
        break;
    }
    EXPECT_EQ(updown.value(), c.expected);
    EXPECT_EQ(notified, c.notifications);
    if (notified) {
        EXPECT_EQ(seen.back(), c.expected); // the new value is in place when notified
    }
}

// A row gives min, max, starting value, action, argument, expected value and expected
// notifications. In { 0, 59, 45, SetMax, 12, 12, 1 } the top drops from 59 to 12 below the value
// 45, so the value is pulled to 12 with one notification. In { 0, 59, 5, SetMin, 1, 5, 0 } the
// value 5 still fits the new range, so it stays and nothing is raised.
INSTANTIATE_TEST_SUITE_P(Cases, UpDownSteps,
    testing::Values(StepCase { 0, 59, 30, StepCase::Up, 0, 31, 1 },
        StepCase { 0, 59, 30, StepCase::Down, 0, 29, 1 },
        StepCase { 0, 59, 59, StepCase::Up, 0, 59, 0 }, // no wrap at the top
        StepCase { 0, 59, 0, StepCase::Down, 0, 0, 0 }, // nor at the bottom
        StepCase { 1, 2, 2, StepCase::Up, 0, 2, 0 }, StepCase { 0, 59, 30, StepCase::SetValue, 45, 45, 1 },
        StepCase { 0, 59, 30, StepCase::SetValue, 30, 30, 0 }, // same value: silent
        StepCase { 0, 59, 30, StepCase::SetValue, 99, 59, 1 }, // clamped
        StepCase { 0, 59, 30, StepCase::SetValue, -5, 0, 1 },
        StepCase { 0, 59, 45, StepCase::SetMax, 12, 12, 1 }, // the hour after the minute
        StepCase { 0, 59, 45, StepCase::SetMin, 50, 50, 1 }, StepCase { 0, 59, 5, StepCase::SetMin, 1, 5, 0 },
        StepCase { 10, 0, 5, StepCase::Up, 0, 4, 1 })); // reversed range: up goes toward Max

TEST_F(Controls, UpDownArrowsStepAndTakeTheFocus)
{
    UpDown updown(form,
        { .place = { 2520, 675, 195, 285 },
            .min = 0,
            .max = 59,
            .value = 58,
            .toolTipText = QStringLiteral("Click on a number and click here to change value") });
    show();
    const auto arrows = updown.widget().findChildren<QToolButton*>();
    // An assertion, since the indexes below need both buttons. They also rest on the order in
    // which the buttons were made: the first steps up, the second down.
    ASSERT_EQ(arrows.size(), 2);
    QTest::mouseClick(arrows[0], Qt::LeftButton);
    // The first click goes from 58 to 59 and this one is stopped at the top. No surplus is
    // remembered, so a single click down then gives 58.
    QTest::mouseClick(arrows[0], Qt::LeftButton);
    EXPECT_EQ(updown.value(), 59);
    QTest::mouseClick(arrows[1], Qt::LeftButton);
    EXPECT_EQ(updown.value(), 58);
    EXPECT_TRUE(updown.widget().hasFocus());
    EXPECT_EQ(updown.toolTipText(), QStringLiteral("Click on a number and click here to change value"));
}

// --- TextBox ---

TEST_F(Controls, LockedTextBoxTakesTheFocusButNoTyping)
{
    TextBox box(form,
        { .text = QStringLiteral("12"),
            .border = false,
            .alignment = Alignment::Center,
            .maxLength = 2,
            .locked = true });
    int gotFocus = 0;
    box.onGotFocus = [&] { ++gotFocus; };
    show();
    QTest::mouseClick(&box.widget(), Qt::LeftButton);
    // Showing the window and clicking the box must add up to one visit, whichever of the two
    // brought the focus.
    EXPECT_EQ(gotFocus, 1);
    EXPECT_TRUE(box.widget().hasFocus());
    QTest::keyClicks(&box.widget(), QStringLiteral("34"));
    EXPECT_EQ(box.text(), QStringLiteral("12"));
    EXPECT_FALSE(static_cast<QLineEdit&>(box.widget()).hasFrame());
    EXPECT_EQ(box.alignment(), Alignment::Center);
}

// Qt draws no caret in a read-only line edit; a locked box draws its own, so a
// selected field shows as selected. It looks as an unlocked box's caret, goes
// with the focus, and stays when the program rewrites the focused field.
TEST_F(Controls, AFocusedLockedBoxShowsItsCaretAsAnUnlockedOneDoes)
{
    struct Case {
        const char* name;
        TextBoxDesign design;
        int keyRights; // caret moves after the focus came
    };
    const TextBoxDesign field { .text = QStringLiteral("12"),
        .place = { 1245, 720, 195, 195 },
        .border = false,
        .alignment = Alignment::Center,
        .maxLength = 2 };
    const TextBoxDesign longer { .text = QStringLiteral("1234"), .place = { 600, 1400, 1335, 285 } };
    const Case cases[] = {
        { "a field of the panel", field, 0 },
        { "a bordered box, caret inside its text", longer, 2 },
    };
    // Boxes come in pairs: for case i the open box is at 2 * i and its locked twin at 2 * i + 1.
    // The loop below depends on this order.
    std::vector<std::unique_ptr<TextBox>> boxes;
    for (const Case& c : cases) {
        TextBoxDesign open = c.design;
        TextBoxDesign locked = c.design;
        locked.locked = true;
        // The twin stands 2000 twips lower, so that the two do not cover each other.
        locked.place.top += 2000;
        boxes.push_back(std::make_unique<TextBox>(form, open));
        boxes.push_back(std::make_unique<TextBox>(form, locked));
    }
    TextBox elsewhere(form, { .place = { 600, 4800, 600, 285 } });
    show();
    const auto looks = [](TextBox& box) { return box.widget().grab().toImage(); };
    const auto select = [](TextBox& box, int rights) {
        box.setFocus();
        for (int i = 0; i < rights; ++i)
            QTest::keyClick(&box.widget(), Qt::Key_Right);
    };

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        TextBox& open = *boxes[2 * i];
        TextBox& locked = *boxes[2 * i + 1];
        // Another box must hold the focus first, so that the idle picture has no caret in it and
        // can serve again when the focus leaves.
        elsewhere.setFocus();
        const QImage idle = looks(locked);
        select(open, c.keyRights);
        // Taken before the locked box is selected, because that moves the focus away and the open
        // box's caret goes with it.
        const QImage openSelected = looks(open);
        select(locked, c.keyRights);
        const QImage selected = looks(locked);
        EXPECT_NE(selected, idle) << "the focused locked box shows nothing";
        EXPECT_EQ(selected, openSelected);
        elsewhere.setFocus();
        EXPECT_EQ(looks(locked), idle) << "the caret stayed when the focus left";

        // Written while focused (an up-down step), the field keeps its caret.
        for (TextBox* box : { &open, &locked }) {
            box->setFocus();
            box->setText(QStringLiteral("13"));
        }
        // The loop above ended on the locked box, so its picture can be taken at once. The open
        // box has lost the focus by then and must get it back before it is compared.
        const QImage lockedStepped = looks(locked);
        open.setFocus();
        EXPECT_EQ(lockedStepped, looks(open));
    }
}

TEST_F(Controls, TextWrittenToAHiddenBoxReadsBackAndShowsWhenTheBoxIsShown)
{
    Frame frame(
        form, { .caption = QStringLiteral("Settings"), .place = { 0, 0, 3375, 3135 }, .visible = false });
    TextBox box(frame, { .text = QStringLiteral("12"), .place = { 120, 240, 600, 285 } });
    std::vector<QString> changes;
    // Stores what text() gives inside the handler, so the list also shows that the new text can be
    // read when Change is raised.
    box.onChange = [&] { changes.push_back(box.text()); };
    show();
    box.setText(QStringLiteral("07"));
    // A repeat of the same text raises no Change: three writes leave two entries, 07 and 08.
    box.setText(QStringLiteral("07"));
    box.setText(QStringLiteral("08"));
    EXPECT_EQ(box.text(), QStringLiteral("08"));
    EXPECT_EQ(changes, (std::vector<QString> { QStringLiteral("07"), QStringLiteral("08") }));
    frame.setVisible(true);
    // Reads the line edit itself, since box.text() could give the right answer without the text
    // having reached the widget.
    auto& line = static_cast<QLineEdit&>(box.widget());
    EXPECT_EQ(line.text(), QStringLiteral("08"));
    EXPECT_EQ(line.cursorPosition(), 0);
    EXPECT_EQ(changes.size(), 2u) << "showing the box raised Change again";
    // Shown, a rewrite of the same text clears a selection as a new text would.
    line.selectAll();
    box.setText(QStringLiteral("08"));
    EXPECT_FALSE(line.hasSelectedText());
    box.setText(QStringLiteral("09"));
    EXPECT_EQ(line.text(), QStringLiteral("09"));
    // The third entry is 09. Writing 08 over 08 cleared the selection but raised no Change.
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(Controls, MaxLengthLimitsTypingNotTheProgram)
{
    TextBox box(form, { .maxLength = 2 });
    show();
    box.setFocus();
    QTest::keyClicks(&box.widget(), QStringLiteral("1234"));
    EXPECT_EQ(box.text(), QStringLiteral("12"));
    // Six characters against a limit of two. QLineEdit applies its maximum length to setText() as
    // well, so the limit cannot simply be left to the line edit at all times.
    box.setText(QStringLiteral("nachm."));
    EXPECT_EQ(box.text(), QStringLiteral("nachm."));
}

TEST_F(Controls, GotFocusOnClickAndTabButNotWhenTheWindowComesBack)
{
    TextBox first(form, { .text = QStringLiteral("1") });
    TextBox second(form, { .text = QStringLiteral("2") });
    form.setTabOrder({ &first, &second });
    std::vector<QString> visits;
    first.onGotFocus = [&] { visits.push_back(QStringLiteral("first")); };
    second.onGotFocus = [&] { visits.push_back(QStringLiteral("second")); };
    show();
    // Shown, the window gives its first field the focus: a visit. Clicking
    // the field that has the focus is none.
    EXPECT_EQ(visits, std::vector<QString> { QStringLiteral("first") });
    // This click adds no visit because the first box already has the focus. The Tab after it moves
    // on to the second box and makes the second entry.
    QTest::mouseClick(&first.widget(), Qt::LeftButton);
    QTest::keyClick(&first.widget(), Qt::Key_Tab);
    EXPECT_TRUE(second.widget().hasFocus());

    // Another window takes the activation and gives it back.
    QWidget other;
    other.show();
    other.activateWindow();
    // Lets the change of activation reach the widgets before the next step. Without it the window
    // might not have lost the focus at all, and its return would prove nothing.
    QApplication::processEvents();
    form.window().activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(visits, (std::vector<QString> { QStringLiteral("first"), QStringLiteral("second") }));

    // A modal form of the program comes and goes; so does a message box.
    Panel about(runtime);
    CommandButton bye(about, { .caption = QStringLiteral("Bye") });
    // Queued before ShowModal(), which returns only when the form is gone: the timer fires in the
    // modal event loop and unloads the form from there. Queued after the call, it would never be
    // reached.
    QTimer::singleShot(0, [&] { about.Unload(); });
    about.ShowModal();
    QApplication::processEvents();
    EXPECT_TRUE(form.window().isActiveWindow());
    // With the hook emptied, MsgBox() brings up a real box. It blocks as the modal form did, so
    // the timer that closes it also has to be queued first.
    runtime.setMsgBoxHook({});
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
    QApplication::processEvents();
    EXPECT_TRUE(form.window().isActiveWindow());
    // The focus is back on the second box, yet the list below still has two entries: regaining the
    // focus along with the window is not a visit.
    EXPECT_TRUE(second.widget().hasFocus());
    EXPECT_EQ(visits, (std::vector<QString> { QStringLiteral("first"), QStringLiteral("second") }));

    // Back by a click: a visit again.
    QTest::mouseClick(&first.widget(), Qt::LeftButton);
    EXPECT_EQ(visits.back(), QStringLiteral("first"));
}

TEST_F(Controls, TabOrderIsTheGivenOneNotTheCreationOrder)
{
    CommandButton ok(form, { .caption = QStringLiteral("OK") });
    CommandButton cancel(form, { .caption = QStringLiteral("Cancel") });
    CommandButton apply(form, { .caption = QStringLiteral("Apply") });
    form.setTabOrder({ &cancel, &apply, &ok });
    show();
    cancel.setFocus();
    // The key goes to whichever widget has the focus at that moment, so each Tab starts from where
    // the last one ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(apply.widget().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(ok.widget().hasFocus());
}

// --- OptionButton, CommandButton, Frame ---

TEST_F(Controls, OptionButtonsOfAContainerFormOneGroup)
{
    Frame frame(form, { .caption = QStringLiteral("Settings"), .place = { 0, 0, 3375, 3135 } });
    OptionButton on(frame, { .caption = QStringLiteral("Alaram On"), .place = { 600, 2040, 1095, 255 } });
    OptionButton off(frame,
        { .caption = QStringLiteral("Alaram Off"), .place = { 1800, 2040, 1095, 255 }, .value = true });
    OptionButton elsewhere(
        form, { .caption = QStringLiteral("other"), .place = { 0, 3500, 1095, 255 }, .value = true });
    int chosen = 0;
    on.onClick = [&] { ++chosen; };
    show();

    on.setValue(true);
    EXPECT_TRUE(on.value());
    EXPECT_FALSE(off.value());
    EXPECT_TRUE(elsewhere.value()); // another container, another group
    QTest::mouseClick(&off.widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(on.value());
    EXPECT_TRUE(off.value());
    // Clearing the chosen button leaves the group with no choice. Qt's exclusive buttons refuse
    // this for the one that is checked, so the control has to allow it itself.
    off.setValue(false);
    EXPECT_FALSE(off.value());
    EXPECT_FALSE(on.value());
    // The one call comes from on.setValue(true): choosing a button from the program raises Click
    // too, while losing the choice to another button does not.
    EXPECT_EQ(chosen, 1);
}

// A hidden frame's input controls have no widgets until it shows: what the
// program sets meanwhile is kept and shown, tab order and group included.
TEST_F(Controls, AHiddenFramesControlsGetTheirWidgetsWithWhatWasSetWhenItFirstShows)
{
    Frame frame(
        form, { .caption = QStringLiteral("Settings"), .place = { 0, 0, 3375, 3135 }, .visible = false });
    TextBox box(frame, { .text = QStringLiteral("12"), .place = { 120, 240, 600, 285 }, .maxLength = 2 });
    OptionButton on(frame, { .caption = QStringLiteral("Alaram On"), .place = { 600, 2040, 1095, 255 } });
    OptionButton off(frame,
        { .caption = QStringLiteral("Alaram Off"), .place = { 1800, 2040, 1095, 255 }, .value = true });
    CommandButton ok(frame, { .caption = QStringLiteral("OK"), .place = { 360, 2520, 855, 375 } });
    CommandButton apply(frame, { .caption = QStringLiteral("Apply"), .place = { 2280, 2520, 855, 375 } });
    UpDown updown(
        frame, { .place = { 2520, 675, 195, 285 }, .accessibleName = QStringLiteral("Time field") });
    form.setTabOrder({ &ok, &updown, &on, &box });
    int chosen = 0;
    on.onClick = [&] { ++chosen; };
    // Measured while the box has no widget and compared again once it has one, so that code which
    // lays out text by this width gets the same number before and after.
    const float width = box.textWidth(QStringLiteral("nachm."));

    box.setText(QStringLiteral("07"));
    box.setLocked(true);
    box.setAlignment(Alignment::Right);
    box.setToolTipText(QStringLiteral("the hour"));
    // Moves the choice from off, which was designed as chosen, to on. The group must therefore
    // work before any of its buttons has a widget.
    on.setValue(true);
    ok.setCaption(QStringLiteral("Done"));
    apply.setEnabled(false);
    updown.setVisible(false);
    show();
    // Still unbuilt after all the calls above and after the window was shown: neither the setters
    // nor textWidth() made a widget, and showing the form does not build what stands in a hidden
    // frame.
    for (const Control* control : std::initializer_list<const Control*> { &box, &on, &off, &ok, &updown })
        EXPECT_FALSE(control->built());
    EXPECT_EQ(box.text(), QStringLiteral("07"));
    EXPECT_TRUE(on.value());
    EXPECT_FALSE(off.value());
    EXPECT_EQ(chosen, 1);

    frame.setVisible(true);
    for (const Control* control : std::initializer_list<const Control*> { &box, &on, &off, &ok, &updown })
        EXPECT_TRUE(control->built());
    const auto& line = static_cast<QLineEdit&>(box.widget());
    EXPECT_EQ(line.text(), QStringLiteral("07"));
    EXPECT_TRUE(line.isReadOnly());
    EXPECT_EQ(line.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(line.toolTip(), QStringLiteral("the hour"));
    // The design's 120, 240, 600 and 285 twips, each divided by 15.
    EXPECT_EQ(line.geometry(), QRect(8, 16, 40, 19));
    EXPECT_EQ(box.textWidth(QStringLiteral("nachm.")), width);
    EXPECT_TRUE(on.value());
    EXPECT_FALSE(off.value());
    EXPECT_EQ(chosen, 1) << "making the widget chose it again";
    EXPECT_EQ(ok.caption(), QStringLiteral("Done"));
    EXPECT_EQ(static_cast<QPushButton&>(ok.widget()).text(), QStringLiteral("Done"));
    EXPECT_FALSE(apply.widget().isEnabled());
    // Hidden by its own setting before it had a widget; showing the frame must not bring it into
    // sight.
    EXPECT_FALSE(updown.widget().isVisible());
    EXPECT_EQ(updown.widget().accessibleName(), QStringLiteral("Time field"));
    // Tab goes the given way (past the hidden up-down), not the making's.
    ok.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(on.widget().hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(box.widget().hasFocus());

    // The group holds as the widgets hold it now; what was typed is limited.
    QTest::mouseClick(&off.widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(on.value());
    box.setLocked(false);
    // Emptied because 07 already fills the two places, so typing into it could not show where the
    // limit lies. The box also had to be unlocked, or it would take no keys.
    box.setText({});
    box.setFocus();
    QTest::keyClicks(&box.widget(), QStringLiteral("1234"));
    EXPECT_EQ(box.text(), QStringLiteral("12"));
}

TEST_F(Controls, CommandButtonClicksOnlyWhenEnabled)
{
    CommandButton apply(form, { .caption = QStringLiteral("Apply"), .place = { 2280, 2520, 855, 375 } });
    int clicks = 0;
    apply.onClick = [&] { ++clicks; };
    show();
    QTest::mouseClick(&apply.widget(), Qt::LeftButton);
    apply.setEnabled(false);
    QTest::mouseClick(&apply.widget(), Qt::LeftButton);
    // click() heeds the disabled state just as the mouse does. Of the three attempts only the
    // first, made while the button was enabled, counts.
    apply.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(apply.enabled());
}

// A focused button is pressed from the keyboard as on a desktop: Space,
// Return and the keypad's Enter each click it once; held keys repeat nothing,
// other keys and a disabled button click nothing.
TEST_F(Controls, KeysOnAFocusedCommandButton)
{
    Frame frame(form, { .caption = QStringLiteral("Settings"), .place = { 0, 0, 3375, 3135 } });
    CommandButton ok(frame, { .caption = QStringLiteral("OK"), .place = { 120, 2520, 855, 375 } });
    int clicks = 0;
    ok.onClick = [&] { ++clicks; };
    show();
    ok.setFocus();
    ASSERT_TRUE(ok.widget().hasFocus());

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    };
    // Enter on the keypad arrives with KeypadModifier set, so the button cannot simply demand that
    // there be no modifiers. It has to let that one pass and still refuse Return with Control or
    // Alt.
    const Case cases[] = {
        { Qt::Key_Return, Qt::NoModifier, 1 },
        { Qt::Key_Enter, Qt::KeypadModifier, 1 },
        { Qt::Key_Space, Qt::NoModifier, 1 },
        { Qt::Key_A, Qt::NoModifier, 0 },
        { Qt::Key_Return, Qt::ControlModifier, 0 },
        { Qt::Key_Return, Qt::AltModifier, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        clicks = 0;
        QTest::keyClick(&ok.widget(), c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicks);
    }

    // Return held down: one click, not one per repeat.
    clicks = 0;
    // keyClick() would send the release as well; a held key needs the press alone, with the
    // release sent after the repeats.
    QTest::sendKeyEvent(
        QTest::KeyAction::Press, &ok.widget(), Qt::Key_Return, QString(QChar('\r')), Qt::NoModifier);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The last argument marks the event as an auto-repeat, which is how the button can tell it
        // from a new press.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(&ok.widget(), &again);
    }
    QTest::sendKeyEvent(
        QTest::KeyAction::Release, &ok.widget(), Qt::Key_Return, QString(QChar('\r')), Qt::NoModifier);
    // Four presses and one release went in. Counting after the release also catches a button that
    // clicks once on the press and again on letting go.
    EXPECT_EQ(clicks, 1);

    clicks = 0;
    ok.setEnabled(false);
    QTest::keyClick(&ok.widget(), Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Controls, FrameChildrenAreInTwipsAndHideWithIt)
{
    Frame frame(
        form, { .caption = QStringLiteral("Settings"), .place = { 0, 0, 3375, 3135 }, .visible = false });
    TextBox box(frame, { .place = { 1245, 720, 195, 195 } });
    Shape shape(frame, { .place = { 600, 480, 2295, 1455 } });
    EXPECT_FLOAT_EQ(box.left(), 1245);
    // 1245 / 15 = 83, 720 / 15 = 48 and 195 / 15 = 13. Inside a frame left() gives twips as well,
    // although the form itself counts in centimetres.
    EXPECT_EQ(box.widget().geometry(), QRect(83, 48, 13, 13));
    show();
    EXPECT_FALSE(frame.visible());
    EXPECT_TRUE(box.visible()); // its own setting
    // The box keeps its own setting of visible while its widget is out of sight with the frame.
    // Code that asks visible() learns the setting, not what can be seen.
    EXPECT_FALSE(box.widget().isVisible());
    frame.setVisible(true);
    EXPECT_TRUE(box.widget().isVisible());
    EXPECT_EQ(frame.caption(), QStringLiteral("Settings"));
}

// --- Label ---

TEST_F(Controls, LabelPlacesInTheFormsScale)
{
    Label label(form,
        { .caption = QStringLiteral("12"),
            .place = { 0, 0, 315, 360 },
            .alignment = Alignment::Center,
            .font = { QStringLiteral("MS Sans Serif"), 13.5 } });
    // The place is designed in twips, but a label directly on the form reads back in the form's
    // centimetres: 315 / 567 is about 0.556.
    EXPECT_FLOAT_EQ(label.width(), static_cast<float>(315 / 567.0));
    EXPECT_FLOAT_EQ(label.height(), static_cast<float>(360 / 567.0));
    label.setLeft(4.2063f);
    label.setTop(1.682f);
    EXPECT_FLOAT_EQ(label.left(), 4.2063f);
    EXPECT_FLOAT_EQ(label.top(), 1.682f);
    // 4.2063 cm is about 2385 twips or 159 pixels; 1.682 cm is about 953.7 twips or 63.6 pixels,
    // which rounds up to 64. The values read back above are those that were set, not the rounded
    // pixels.
    EXPECT_EQ(label.pixelRect().topLeft(), QPoint(159, 64));
    // 13.5 points at 96 pixels to the inch: 13.5 * 96 / 72 = 18.
    EXPECT_EQ(label.shownFont().pixelSize(), 18);
    // Centred: as much room left of the caption's ink as right of it.
    show();
    const QImage shown = form.surface().grab(label.pixelRect()).toImage();
    // Starts with first beyond last, so an image with no ink leaves them crossed and fails the
    // assertion below instead of passing as centred. The corner pixel stands for the background.
    int first = shown.width(), last = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != shown.pixel(0, 0)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_LE(first, last);
    // Compares the free columns on both sides. In a label 21 pixels wide, ink from column 3 to
    // column 17 leaves 3 on the left and 21 - 1 - 17 = 3 on the right. The tolerance leaves room
    // for rounding and for the space a glyph keeps at its sides.
    EXPECT_NEAR(first, shown.width() - 1 - last, 2);
}

// A label that cannot be seen chooses its stand-in face when it is first
// laid out, yet takes the face and shows the pixels a label in sight takes
// for the same steps: the face the caption fitted in the room it had then.
TEST_F(Controls, ALabelOutOfSightTakesTheFaceOneInSightTakes)
{
    substituteFace({ QStringLiteral("Wide Display Face"), { "DejaVu Sans", "DejaVu Sans Condensed" } });
    const LabelDesign design { .caption = QStringLiteral("Clock"),
        .place = { 120, 240, 1200, 600 },
        .font = { QStringLiteral("Wide Display Face"), 24 } };
    Frame seen(form, { .caption = QStringLiteral("Seen"), .place = { 0, 0, 3375, 1500 } });
    Frame hidden(
        form, { .caption = QStringLiteral("Hidden"), .place = { 0, 1600, 3375, 1500 }, .visible = false });
    show();
    Label inSight(seen, design);
    Label outOfSight(hidden, design);
    // The order of the steps matters: the longer caption comes while the label is still 1200 twips
    // (80 pixels) wide, and only then is it widened to 3000 (200 pixels). A label that looked only
    // at its final width could settle on another face.
    for (Label* label : { &inSight, &outOfSight }) {
        label->setCaption(QStringLiteral("Clock face"));
        label->setWidth(3000);
    }
    EXPECT_EQ(outOfSight.shownFont(), inSight.shownFont());
    // 24 points are 32 pixels, so a smaller size shows that the caption really was fitted.
    // Otherwise two untouched fonts would compare equal and prove little.
    EXPECT_LT(QFontInfo(inSight.shownFont()).pixelSize(), 32) << "the room made the caption no smaller";
    hidden.setVisible(true);
    EXPECT_EQ(hidden.surface().grab(outOfSight.pixelRect()).toImage(),
        seen.surface().grab(inSight.pixelRect()).toImage());
}

TEST_F(Controls, AutoSizeLabelFollowsItsCaption)
{
    Label readout(form,
        { .caption = QString(),
            .autoSize = true,
            .font = { QStringLiteral("Times New Roman"), 45 },
            .visible = false });
    // The form is not shown in this test and the label is hidden, so the size has to come from
    // measuring the text, not from painting it.
    const float emptyWidth = readout.width();
    readout.setCaption(QStringLiteral(" 07:05:09 PM"));
    EXPECT_GT(readout.width(), emptyWidth + 3.0f); // several centimetres of text at 60 px
    // The width in centimetres must match the whole pixels the label takes up: 378 pixels would be
    // 378 * 15 / 567 = 10 cm.
    EXPECT_FLOAT_EQ(readout.width(), static_cast<float>(readout.pixelRect().width() * 15 / 567.0));
    EXPECT_FALSE(readout.visible());
}

// An AutoSize label that has shown other texts (same width or not, digits or
// not, after a change of font) is as large as a label made with its text.
TEST_F(Controls, AutoSizeLabelAfterCaptionChangesIsSizedAsAFreshOne)
{
    const std::vector<Font> fonts = {
        { QStringLiteral("Times New Roman"), 45 },
        { QStringLiteral("MS Sans Serif"), 13.5 },
        { QStringLiteral("DejaVu Sans Mono"), 20 },
        { QStringLiteral("DejaVu Math TeX Gyre"), 30 },
    };
    // Each caption is set on a label that still carries the one before, so their order is part of
    // the test. W1 and 1W hold the same characters in another order, and pairs such as AV may be
    // kerned, so a text can differ in width from the sum of its single characters.
    const std::vector<QString> captions = {
        QStringLiteral(" 07:30:59 AM"),
        QStringLiteral(" 07:31:00 AM"),
        QStringLiteral(" 11:11:11 PM"),
        QStringLiteral(" 10:01:47 PM"),
        QStringLiteral("W1"),
        QStringLiteral("1W"),
        QStringLiteral("AV7 T4 L1 Y."),
        QStringLiteral("Ti 11"),
        QStringLiteral("12"),
        QStringLiteral("no digits"),
        QStringLiteral(" 12:00:00 AM"),
    };
    // Makes a label that has known no other text and returns only its size; the label itself is
    // gone again before the comparison.
    const auto freshSize = [&](const Font& font, const QString& caption) {
        Label fresh(form, { .caption = caption, .autoSize = true, .font = font });
        return fresh.pixelRect().size();
    };
    for (const Font& font : fonts) {
        // One label serves all the captions of a font, so anything it kept from an earlier text
        // would show as a wrong size. Four fonts and eleven captions make 44 comparisons.
        Label readout(form, { .caption = QString(), .autoSize = true, .font = font });
        for (const QString& caption : captions) {
            readout.setCaption(caption);
            EXPECT_EQ(readout.pixelRect().size(), freshSize(font, caption))
                << font.name.toStdString() << " '" << caption.toStdString() << "'";
        }
    }
    Label readout(form, { .caption = QStringLiteral(" 07:30:59 AM"), .autoSize = true, .font = fonts[0] });
    // The font changes under a caption that stays. The size must follow at once, and the next
    // caption must be measured in the new font too, with nothing kept from the old one.
    readout.setFont(fonts[1]);
    EXPECT_EQ(readout.pixelRect().size(), freshSize(fonts[1], QStringLiteral(" 07:30:59 AM")));
    readout.setCaption(QStringLiteral(" 07:31:00 AM"));
    EXPECT_EQ(readout.pixelRect().size(), freshSize(fonts[1], QStringLiteral(" 07:31:00 AM")));
}

TEST_F(Controls, ControlArrayReachesItsLabelsByIndex)
{
    std::vector<LabelDesign> designs;
    for (int i = 0; i < 12; ++i)
        designs.push_back({ .caption = QStringLiteral("12"), .place = { double(i) * 100, 0, 315, 360 } });
    ControlArray<Label> labnum(form, designs);
    EXPECT_EQ(labnum.size(), 12u);
    // The highest index, one less than the size. Index 12 is thus the first past the end, and it
    // must throw instead of reading beyond the array.
    EXPECT_EQ(labnum.ubound(), 11);
    labnum[11].setCaption(QStringLiteral("12"));
    labnum[2].setCaption(QStringLiteral("3"));
    EXPECT_EQ(labnum[2].caption(), QStringLiteral("3"));
    // Shows that each label got the design at its own index: number 3 was placed at 3 * 100 = 300
    // twips, read back in centimetres.
    EXPECT_FLOAT_EQ(labnum[3].left(), static_cast<float>(300 / 567.0));
    EXPECT_THROW(labnum[12], std::out_of_range);
}

}
