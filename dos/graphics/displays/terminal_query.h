#pragma once

#include "layout.h"

#include <chrono>
#include <string>
#include <string_view>

namespace graphics::displays {

// What a terminal says of itself when asked: the kitty graphics query (a
// tiny image it would accept), the size of a cell in pixels (CSI 16 t), and
// the primary device attributes (CSI c), asked last: every terminal answers
// those, so their reply ends the wait.
inline constexpr std::string_view terminal_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                                   "\x1b[16t"
                                                   "\x1b[c";

struct TerminalReplies {
    bool answered = false; // the device attributes came back
    bool sixel = false; // attribute 4 among them
    bool kitty = false; // the graphics query was accepted
    Size cell_pixels; // zero when not told
    // Whatever else arrived meanwhile: keys typed during the query.
    std::string keys;
    // A reply begun but not finished at the end of the input (or an Escape
    // key, which starts the same way): the rest may be on its way.
    std::string unfinished;
};

// Picks the replies to `terminal_query` out of what the terminal sent.
TerminalReplies parse_replies(std::string_view input);

// Sends the query on `output_fd` and reads `input_fd` (the same terminal,
// in the session's key-by-key mode) until the device attributes come back
// or the deadline passes. It reads a byte at a time, so keys typed after
// the replies stay unread.
TerminalReplies ask_terminal(int input_fd, int output_fd, std::chrono::milliseconds deadline);

}
