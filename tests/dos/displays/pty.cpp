/*
 * A background thread moves what arrives at the pty's master end into m_output, which the other
 * methods read or empty under m_mutex. The same thread sends the reply set by answer(), so a
 * program that waits for it needs no help from the test's own thread. Keys go in through the
 * master, while take_output() writes its marker through the slave, as the program would.
 */
#include "pty.h"

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

Pty::Pty(int columns, int rows)
{
    winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    // Started last: drain() uses m_master, which openpty has to fill in first.
    m_reader = std::thread([this] { drain(); });
}

Pty::~Pty()
{
    m_stop = true;
    // The reader has to be gone before the descriptors it polls and reads are closed.
    m_reader.join();
    ::close(m_slave);
    ::close(m_master);
}

void Pty::drain()
{
    char buffer[4096];
    while (!m_stop) {
        pollfd in { m_master, POLLIN, 0 };
        // The 10 ms limit lets the loop see m_stop even when nothing is written.
        if (::poll(&in, 1, 10) <= 0)
            continue;
        ssize_t const got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_output.append(buffer, static_cast<std::size_t>(got));
        // Searching all the output kept so far finds a query split over two reads. Clearing
        // m_query afterwards sends the reply once.
        if (!m_query.empty() && m_output.find(m_query) != std::string::npos) {
            [[maybe_unused]] auto const written = ::write(m_master, m_reply.data(), m_reply.size());
            m_query.clear();
        }
    }
}

void Pty::answer(std::string const& query, std::string const& reply)
{
    std::lock_guard lock(m_mutex);
    m_query = query;
    m_reply = reply;
}

void Pty::type(std::string const& keys)
{
    [[maybe_unused]] auto const written = ::write(m_master, keys.data(), keys.size());
}

void Pty::set_size(int columns, int rows, int width_pixels, int height_pixels)
{
    winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(width_pixels);
    size.ws_ypixel = static_cast<unsigned short>(height_pixels);
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

std::string Pty::output()
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

std::string Pty::take_output()
{
    // Output keeps its order: once a marker written after it arrives, all
    // of it has.
    std::string const marker = "<end of output " + std::to_string(++m_markers) + ">";
    [[maybe_unused]] auto const written = ::write(m_slave, marker.data(), marker.size());
    // Called before the lock is taken, since wait_for() locks the same mutex through output().
    wait_for(marker);
    std::lock_guard lock(m_mutex);
    std::string out = std::exchange(m_output, {});
    if (auto const at = out.find(marker); at != std::string::npos)
        out.erase(at, marker.size());
    return out;
}

bool Pty::wait_for(std::string const& text)
{
    for (int i = 0; i < 1000; ++i) {
        if (output().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
