/*
 * Plays a display against a MemoryScreen, which holds all the state and must outlive the display.
 * Presented pictures are merged into its frame by their damage, and keys come from its queue as
 * its clock reaches their times.
 */
#include "memory_display.h"

#include <cstdio>

namespace graphics {

MemoryDisplay::MemoryDisplay(MemoryScreen& screen)
    : m_screen(screen)
{
    m_screen.opened = true;
    m_screen.closed = false;
}

MemoryDisplay::~MemoryDisplay() { m_screen.closed = true; }

void MemoryDisplay::present(Surface const& surface, Damage const& damage)
{
    ++m_screen.presents;
    if (m_screen.keep_frames) {
        auto& frame = m_screen.frame;
        // A new frame starts black, so only the damaged spans show the picture.
        if (!frame || frame->width() != surface.width() || frame->height() != surface.height())
            frame.emplace(surface.width(), surface.height());
        for (int y = damage.top(); y < damage.bottom(); ++y)
            for (Span const span : damage.spans(y))
                frame->copy_span(surface, y, span);
        if (damage.texts())
            frame->set_texts(surface.texts());
        // The copying recorded damage on the frame itself, which would otherwise pile up.
        frame->clear_damage();
    }
    if (m_screen.on_present)
        m_screen.on_present(surface);
}

bool MemoryDisplay::key_waiting()
{
    return !m_screen.keys.empty() && m_screen.keys.front().at <= m_screen.clock.monotonic();
}

int MemoryDisplay::take_key()
{
    if (m_screen.keys.empty())
        return EOF;
    // press() keeps the queue in time order, so the front key is the earliest.
    auto const key = m_screen.keys.front();
    m_screen.keys.pop_front();
    auto const now = m_screen.clock.monotonic();
    if (key.at > now)
        m_screen.clock.sleep_for(key.at - now);
    return key.code;
}

void MemoryDisplay::idle_until(console::Clock& clock, console::Clock::Duration deadline)
{
    // Runs first, so a key the hook presses is queued before the pause.
    if (m_screen.on_idle)
        m_screen.on_idle(deadline);
    Display::idle_until(clock, deadline);
}

DisplayOpener memory_display_opener(MemoryScreen& screen)
{
    return [&screen](int, int) { return DisplayChoice { std::make_unique<MemoryDisplay>(screen), {} }; };
}

}
