#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// A pseudo-terminal for tests: the program side (`terminal()`, a real tty)
// and a reader that collects everything written to it, so writers never
// block on a full buffer.
class Pty {
public:
    Pty(int columns, int rows);
    ~Pty();
    Pty(Pty const&) = delete;
    Pty& operator=(Pty const&) = delete;

    int terminal() const { return m_slave; }
    void type(std::string const& keys);
    // The pixel size too, for terminals that show pixels.
    void set_size(int columns, int rows, int width_pixels = 0, int height_pixels = 0);

    // Everything written so far, and the same, forgotten afterwards.
    std::string output();
    std::string take_output();
    // Waits (up to ten seconds) until the output contains `text`.
    bool wait_for(std::string const& text);

    // Plays a terminal that answers: once `query` has been written to it,
    // `reply` is typed back, as a terminal sends its replies.
    void answer(std::string const& query, std::string const& reply);

private:
    void drain();

    int m_master = -1;
    int m_slave = -1;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::string m_output;
    int m_markers = 0;
    std::string m_query;
    std::string m_reply;
    std::thread m_reader;
};
