#include "terminal_query.h"

#include "terminal_writer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace graphics::displays {

namespace {

    // The length of a kitty graphics reply at the start of `input`
    // (ESC _ G ... ESC \), or 0.
    std::size_t kitty_reply(std::string_view input, TerminalReplies& replies)
    {
        if (!input.starts_with("\x1b_G"))
            return 0;
        std::size_t const end = input.find("\x1b\\", 3);
        if (end == std::string_view::npos)
            return 0;
        std::string_view const body = input.substr(3, end - 3);
        if (body == "i=31;OK")
            replies.kitty = true;
        return end + 2;
    }

    // The length of a device attributes or cell size reply at the start of
    // `input` (ESC [ ? 62;4 c, ESC [ 6;20;9 t), or 0. Other sequences, such
    // as the keys that send ESC [ A, are not replies.
    std::size_t csi_reply(std::string_view input, TerminalReplies& replies)
    {
        if (!input.starts_with("\x1b["))
            return 0;
        std::size_t at = 2;
        bool const is_private = at < input.size() && input[at] == '?';
        if (is_private)
            ++at;
        std::vector<int> parameters { 0 };
        for (; at < input.size(); ++at) {
            char const c = input[at];
            if (c >= '0' && c <= '9') {
                if (parameters.back() < 100000)
                    parameters.back() = parameters.back() * 10 + (c - '0');
            } else if (c == ';') {
                parameters.push_back(0);
            } else {
                break;
            }
        }
        if (at >= input.size())
            return 0;
        char const final_byte = input[at];
        if (final_byte == 'c' && is_private) {
            replies.answered = true;
            for (std::size_t i = 1; i < parameters.size(); ++i) // the first is the terminal's class
                if (parameters[i] == 4)
                    replies.sixel = true;
            return at + 1;
        }
        if (final_byte == 't' && !is_private && parameters.size() == 3 && parameters[0] == 6) {
            if (parameters[1] > 0 && parameters[2] > 0)
                replies.cell_pixels = { parameters[2], parameters[1] };
            return at + 1;
        }
        return 0;
    }

    // Whether `input` could grow into a reply: a start of one, cut off.
    bool could_be_reply(std::string_view input)
    {
        if (input == "\x1b" || input == "\x1b_")
            return true;
        if (input.starts_with("\x1b_G"))
            return input.find("\x1b\\") == std::string_view::npos;
        if (!input.starts_with("\x1b["))
            return false;
        for (std::size_t at = 2; at < input.size(); ++at) {
            char const c = input[at];
            if (!(c >= '0' && c <= '9') && c != ';' && !(c == '?' && at == 2))
                return false;
        }
        return true;
    }

}

TerminalReplies parse_replies(std::string_view input)
{
    TerminalReplies replies;
    std::size_t at = 0;
    while (at < input.size()) {
        if (input[at] == '\x1b') {
            std::string_view const rest = input.substr(at);
            std::size_t length = kitty_reply(rest, replies);
            if (length == 0)
                length = csi_reply(rest, replies);
            if (length > 0) {
                at += length;
                continue;
            }
            if (could_be_reply(rest)) {
                replies.unfinished = rest;
                break;
            }
        }
        replies.keys += input[at];
        ++at;
    }
    return replies;
}

TerminalReplies ask_terminal(int input_fd, int output_fd, std::chrono::milliseconds deadline)
{
    using Clock = std::chrono::steady_clock;
    if (!write_fully(output_fd, terminal_query.data(), terminal_query.size()))
        return {};
    auto const end = Clock::now() + deadline;
    std::string received;
    for (;;) {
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
        received += byte;
        // The device attributes come last; nothing more is read after them.
        if (byte == 'c' && parse_replies(received).answered)
            break;
    }
    return parse_replies(received);
}

}
