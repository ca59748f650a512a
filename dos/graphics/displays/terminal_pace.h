#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string_view>

namespace graphics::displays {

// The pace of the link to the terminal, found by round trips. Each frame is
// followed by a status request, which a terminal answers once it has taken
// in everything written before it: while an answer is due the link still
// carries a frame, and the next one waits, so what is queued never grows
// beyond a frame however slow the link. A terminal that does not answer is
// given up on after a time-out, and frames then go as they come.
//
// The round trips also tell the link's rate, and whether frames of the size
// written lately get through in good time.
class TerminalPace {
public:
    using Time = std::chrono::steady_clock::time_point;

    // Device status report; answered CSI 0 n (or CSI 3 n, "malfunction").
    static constexpr std::string_view request = "\x1b[5n";
    // A frame that takes longer than this to get through leaves a picture
    // that changes every second more than a change behind.
    static constexpr std::chrono::milliseconds budget { 500 };
    // Whether the terminal answers is found by the first request: this
    // long without an answer, it is taken as one that does not.
    static constexpr std::chrono::seconds first_answer_time_out { 2 };

    // Whether the next frame is followed by a request: not once the
    // terminal has shown it does not answer, nor while that is not known
    // and the first request is out.
    bool asking() const;
    // Whether nothing was asked yet: the first frame is preceded by a request
    // too, answered at once, so pacing starts before a first frame which may
    // be long.
    bool first() const { return m_state == State::unknown && !m_asked; }
    // A request was written at `now`, `bytes` in all with what was written
    // since the request before it.
    void sent(std::size_t bytes, Time now);
    // Bytes written without a request after them: the next request's
    // answer comes after them too.
    void wrote(std::size_t bytes) { m_unasked += bytes; }
    // An answer came at `now`.
    void answered(Time now);
    // Whether the answers due may be left unread for a while (a second at
    // most, well within the time they are waited for): the link was
    // measured fast enough to carry what they follow in a moment. Every
    // so often one is timed all the same, so that the rate stays current.
    bool may_read_later() const;
    // The answers due now may come while no one looks, and be read later:
    // when they are, they tell nothing of the link's pace.
    void unwatched() { m_untimed = m_due.size(); }
    // Nothing had come when the input was looked at: what comes from now on
    // is seen when it comes.
    void looked() { m_untimed = 0; }
    // When the oldest request due was written (while one is).
    Time oldest_due() const { return m_due.empty() ? Time {} : m_due.front().written; }

    // Whether a frame may be written at `now`: every answer is in, or the
    // terminal is not (or no longer) waited for. While whether it answers
    // is not known, frames go as they come.
    bool ready(Time now);
    // An answer is due.
    bool waiting() const { return !m_due.empty(); }
    // An answer may still come, also to a request given up on (read as an
    // answer then, not as typed keys) for `lost_answers_awaited` after that.
    bool expecting(Time now) const { return answers_expected(now) > 0; }
    // How many answers may still come, those given up on included.
    std::size_t answers_expected(Time now) const
    {
        return m_due.size() + (now - m_lost_since <= lost_answers_awaited ? m_lost : 0);
    }
    static constexpr std::chrono::seconds lost_answers_awaited { 5 };
    // The terminal's driver threw its input away (Ctrl+Z does), answers
    // that had come among it, after those still to come were waited for:
    // the answers due are no longer waited for, nor told from keys, and the
    // terminal is still asked after frames.
    void forget_due();
    // The terminal has answered, and was not given up on since.
    bool answering() const { return m_state == State::answers; }
    // Whether the answers due would all have come by `now` at the pace the
    // link was measured at: their last request is older than four round
    // trips of their bytes, and a tenth of a second more. Not where the
    // pace is not known.
    bool answers_came_by(Time now) const;
    // How long to wait at most for the answers due, from the oldest request.
    std::chrono::milliseconds time_out() const;

    // The link's rate as the round trips showed it lately, in bytes a
    // second; zero before a frame of some size has come back.
    double bytes_per_second() const;
    // The last frames of some size each took longer than `budget` to get
    // through, and so would frames of that size at the rate measured:
    // smaller frames are needed to keep up.
    bool frames_too_slow() const;
    // Where the link is measured slow, the most bytes a frame is written in
    // at one go: what a quarter second carries. A key then finds the link
    // busy for no longer than that (the rest of the frame goes a piece at a
    // time, each once the one before is answered). Zero where the rate is
    // not known or the terminal is not waited for: frames go whole.
    std::size_t piece_bytes() const;

    // Where `text` may be cut at `most` bytes or fewer from its start, for a
    // request to go between its pieces: before an escape sequence that is
    // not inside a string (a sixel or kitty picture, a title), so never
    // inside a sequence or a UTF-8 character. The first such place after
    // `most` where there is none before; the whole text where there is none.
    static std::size_t cut(std::string_view text, std::size_t most);

private:
    enum class State { unknown, answers, silent };
    struct Request {
        Time written;
        std::size_t bytes;
    };
    struct Trip {
        std::size_t bytes;
        std::chrono::duration<double> time;
    };

    void give_up(Time now);

    State m_state = State::unknown;
    bool m_asked = false;
    Time m_first_asked {};
    Time m_last_answer {};
    std::deque<Request> m_due;
    std::size_t m_unasked = 0; // bytes written since the last request
    std::size_t m_lost = 0; // requests given up on
    Time m_lost_since {}; // when the last were
    std::size_t m_untimed = 0; // the oldest due, whose answers are not timed
    int m_untimed_in_a_row = 0; // answers read later since one was timed
    std::deque<Trip> m_trips; // the last few of frames of some size
    std::chrono::duration<double> m_least_trip { -1 }; // of a small request: the link's latency at most
};

}
