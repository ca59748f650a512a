// The bottom rungs of the window clock's tick: a loop that wakes on every
// whole second (a timerfd, 5 ms past it, as the clock's timer) and does
// nothing; with --x it also owns a window on the X server and, each tick,
// sends a 30 x 43 patch of it (the size of one digit of the readout) with
// PutImage, as a program painting one cell would.
//
//   win_tick_bare [--x]
//
// What each costs over a stretch of real ticks is read from outside
// (bench/win/tick/ladder.sh): no other work, no toolkit, no allocation.

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int patch_width = 30;
constexpr int patch_height = 43;

// Arms the timer for 5 ms past the next whole second of the real clock.
bool arm(int fd)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    itimerspec when {};
    when.it_value.tv_sec = now.tv_sec + 1;
    when.it_value.tv_nsec = 5'000'000;
    return timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

}

int main(int argc, char* argv[])
{
    const bool with_x = argc > 1 && std::strcmp(argv[1], "--x") == 0;
    if (argc > 2 || (argc == 2 && !with_x)) {
        std::fprintf(stderr, "usage: win_tick_bare [--x]\n");
        return 2;
    }
    xcb_connection_t* x = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;
    if (with_x) {
        int screen_number = 0;
        x = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(x)) {
            std::fprintf(stderr, "win_tick_bare: no X display\n");
            return 1;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x));
        for (int i = 0; i < screen_number && it.rem; ++i)
            xcb_screen_next(&it);
        const xcb_screen_t* screen = it.data;
        depth = screen->root_depth;
        window = xcb_generate_id(x);
        const std::uint32_t values[] = { screen->white_pixel };
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 312, 213, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const char title[] = "bare";
        xcb_change_property(
            x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
        xcb_map_window(x, window);
        gc = xcb_generate_id(x);
        xcb_create_gc(x, gc, window, 0, nullptr);
        xcb_flush(x);
    }
    const int fd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    if (fd < 0 || !arm(fd)) {
        std::perror("win_tick_bare: timerfd");
        return 1;
    }
    std::vector<std::uint32_t> patch(patch_width * patch_height);
    std::uint32_t shade = 0;
    for (;;) {
        std::uint64_t expirations = 0;
        if (read(fd, &expirations, sizeof expirations) < 0 && errno != EINTR) {
            std::perror("win_tick_bare: read");
            return 1;
        }
        if (!arm(fd)) {
            std::perror("win_tick_bare: timerfd_settime");
            return 1;
        }
        if (x) {
            // Another picture each tick, as a digit that changes.
            shade = (shade + 0x010203) & 0xffffff;
            for (std::uint32_t& pixel : patch)
                pixel = shade;
            xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, patch_width, patch_height, 40, 80, 0,
                depth, static_cast<std::uint32_t>(patch.size() * sizeof patch[0]),
                reinterpret_cast<const std::uint8_t*>(patch.data()));
            xcb_flush(x);
            // Events (expose, the window manager's) are read and dropped.
            while (xcb_generic_event_t* event = xcb_poll_for_event(x))
                std::free(event);
            if (xcb_connection_has_error(x)) {
                std::fprintf(stderr, "win_tick_bare: the X connection was lost\n");
                return 1;
            }
        }
    }
}
