#include "terminal_pace.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace graphics::displays {

namespace {

    // Round trips of frames smaller than this mostly tell the latency.
    constexpr std::size_t measured_bytes = 256;
    // Kept to tell the rate: a stall of a moment spoils only some.
    constexpr std::size_t kept_trips = 4;
    // Requests kept, should answers fall behind them.
    constexpr std::size_t kept_requests = 16;
    // The slowest link waited for before its rate is known: 2400 baud.
    constexpr double slowest_rate = 240;
    // A piece of a frame goes through in this long.
    constexpr double piece_seconds = 0.25;
    // Answers due after what the link carries in this long may be read later.
    constexpr double carried_at_once = 0.05;
    // Of as many answers in a row, one is timed.
    constexpr int timed_every = 16;

}

bool TerminalPace::asking() const
{
    switch (m_state) {
    case State::unknown:
        return !m_asked;
    case State::answers:
        return true;
    case State::silent:
        break;
    }
    return false;
}

void TerminalPace::sent(std::size_t bytes, Time now)
{
    if (!m_asked) {
        m_asked = true;
        m_first_asked = now;
    }
    m_due.push_back({ now, bytes + std::exchange(m_unasked, 0) });
    if (m_due.size() > kept_requests) {
        m_due.pop_front();
        ++m_lost;
        m_lost_since = now;
        m_untimed = std::min(m_untimed, m_due.size());
    }
}

void TerminalPace::answered(Time now)
{
    m_state = State::answers;
    if (m_due.empty()) {
        // Late, after the terminal was given up on: it answers after all.
        if (m_lost > 0)
            --m_lost;
        return;
    }
    Request const request = m_due.front();
    m_due.pop_front();
    if (m_untimed > 0) {
        // Read some time after it came: the link carried the bytes by now.
        --m_untimed;
        ++m_untimed_in_a_row;
        m_last_answer = std::max(m_last_answer, request.written);
        return;
    }
    m_untimed_in_a_row = 0;
    // The link carried this request's bytes from when they were written, or
    // from when it had carried those before them.
    Time const start = std::max(request.written, m_last_answer);
    m_last_answer = now;
    std::chrono::duration<double> const trip = now - start;
    // Only a round trip that carried next to nothing tells the latency.
    if (request.bytes < measured_bytes && (m_least_trip.count() < 0 || trip < m_least_trip))
        m_least_trip = trip;
    if (request.bytes >= measured_bytes) {
        m_trips.push_back({ request.bytes, trip });
        if (m_trips.size() > kept_trips)
            m_trips.pop_front();
    }
}

bool TerminalPace::may_read_later() const
{
    double const rate = bytes_per_second();
    if (m_state != State::answers || m_due.empty() || rate <= 0 || m_untimed_in_a_row + 1 >= timed_every)
        return false;
    std::size_t const bytes = std::accumulate(m_due.begin(), m_due.end(), std::size_t { 0 },
        [](std::size_t sum, Request const& r) { return sum + r.bytes; });
    return static_cast<double>(bytes) / rate <= carried_at_once;
}

bool TerminalPace::ready(Time now)
{
    if (m_due.empty())
        return true;
    switch (m_state) {
    case State::unknown:
        if (now - m_first_asked > first_answer_time_out)
            give_up(now);
        return true; // frames go as they come until the terminal has answered
    case State::answers:
        if (now - m_due.front().written <= time_out())
            return false;
        // No answer long after one was due: no longer waited for.
        give_up(now);
        return true;
    case State::silent:
        break;
    }
    return true;
}

void TerminalPace::give_up(Time now)
{
    m_state = State::silent;
    if (!m_due.empty())
        m_lost_since = now;
    m_lost += m_due.size();
    forget_due();
}

void TerminalPace::forget_due()
{
    m_due.clear();
    m_untimed = 0;
}

bool TerminalPace::answers_came_by(Time now) const
{
    double const rate = bytes_per_second();
    if (m_state != State::answers || m_due.empty() || rate <= 0 || m_least_trip.count() < 0)
        return false;
    std::size_t const bytes = std::accumulate(m_due.begin(), m_due.end(), std::size_t { 0 },
        [](std::size_t sum, Request const& r) { return sum + r.bytes; });
    std::chrono::duration<double> const trip = m_least_trip + std::chrono::duration<double>(bytes / rate);
    return now - m_due.back().written > 4 * trip + std::chrono::milliseconds(100);
}

std::chrono::milliseconds TerminalPace::time_out() const
{
    std::size_t const bytes = std::accumulate(m_due.begin(), m_due.end(), std::size_t { 0 },
        [](std::size_t sum, Request const& r) { return sum + r.bytes; });
    double const rate = std::max(bytes_per_second(), slowest_rate);
    // Twice what the bytes due take at that rate, and some for the terminal.
    return std::chrono::milliseconds(2000)
        + std::chrono::milliseconds(static_cast<long>(2000.0 * bytes / rate));
}

double TerminalPace::bytes_per_second() const
{
    // The least round trip is latency at most; what lasts beyond it is the
    // bytes going through. The best of the last few is the link's rate.
    double best = 0;
    for (Trip const& trip : m_trips) {
        double const carrying = std::max(
            (trip.time - std::max(m_least_trip, std::chrono::duration<double>::zero())).count(), 0.005);
        best = std::max(best, static_cast<double>(trip.bytes) / carrying);
    }
    return best;
}

bool TerminalPace::frames_too_slow() const
{
    if (m_trips.size() < 2)
        return false;
    double const rate = bytes_per_second();
    std::chrono::duration<double> const most = budget;
    return std::all_of(m_trips.end() - 2, m_trips.end(), [&](Trip const& trip) {
        return trip.time > most && static_cast<double>(trip.bytes) / rate > most.count();
    });
}

std::size_t TerminalPace::piece_bytes() const
{
    double const rate = bytes_per_second();
    if (m_state != State::answers || rate <= 0)
        return 0;
    // Not below what a round trip measures the rate by.
    return std::max(measured_bytes, static_cast<std::size_t>(rate * piece_seconds));
}

std::size_t TerminalPace::cut(std::string_view text, std::size_t most)
{
    constexpr char escape = '\x1b';
    std::size_t last = 0; // the last place found within `most`
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != escape) {
            ++at;
            continue;
        }
        if (at > 0) {
            if (at > most)
                return last > 0 ? last : at;
            last = at;
        }
        if (at + 1 >= text.size())
            break;
        char const kind = text[at + 1];
        at += 2;
        if (kind == '[') {
            // Parameters and intermediates, up to the final byte.
            while (at < text.size() && (text[at] < 0x40 || text[at] > 0x7e))
                ++at;
            ++at;
        } else if (kind == 'P' || kind == '_' || kind == ']' || kind == '^' || kind == 'X') {
            // A string, to its terminator (ESC \, or BEL after a title).
            while (at < text.size() && text[at] != '\a'
                && !(text[at] == escape && at + 1 < text.size() && text[at + 1] == '\\'))
                ++at;
            at += at < text.size() && text[at] == '\a' ? 1 : 2;
        }
    }
    return text.size() > most && last > 0 ? last : text.size();
}

}
