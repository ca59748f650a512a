#pragma once

#include "layout.h"

#include "graphics/display.h"

#include <array>
#include <deque>
#include <memory>
#include <string>

class QGuiApplication;
class QMargins;

namespace graphics::displays {

class PictureWindow;

// The picture in a desktop window, enlarged by the largest whole factor that
// fits the screen, its pixels kept square and crisp. Keys typed into the
// window are the display's keys; closing the window counts as one.
class WindowDisplay final : public Display {
public:
    // `platform` is the Qt platform plugin to start (empty: Qt's own choice);
    // `name` titles the window and names the application (empty: the
    // process's name). Starts Qt unless the process already runs a Qt
    // application.
    static Opened<WindowDisplay> open(
        int width, int height, std::string const& platform, std::string const& name = {});

    ~WindowDisplay() override;

    void present(Surface const&, Damage const&) override;
    bool key_waiting() override;
    int take_key() override;
    void idle_until(console::Clock&, console::Clock::Duration deadline) override;

    // The whole factor the picture is shown at now.
    int scale() const;

private:
    WindowDisplay(int width, int height, std::string const& platform, std::string const& name);

    // The largest whole factor at which the window and a frame of `frame`
    // around it fit the screen's available area.
    static int fitting_scale(Size picture, QMargins frame);
    void wait_until_exposed();

    // Qt keeps references to argc and argv for the application's lifetime.
    std::string m_program_name;
    std::string m_platform_option = "-platform";
    std::string m_platform;
    int m_argc = 1;
    std::array<char*, 4> m_argv {};

    std::unique_ptr<QGuiApplication> m_application;
    std::deque<int> m_keys;
    std::unique_ptr<PictureWindow> m_window;
};

}
