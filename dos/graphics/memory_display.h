#pragma once

#include "bgi.h"
#include "display.h"

#include <deque>
#include <functional>
#include <optional>

namespace graphics {

// What a test or tool sees of a memory display. It belongs to the caller
// and outlives the display, which closegraph destroys.
struct MemoryScreen {
    explicit MemoryScreen(console::Clock& c)
        : clock(c)
    {
    }

    struct Key {
        int code;
        console::Clock::Duration at; // on the clock's monotonic scale
    };

    // A key that starts waiting once `after` has passed from now.
    void press(int code, console::Clock::Duration after = {})
    {
        auto const at = clock.monotonic() + after;
        auto place = keys.begin();
        while (place != keys.end() && place->at <= at)
            ++place;
        keys.insert(place, { code, at });
    }

    console::Clock& clock;
    std::deque<Key> keys;
    // Keep the pictures presented in `frame`, taking over only their damage:
    // `frame` then shows what a display that trusts the damage shows.
    bool keep_frames = true;
    std::optional<Surface> frame; // the last picture presented
    int presents = 0;
    bool opened = false;
    bool closed = false;
    std::function<void(Surface const&)> on_present; // optional, called on every present
    std::function<void(console::Clock::Duration deadline)> on_idle; // optional, called before each pause
};

// A display that shows nothing: the pictures and keys stay in a MemoryScreen.
// With no key left to come, taking a key gives EOF, like the end of input.
class MemoryDisplay final : public Display {
public:
    explicit MemoryDisplay(MemoryScreen&);
    ~MemoryDisplay() override;

    void present(Surface const&, Damage const&) override;
    bool key_waiting() override;
    int take_key() override;
    void idle_until(console::Clock&, console::Clock::Duration deadline) override;

    MemoryDisplay(MemoryDisplay const&) = delete;
    MemoryDisplay& operator=(MemoryDisplay const&) = delete;

private:
    MemoryScreen& m_screen;
};

// An opener for use_display_opener that opens a MemoryDisplay on the screen.
DisplayOpener memory_display_opener(MemoryScreen&);

}
