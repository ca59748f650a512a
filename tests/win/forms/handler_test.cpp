/*
 * Runs forms event handlers that throw and checks that the exception comes out as one critical Qt
 * message while the program carries on. Each event case pairs a way to put a handler on the
 * Failing form with a way to raise the event, mostly through real mouse, key or window input. The
 * parameterised test shows the form, raises the event twice, compares the number of handler runs
 * with the reports Messages collected, and then clicks a button that must still work. Two more
 * tests cover a thrown int and an answer that arrives from the event loop.
 */
#include "forms_fixture.h"

#include "forms/commandbutton.h"
#include "forms/form.h"
#include "forms/functions.h"
#include "forms/label.h"
#include "forms/menu.h"
#include "forms/optionbutton.h"
#include "forms/textbox.h"
#include "forms/timer.h"
#include "forms/updown.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace forms;

// What the program reports through Qt's messages while it is alive.
class Messages {
public:
    // Qt takes a plain function pointer for the whole process, so the recorder is a static member
    // and the previous handler is kept for the destructor to put back.
    Messages() { m_previous = qInstallMessageHandler(&Messages::record); }
    ~Messages()
    {
        // The previous handler goes back first, so nothing can be added after the clearing. The
        // lines are static and would otherwise still be there for the next test.
        qInstallMessageHandler(m_previous);
        s_lines.clear();
    }

    const std::vector<std::string>& lines() const { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Other message types are dropped, not passed on: the tests compare the number of lines
        // with the number of failures, and a stray Qt warning would upset that.
        if (type == QtCriticalMsg)
            s_lines.push_back(message.toStdString());
    }

    static inline std::vector<std::string> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// One control of each kind, in places of their own, and the form's own events
// as replaceable handlers.
class Failing : public Form {
public:
    explicit Failing(Runtime& runtime)
        : Form(runtime, design())
    {
    }

    static FormDesign design()
    {
        FormDesign d;
        d.clientWidth = 6000;
        // The lowest control ends at 1440 + 255 = 1695, above the middle at 2000, so the
        // FormMouseDown click meets no control.
        d.clientHeight = 4000;
        d.borderStyle = BorderStyle::FixedSingle;
        return d;
    }

    std::function<void()> load, activate, unload;
    std::function<void()> mouseDown;

    // The menu must stay declared before its item, which is constructed from it; members are
    // initialised in order of declaration.
    Menu mnufile { *this, { .caption = QStringLiteral("&File") } };
    Menu mnuitem { mnufile, { .caption = QStringLiteral("Item") } };
    CommandButton cmd { *this, { .caption = QStringLiteral("OK"), .place = { 120, 120, 1215, 495 } } };
    OptionButton opton { *this,
        { .caption = QStringLiteral("On"), .place = { 120, 720, 1215, 255 }, .value = true } };
    OptionButton optoff { *this, { .caption = QStringLiteral("Off"), .place = { 120, 1080, 1215, 255 } } };
    Label lab { *this, { .caption = QStringLiteral("label"), .place = { 120, 1440, 1215, 255 } } };
    TextBox txtfirst { *this, { .place = { 1800, 120, 1215, 285 } } };
    TextBox txtsecond { *this, { .place = { 1800, 600, 1215, 285 } } };
    UpDown updn { *this, { .place = { 1800, 1080, 255, 495 }, .min = 0, .max = 10, .value = 5 } };
    // Disabled at first, so that no tick comes before a test has set its handler and asks for one.
    Timer tmr { *this, { .interval = 50, .enabled = false } };

protected:
    void Form_Load() override { call(load); }
    void Form_Activate() override { call(activate); }
    void Form_Unload() override { call(unload); }
    void Form_MouseDown(int, int, float, float) override { call(mouseDown); }

private:
    static void call(const std::function<void()>& handler)
    {
        // Calling an empty std::function throws std::bad_function_call, which would be reported as
        // a failure of an event that has no handler here.
        if (handler)
            handler();
    }
};

// An event: how a handler is given to it, and how Qt (or the runtime) raises
// it, as a user or the system would.
struct EventCase {
    const char* name;
    const char* event; // as reported
    std::function<void(Failing&, std::function<void()>)> handle;
    // Must work more than once on the same form: the test raises each event twice, so a case first
    // restores whatever state the event needs.
    std::function<void(Failing&)> raise;
};

void showActive(Failing& form)
{
    form.Show();
    // A failed assertion leaves this function but not its caller, which goes on to its next
    // statement.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.window()));
}

QToolButton* upArrow(UpDown& updown)
{
    const auto arrows = updown.widget().findChildren<QToolButton*>();
    return arrows.isEmpty() ? nullptr : arrows.front();
}

const std::vector<EventCase>& eventCases()
{
    static const std::vector<EventCase> cases {
        { "Timer", "Timer", [](Failing& f, auto h) { f.tmr.onTimer = h; },
            [](Failing& f) {
                // A real QTimer timeout: the tick comes from Qt's event loop.
                f.tmr.setEnabled(true);
            } },
        { "CommandButtonClick", "Click", [](Failing& f, auto h) { f.cmd.onClick = h; },
            [](Failing& f) { QTest::mouseClick(&f.cmd.widget(), Qt::LeftButton); } },
        { "MenuClick", "Click", [](Failing& f, auto h) { f.mnuitem.onClick = h; },
            [](Failing& f) { f.mnuitem.action().trigger(); } },
        { "OptionButtonClick", "Click", [](Failing& f, auto h) { f.optoff.onClick = h; },
            [](Failing& f) {
                // After the first round optoff holds the choice. Giving it back to opton makes the
                // second click a change as well.
                f.opton.setValue(true);
                // On its round mark: the button takes only clicks on the mark and the caption.
                QTest::mouseClick(
                    &f.optoff.widget(), Qt::LeftButton, {}, QPoint(6, f.optoff.widget().height() / 2));
            } },
        { "LabelClick", "Click", [](Failing& f, auto h) { f.lab.onClick = h; },
            [](Failing& f) {
                // The label is clicked through its container's surface, at the centre of its
                // rectangle there, not through a widget of its own.
                QTest::mouseClick(
                    &f.lab.container().surface(), Qt::LeftButton, {}, f.lab.pixelRect().center());
            } },
        { "LabelMouseDown", "MouseDown",
            [](Failing& f, auto h) { f.lab.onMouseDown = [h](int, int, float, float) { h(); }; },
            [](Failing& f) {
                QTest::mouseClick(
                    &f.lab.container().surface(), Qt::RightButton, {}, f.lab.pixelRect().center());
            } },
        { "TextBoxGotFocus", "GotFocus", [](Failing& f, auto h) { f.txtsecond.onGotFocus = h; },
            [](Failing& f) {
                // The focus is moved away first; in the second round txtsecond would already have
                // it and gain nothing.
                f.txtfirst.setFocus();
                f.txtsecond.setFocus();
            } },
        { "TextBoxLostFocus", "LostFocus", [](Failing& f, auto h) { f.txtfirst.onLostFocus = h; },
            [](Failing& f) {
                f.txtfirst.setFocus();
                f.txtsecond.setFocus();
            } },
        { "TextBoxChange", "Change", [](Failing& f, auto h) { f.txtfirst.onChange = h; },
            [](Failing& f) {
                f.txtfirst.setFocus();
                QTest::keyClick(&f.txtfirst.widget(), Qt::Key_7);
            } },
        { "UpDownChange", "Change", [](Failing& f, auto h) { f.updn.onChange = h; },
            [](Failing& f) {
                // Back to the middle of 0 to 10, so the arrow has room to move. Should this raise
                // Change itself in the second round, going from 6 to 5, the test allows for the
                // extra run.
                f.updn.setValue(5);
                QToolButton* arrow = upArrow(f.updn);
                ASSERT_NE(arrow, nullptr);
                QTest::mouseClick(arrow, Qt::LeftButton);
            } },
        { "FormMouseDown", "MouseDown", [](Failing& f, auto h) { f.mouseDown = h; },
            [](Failing& f) {
                // The middle of the form's surface, clear of the controls.
                QWidget* surface = static_cast<QMainWindow&>(f.window()).centralWidget();
                ASSERT_NE(surface, nullptr);
                QTest::mouseClick(surface, Qt::RightButton);
            } },
        { "FormLoad", "Load", [](Failing& f, auto h) { f.load = h; },
            [](Failing& f) {
                // The form is already loaded when the test gets here, so it has to be unloaded for
                // Show to load it again.
                f.Unload();
                f.Show();
            } },
        { "FormActivate", "Activate", [](Failing& f, auto h) { f.activate = h; },
            [](Failing& f) {
                f.Unload();
                f.Show();
            } },
        { "FormUnload", "Unload", [](Failing& f, auto h) { f.unload = h; },
            [](Failing& f) {
                // The first round closes the window, so the second needs it shown again before it
                // can be closed.
                f.Show();
                f.window().close(); // the close box
            } },
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the object.
void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class HandlerFailure : public FormsTest, public testing::WithParamInterface<EventCase> {
protected:
    // Declared before the form, so the recorder is in place while the form is built and stays
    // until it is destroyed.
    Messages messages;
    Failing form { runtime };
};

// What a handler throws does not cross Qt's event dispatch: it is reported,
// the program goes on, and the same event runs the handler again.
TEST_P(HandlerFailure, IsReportedAndTheProgramGoesOn)
{
    const EventCase& c = GetParam();
    runtime.setTimersManual(false);
    int runs = 0;
    c.handle(form, [&] {
        // Counted before the throw, so a failed run counts too.
        ++runs;
        CInt(1e9); // throws Overflow, as the program's arithmetic can
    });
    showActive(form);
    // Showing the form already runs the Load and Activate handlers. If that made one run, the loop
    // waits for a total of 2 and then 3.
    const int afterShowing = runs;

    for (int time = 1; time <= 2; ++time) {
        c.raise(form);
        // At least, not exactly: the timer may tick again, and one raise may run a handler more
        // than once. The wait turns the event loop for events that come later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return runs >= afterShowing + time; }, 5000))
            << c.name << ": the event was not raised";
    }
    // Stopped before the counts are compared, so no further tick can add a run or a report.
    form.tmr.setEnabled(false);
    form.tmr.onTimer = nullptr;

    EXPECT_EQ(messages.lines().size(), static_cast<std::size_t>(runs)) << "one report per failure";
    for (const std::string& line : messages.lines())
        EXPECT_NE(line.find(std::string(c.event) + " event failed: Overflow"), std::string::npos) << line;

    // Still running: a button click after the failures is handled.
    int clicks = 0;
    // Also replaces the failing handler in the CommandButtonClick case, where the final click
    // would throw otherwise.
    form.cmd.onClick = [&] { ++clicks; };
    // The FormUnload case ends with the window closed, and the click needs it shown.
    if (!form.loaded())
        showActive(form);
    QTest::mouseClick(&form.cmd.widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Events, HandlerFailure, testing::ValuesIn(eventCases()),
    [](const auto& info) { return info.param.name; });

class HandlerFailureOfAnyKind : public FormsTest {
protected:
    Messages messages;
    Failing form { runtime };
};

TEST_F(HandlerFailureOfAnyKind, ThrowingSomethingElseThanAnExceptionIsReportedToo)
{
    form.tmr.setEnabled(true);
    // An int is not a std::exception and has no text of its own, hence the "unknown error"
    // expected in the report.
    form.tmr.onTimer = [] { throw 42; };
    form.tmr.fire();
    ASSERT_EQ(messages.lines().size(), 1u);
    EXPECT_NE(messages.lines()[0].find("Timer event failed: unknown error"), std::string::npos)
        << messages.lines()[0];
}

// The answer to a request to set the clock, coming later from the event
// loop as a time service's would.
TEST_F(HandlerFailureOfAnyKind, InTheAnswerToSetTimeIsReportedAndTheProgramGoesOn)
{
    setter.holdAnswers();
    int answers = 0;
    runtime.SetTime(clock.now().addSecs(3600), [&](const ClockOutcome&) {
        ++answers;
        CInt(1e9);
    });
    // Runs once qWaitFor turns the event loop, so the handler throws beneath Qt's dispatch and not
    // inside the SetTime call above.
    QTimer::singleShot(0, [this] { setter.answerHeld(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
    ASSERT_EQ(messages.lines().size(), 1u);
    EXPECT_NE(messages.lines()[0].find("SetTime answer event failed: Overflow"), std::string::npos)
        << messages.lines()[0];
    // Still running: the next request is answered.
    runtime.SetTime(clock.now().addSecs(60), [&](const ClockOutcome&) { ++answers; });
    // The event loop has not turned since the request, so this answer came within the call: one
    // failed answer and one good one make 2.
    EXPECT_EQ(answers, 2);
}

}
