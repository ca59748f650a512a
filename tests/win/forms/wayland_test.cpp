// Windows of fixed size on Wayland, under a headless weston of their own
// (see CMakeLists.txt): a maximise or full-screen, which the compositor
// makes the client obey, neither ends the program nor leaves the window
// grown, and the message box's title fits between Qt's title-bar buttons.

#include "forms/form.h"

#include "forms_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace forms;

// The widest a window has been since it was watched.
class WidthWatch : public QObject {
public:
    explicit WidthWatch(QWidget& window)
        : m_window(window)
        , m_widest(window.width())
    {
        window.installEventFilter(this);
    }
    ~WidthWatch() override { m_window.removeEventFilter(this); }
    int widest() const { return m_widest; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_widest = std::max(m_widest, m_window.width());
        return false;
    }

private:
    QWidget& m_window;
    int m_widest;
};

// Asks for a state as Qt's title-bar buttons do and waits for the
// compositor's answer and for the window to be given its size back. Were the
// protocol broken, the connection would end the test program here.
void growAndWaitBack(QWidget& window, Qt::WindowState state, QSize designed)
{
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const WidthWatch watch(window);
    handle->setWindowStates(state);
    for (int i = 0; i < 60; ++i) {
        QTest::qWait(50);
        if (watch.widest() > designed.width() && handle->windowStates() == Qt::WindowNoState
            && window.size() == designed)
            break;
    }
    EXPECT_GT(watch.widest(), designed.width()) << "the compositor never gave the window its size";
    EXPECT_EQ(handle->windowStates(), Qt::WindowNoState);
    EXPECT_EQ(window.size(), designed);
}

class WaylandWindows : public FormsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    }
};

TEST_F(WaylandWindows, AFixedFormSurvivesMaximiseAndFullScreenAndKeepsItsSize)
{
    FormDesign design;
    design.borderStyle = BorderStyle::FixedSingle;
    design.maxButton = false;
    design.caption = QStringLiteral("Fixed");
    Form form(runtime, design);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window()));
    const QSize designed = form.window().size();
    growAndWaitBack(form.window(), Qt::WindowMaximized, designed);
    growAndWaitBack(form.window(), Qt::WindowFullScreen, designed);
    EXPECT_TRUE(form.window().isVisible());
}

TEST_F(WaylandWindows, TheMessageBoxShowsItsTitleAndSurvivesMaximise)
{
    runtime.setMsgBoxHook({});
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::qWait(100); // the box's size is fitted once it is shown
        QFont face = box->font();
        face.setBold(true);
        EXPECT_GE(box->width(), QFontMetrics(face).horizontalAdvance(box->windowTitle()) + 2 * 90);
        growAndWaitBack(*box, Qt::WindowMaximized, box->size());
        checked = true;
        box->button(QMessageBox::Ok)->click();
    });
    runtime.MsgBox(QStringLiteral("Alaram time!!!!"), MsgBoxStyle::OkOnly, QStringLiteral("Alarm"));
    EXPECT_TRUE(checked);
}

}
