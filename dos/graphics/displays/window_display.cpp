#include "window_display.h"

#include "picture_window.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace graphics::displays {

namespace {

    // Qt's platform plugins end the process with exit(1) from inside event
    // processing when the connection to the display breaks. Static
    // destruction would then delete the display's Qt objects under Qt's own
    // call and crash; the process ends at once instead, saying why.
    int g_processing = 0;
    bool g_exit_watched = false;

    void leave_quietly_at_exit()
    {
        if (g_processing == 0)
            return;
        std::fprintf(stderr, "window display: the connection to the graphical display was lost\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }

    // Marks a stretch in which Qt processes events.
    class Processing {
    public:
        Processing() { ++g_processing; }
        ~Processing() { --g_processing; }
        Processing(Processing const&) = delete;
        Processing& operator=(Processing const&) = delete;
    };

    void process_events(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
    {
        Processing const processing;
        QCoreApplication::processEvents(flags);
    }

}

Opened<WindowDisplay> WindowDisplay::open(
    int width, int height, std::string const& platform, std::string const& name)
{
    std::unique_ptr<WindowDisplay> display(new WindowDisplay(width, height, platform, name));
    if (!QGuiApplication::primaryScreen())
        return { nullptr, "the graphical display has no screen" };
    return { std::move(display), {} };
}

WindowDisplay::WindowDisplay(int width, int height, std::string const& platform, std::string const& name)
    : m_program_name(name.empty() ? program_invocation_short_name : name)
    , m_platform(platform)
{
    m_argv[0] = m_program_name.data();
    if (!m_platform.empty()) {
        m_argv[1] = m_platform_option.data();
        m_argv[2] = m_platform.data();
        m_argc = 3;
    }
    if (!QCoreApplication::instance())
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv.data());

    Size const picture { width, height };
    m_window = std::make_unique<PictureWindow>(picture, m_keys);
    m_window->setTitle(QString::fromStdString(m_program_name));
    int const k = fitting_scale(picture, {});
    m_window->resize(width * k, height * k);
    m_window->show();
    m_window->requestActivate();
    if (!g_exit_watched)
        g_exit_watched = std::atexit(leave_quietly_at_exit) == 0;
    process_events();

    // The window manager's frame is known once it has taken the window and
    // shown it; the window then shrinks if its frame would not fit.
    wait_until_exposed();
    QMargins const frame = m_window->frameMargins();
    if (int const framed = fitting_scale(picture, frame); framed < k)
        m_window->resize(width * framed, height * framed);
    process_events();
}

int WindowDisplay::fitting_scale(Size picture, QMargins frame)
{
    QScreen const* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    QSize const room = screen->availableGeometry().size()
        - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    return whole_scale(picture, { room.width(), room.height() });
}

void WindowDisplay::wait_until_exposed()
{
    if (m_window->isExposed())
        return;
    // A window that is never shown (started minimized, say) keeps its size.
    QEventLoop loop;
    m_window->on_exposed = [&loop] { loop.quit(); };
    QTimer::singleShot(std::chrono::seconds(2), &loop, &QEventLoop::quit);
    {
        Processing const processing;
        loop.exec();
    }
    m_window->on_exposed = nullptr;
}

WindowDisplay::~WindowDisplay()
{
    m_window.reset();
    process_events();
}

int WindowDisplay::scale() const { return m_window->scale(); }

void WindowDisplay::present(Surface const& surface, Damage const& damage)
{
    m_window->show_picture(surface, damage);
    process_events();
}

bool WindowDisplay::key_waiting()
{
    process_events();
    return !m_keys.empty();
}

int WindowDisplay::take_key()
{
    while (m_keys.empty())
        process_events(QEventLoop::WaitForMoreEvents);
    int const key = m_keys.front();
    m_keys.pop_front();
    return key;
}

void WindowDisplay::idle_until(console::Clock& clock, console::Clock::Duration deadline)
{
    auto const now = clock.monotonic();
    if (now < deadline) {
        auto const wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(wait), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        Processing const processing;
        loop.exec();
    }
    // A clock that does not follow real time catches up here.
    auto const left = deadline - clock.monotonic();
    if (left > console::Clock::Duration::zero())
        clock.sleep_for(left);
}

}
