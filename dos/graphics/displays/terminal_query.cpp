#include "terminal_query.h"

#include "terminal_writer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace graphics::displays {

void ReplyReader::add_key(char byte)
{
    if (m_replies.keys.size() < kept_keys)
        m_replies.keys += byte;
}

// What was kept as a possible reply is none: its Escape is a key, and the
// bytes after it are read again (one of them may begin a reply).
void ReplyReader::fail()
{
    std::string const kept = std::move(m_replies.unfinished);
    m_replies.unfinished.clear();
    m_state = State::ground;
    if (kept.empty())
        return;
    add_key(kept.front());
    take(std::string_view(kept).substr(1));
}

void ReplyReader::end_unfinished()
{
    for (char const byte : m_replies.unfinished)
        add_key(byte);
    m_replies.unfinished.clear();
    m_state = State::ground;
}

// The body of ESC _ G body ESC \: keys, a semicolon, and OK or an error.
// Of the test image's replies the last decides: a terminal that answers its
// silent transmission too answers the edit after it.
void ReplyReader::kitty_reply(std::string_view body)
{
    std::size_t const semicolon = body.find(';');
    if (semicolon == std::string_view::npos)
        return;
    bool const ok = body.substr(semicolon + 1) == "OK";
    std::string_view keys = body.substr(0, semicolon);
    while (!keys.empty()) {
        std::size_t const comma = keys.find(',');
        std::string_view const key = keys.substr(0, comma);
        if (key == "i=31")
            m_replies.kitty = ok;
        else if (key == "i=32")
            m_replies.kitty_edits = ok;
        keys = comma == std::string_view::npos ? std::string_view {} : keys.substr(comma + 1);
    }
}

std::string ReplyReader::take_keys() { return std::exchange(m_replies.keys, {}); }

int ReplyReader::take_status() { return std::exchange(m_replies.status, 0); }

// ESC [ ? 62;4 c (device attributes), ESC [ > 1;115;0 c (secondary ones),
// ESC [ 6;20;9 t (cell size) or ESC [ 0 n (status); any other final byte
// (the keys that send ESC [ A) makes it no reply.
void ReplyReader::csi_final(char final_byte)
{
    if (final_byte == 'c' && m_marker == '>') {
        m_replies.terminal_type = m_parameters[0];
        m_replies.terminal_version = m_parameters.size() > 1 ? m_parameters[1] : -1;
    } else if (final_byte == 'c' && m_marker == '?') {
        m_replies.answered = true;
        for (std::size_t i = 1; i < m_parameters.size(); ++i) // the first is the terminal's class
            if (m_parameters[i] == 4)
                m_replies.sixel = true;
    } else if (final_byte == 't' && m_marker == 0 && m_parameters.size() == 3 && m_parameters[0] == 6) {
        m_replies.cell_pixels = plausible_cell_pixels({ m_parameters[2], m_parameters[1] });
    } else if (final_byte == 'n'
        && (m_replies.unfinished == "\x1b[0n" || m_replies.unfinished == "\x1b[3n")) {
        ++m_replies.status;
    } else {
        return fail();
    }
    m_replies.unfinished.clear();
    m_state = State::ground;
}

void ReplyReader::take(std::string_view bytes)
{
    for (char const byte : bytes)
        take(byte);
}

void ReplyReader::take(char byte)
{
    if (m_state == State::ground) {
        if (byte != '\x1b')
            return add_key(byte);
        m_replies.unfinished = byte;
        m_state = State::escape;
        return;
    }
    if (m_replies.unfinished.size() >= longest_reply)
        fail(); // too long for a reply: keys, and this byte begins afresh
    if (m_state == State::ground)
        return take(byte);
    m_replies.unfinished += byte;
    switch (m_state) {
    case State::ground:
        break;
    case State::escape:
        if (byte == '[') {
            m_state = State::csi;
            m_marker = 0;
            m_parameters.assign(1, 0);
        } else if (byte == '_') {
            m_state = State::apc;
        } else {
            fail();
        }
        break;
    case State::csi:
        if (byte >= '0' && byte <= '9') {
            int& value = m_parameters.back();
            if (value < 100000)
                value = value * 10 + (byte - '0');
        } else if (byte == ';') {
            m_parameters.push_back(0);
        } else if ((byte == '?' || byte == '>') && m_replies.unfinished.size() == 3) {
            m_marker = byte;
        } else if (byte >= 0x40 && byte <= 0x7e) {
            csi_final(byte);
        } else {
            fail();
        }
        break;
    case State::apc:
        if (byte == 'G')
            m_state = State::kitty;
        else
            fail();
        break;
    case State::kitty:
        if (byte == '\x1b')
            m_state = State::kitty_escape;
        break;
    case State::kitty_escape:
        if (byte == '\\') {
            kitty_reply(std::string_view(m_replies.unfinished).substr(3, m_replies.unfinished.size() - 5));
            m_replies.unfinished.clear();
            m_state = State::ground;
        } else if (byte != '\x1b') {
            m_state = State::kitty;
        }
        break;
    }
}

TerminalReplies parse_replies(std::string_view input)
{
    ReplyReader reader;
    reader.take(input);
    return reader.replies();
}

Size plausible_cell_pixels(Size cell)
{
    bool const plausible = cell.width >= 1 && cell.width <= max_cell_pixels && cell.height >= 1
        && cell.height <= max_cell_pixels;
    return plausible ? cell : Size {};
}

Size cell_pixels_of_window(int columns, int rows, int width_pixels, int height_pixels)
{
    if (columns <= 0 || rows <= 0 || width_pixels <= 0 || height_pixels <= 0
        || width_pixels > max_window_pixels || height_pixels > max_window_pixels)
        return {};
    return plausible_cell_pixels({ width_pixels / columns, height_pixels / rows });
}

TerminalReplies ask_terminal(int input_fd, int output_fd, std::chrono::milliseconds deadline)
{
    using Clock = std::chrono::steady_clock;
    if (!write_fully(output_fd, terminal_query.data(), terminal_query.size()))
        return {};
    auto const end = Clock::now() + deadline;
    ReplyReader reader;
    // A terminal's answers are short: more than this is a flood, left unread.
    constexpr std::size_t most = 4096;
    for (std::size_t read = 0; read < most && !reader.replies().answered; ++read) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd in { input_fd, POLLIN, 0 };
        int const ready = ::poll(&in, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(in.revents & POLLIN))
            break;
        char byte = 0;
        ssize_t const got = ::read(input_fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            break;
        // The device attributes come last; nothing more is read after them.
        reader.take(byte);
    }
    return reader.replies();
}

}
