// A tick painted and sent by the form itself on an X server: what the server
// shows of the window is the window painted afresh, after ticks, with a
// windowed control in the damage, and after the window was covered and
// uncovered. Run on an X server of its own (see CMakeLists.txt), at pixel
// ratios 1 and 2, with and without shared memory for Qt's backing store.

#include "forms_fixture.h"

#include "forms/form.h"
#include "forms/label.h"
#include "forms/line.h"
#include "forms/textbox.h"
#include "forms/timer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class OnAnXServer : public FormsTest {
protected:
    OnAnXServer()
    {
        forms::FormDesign design;
        design.clientWidth = 3000;
        design.clientHeight = 1500;
        design.clientLeft = 600;
        design.clientTop = 600;
        design.backColor = forms::colors::white;
        design.borderStyle = forms::BorderStyle::FixedSingle;
        form = std::make_unique<forms::Form>(runtime, design);
        readout = std::make_unique<forms::Label>(*form,
            forms::LabelDesign { .caption = QStringLiteral(" 07:30:58"),
                .place = { 0, 300, 0, 0 },
                .autoSize = true,
                .font = { "Times New Roman", 24 } });
        hand = std::make_unique<forms::Line>(*form, forms::LineDesign { 100, 100, 2000, 1200 });
        form->Show();
        form->window().activateWindow();
        waitFor([&] { return form->window().windowHandle()->isExposed(); });
        settle();
        form->surface().installEventFilter(&counter);
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    template <typename Condition> static bool waitFor(Condition condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition()) {
            if (waited.elapsed() > 5000)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // The window's pixels as the X server has them now: asked on Qt's own
    // connection, so that the answer comes after all that was sent on it.
    static QImage onTheServer(QWidget& window)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return {};
        xcb_connection_t* connection = x11->connection();
        const QSize size = window.size() * window.devicePixelRatio();
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window.winId()), 0,
                0, static_cast<std::uint16_t>(size.width()), static_cast<std::uint16_t>(size.height()), ~0u),
            nullptr);
        if (!reply)
            return {};
        QImage image(size, QImage::Format_RGB32);
        const std::uint8_t* data = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        const qsizetype row = qsizetype(size.width()) * 4;
        if (length >= row * size.height()) {
            for (int y = 0; y < size.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                std::memcpy(line, data + y * row, row);
                for (int x = 0; x < size.width(); ++x)
                    line[x] |= 0xFF000000u;
            }
        } else {
            image = QImage();
        }
        std::free(reply);
        return image;
    }

    testing::AssertionResult serverShowsAFreshPainting() const
    {
        QWidget& window = form->window();
        const QImage shown = onTheServer(window);
        QImage fresh = grabbed(window);
        fresh.setDevicePixelRatio(1);
        if (shown.isNull() || shown.size() != fresh.size())
            return testing::AssertionFailure() << "the server gave no picture of the window's size";
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != fresh.pixel(x, y))
                    return testing::AssertionFailure()
                        << "the server shows another pixel at (" << x << ", " << y << ") at pixel ratio "
                        << window.devicePixelRatio();
            }
        }
        return testing::AssertionSuccess();
    }

    // A tick of the readout and the hand, in another place each time, or
    // of the readout alone.
    void tick(forms::Timer& timer, int second, bool handToo = true)
    {
        timer.onTimer = [this, second, handToo] {
            readout->setCaption(QStringLiteral(" 07:31:%1").arg(second, 2, 10, QLatin1Char('0')));
            if (handToo)
                hand->setEnds(100, 100, 2500 - 40 * second, 300 + 20 * second);
        };
        timer.fire();
    }

    std::unique_ptr<forms::Form> form;
    std::unique_ptr<forms::Label> readout;
    std::unique_ptr<forms::Line> hand;
    PaintCounter counter;
};

TEST_F(OnAnXServer, ATickIsShownWithoutAPaintEventOrAnotherPassOfTheLoop)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(serverShowsAFreshPainting());
    forms::Timer timer(*form, { .interval = 1000 });
    for (int second = 1; second <= 3; ++second) {
        counter.paints = 0; // a fresh painting paints the widget too
        tick(timer, second);
        EXPECT_EQ(counter.paints, 0) << "tick " << second;
        EXPECT_TRUE(serverShowsAFreshPainting()) << "tick " << second;
    }
}

// Digits seen before are copied from their pictures, without a painter.
// A fresh painting (grab) paints the label elsewhere and so starts its
// pictures afresh: it is looked at once a run of ticks.
TEST_F(OnAnXServer, TicksOfTheReadoutAloneAreShownAsPainted)
{
    hand->setVisible(false);
    settle();
    forms::Timer timer(*form, { .interval = 1000 });
    for (const auto& seconds : { std::vector { 1, 2, 1, 2, 1 }, std::vector { 12, 21, 12, 21 } }) {
        for (int second : seconds) {
            counter.paints = 0;
            tick(timer, second, false);
            EXPECT_EQ(counter.paints, 0) << "at second " << second;
        }
        EXPECT_TRUE(serverShowsAFreshPainting()) << "after second " << seconds.back();
    }
}

TEST_F(OnAnXServer, ATickUnderAWindowedControlIsLeftToQt)
{
    forms::TextBox box(
        *form, forms::TextBoxDesign { .text = QStringLiteral("over"), .place = { 200, 400, 900, 600 } });
    settle();
    forms::Timer timer(*form, { .interval = 1000 });
    counter.paints = 0;
    tick(timer, 7);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE(serverShowsAFreshPainting());
}

TEST_F(OnAnXServer, TheLatestTickIsShownAfterTheWindowWasCoveredAndUncovered)
{
    forms::Timer timer(*form, { .interval = 1000 });
    for (int second = 1; second <= 3; ++second)
        tick(timer, second);
    // A window of another colour over the whole form (no window manager
    // moves it), then gone.
    QWidget cover;
    cover.setWindowFlag(Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette red = cover.palette();
    red.setColor(QPalette::Window, Qt::red);
    cover.setPalette(red);
    cover.setGeometry(form->window().frameGeometry().adjusted(-20, -20, 20, 20));
    cover.show();
    ASSERT_TRUE(waitFor([&] { return cover.windowHandle()->isExposed(); }));
    settle();
    ASSERT_FALSE(serverShowsAFreshPainting()) << "the cover did not cover the form";
    cover.hide();
    EXPECT_TRUE(waitFor([&] { return serverShowsAFreshPainting(); }));
}

}
