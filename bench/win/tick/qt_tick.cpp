// The Qt rungs of the window clock's tick: a window the size of the clock's
// with a precise single-shot QTimer re-armed for 5 ms past every whole
// second, as the clock's timer, and per tick
//
//   win_tick_qt timer    nothing more
//   win_tick_qt update   update() of a 30 x 43 rect (one digit of the
//                        readout), painted by an empty paintEvent
//   win_tick_qt repaint  the same rect painted at once from the timer
//                        (repaint(): no posted update request)
//   win_tick_qt fill     repaint() of the rect, filled with a colour
//   win_tick_qt put      the rect filled in the window's backing store by a
//                        painter of its own and sent with one PutImage on
//                        Qt's X connection: no repaint at all
//   win_tick_qt write    the same, the rect's pixels written without a
//                        painter
//
// QT_NO_GLIB=1 picks Qt's own event dispatcher instead of glib's. The window
// sends its damage through the X socket, as the clock does
// (QT_XCB_NO_MITSHM=1 unless set). What each costs over a stretch of real
// ticks is read from outside (bench/win/tick/ladder.sh).

#include <QApplication>
#include <QBackingStore>
#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

enum class Work { Timer, Update, Repaint, Fill, Put, Write };

class Surface : public QWidget {
public:
    explicit Surface(Work work)
        : m_work(work)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowTitle(QStringLiteral("ladder"));
        setFixedSize(312, 213);
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        arm();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_work != Work::Fill)
            return;
        QPainter painter(this);
        painter.fillRect(m_patch, m_shade);
    }

private:
    void arm()
    {
        const int ms = QTime::currentTime().msecsSinceStartOfDay() % 1000;
        m_timer.start(1000 - ms + 5);
    }

    void tick()
    {
        arm();
        m_shade = QColor::fromRgb(m_shade.rgb() + 0x010203);
        switch (m_work) {
        case Work::Timer:
            break;
        case Work::Update:
            update(m_patch);
            break;
        case Work::Repaint:
        case Work::Fill:
            repaint(m_patch);
            break;
        case Work::Put:
        case Work::Write:
            put();
            break;
        }
    }

    void put()
    {
        QBackingStore* store = backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        auto const* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!device || device->devType() != QInternal::Image || !x11 || !windowHandle()) {
            repaint(m_patch);
            return;
        }
        auto& image = *static_cast<QImage*>(device);
        if (m_work == Work::Write) {
            for (int y = m_patch.top(); y <= m_patch.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + m_patch.left(), m_patch.width(),
                    m_shade.rgb());
        } else {
            QPainter painter(&image);
            painter.fillRect(m_patch, m_shade);
        }
        xcb_connection_t* x = x11->connection();
        if (!m_gc) {
            m_gc = xcb_generate_id(x);
            const std::uint32_t noExposures = 0;
            xcb_create_gc(
                x, m_gc, static_cast<xcb_window_t>(winId()), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
        m_rows.resize(static_cast<std::size_t>(m_patch.width() * m_patch.height()));
        for (int y = 0; y < m_patch.height(); ++y) {
            std::memcpy(&m_rows[static_cast<std::size_t>(y * m_patch.width())],
                image.constScanLine(m_patch.top() + y) + m_patch.left() * 4, m_patch.width() * 4);
        }
        xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(winId()), m_gc,
            static_cast<std::uint16_t>(m_patch.width()), static_cast<std::uint16_t>(m_patch.height()),
            static_cast<std::int16_t>(m_patch.left()), static_cast<std::int16_t>(m_patch.top()), 0, 24,
            static_cast<std::uint32_t>(m_rows.size() * 4),
            reinterpret_cast<const std::uint8_t*>(m_rows.data()));
        xcb_flush(x);
    }

    Work m_work;
    QTimer m_timer;
    QRect m_patch { 40, 80, 30, 43 };
    QColor m_shade { 0x102030 };
    xcb_gcontext_t m_gc = 0;
    std::vector<QRgb> m_rows;
};

}

int main(int argc, char* argv[])
{
    const char* name = argc == 2 ? argv[1] : "";
    Work work {};
    if (std::strcmp(name, "timer") == 0) {
        work = Work::Timer;
    } else if (std::strcmp(name, "update") == 0) {
        work = Work::Update;
    } else if (std::strcmp(name, "repaint") == 0) {
        work = Work::Repaint;
    } else if (std::strcmp(name, "fill") == 0) {
        work = Work::Fill;
    } else if (std::strcmp(name, "put") == 0) {
        work = Work::Put;
    } else if (std::strcmp(name, "write") == 0) {
        work = Work::Write;
    } else {
        std::fprintf(stderr, "usage: win_tick_qt timer|update|repaint|fill|put|write\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication application(argc, argv);
    Surface surface(work);
    surface.show();
    return QApplication::exec();
}
