#pragma once

#include "layout.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace graphics::displays {

// What a terminal says of itself when asked: the kitty graphics query (a
// tiny image it would accept); whether it edits an image it holds in place
// (a 1 × 1 test image sent silently, edited as an animation frame, which is
// answered, then dropped silently); the size of a cell in pixels (CSI 16 t);
// the secondary device attributes (CSI > c: which terminal it is, where it
// answers them); and the primary device attributes (CSI c), asked last:
// every terminal answers those, so their reply ends the wait.
inline constexpr std::string_view terminal_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                                   "\x1b_Ga=t,i=32,s=1,v=1,f=24,q=2;AAAA\x1b\\"
                                                   "\x1b_Ga=f,r=1,i=32,x=0,y=0,s=1,v=1,f=24;AAAA\x1b\\"
                                                   "\x1b_Ga=d,d=I,i=32,q=2\x1b\\"
                                                   "\x1b[16t"
                                                   "\x1b[>c"
                                                   "\x1b[c";

struct TerminalReplies {
    bool answered = false; // the device attributes came back
    bool sixel = false; // attribute 4 among them
    bool kitty = false; // the graphics query was accepted
    bool kitty_edits = false; // and so was the edit of the test image
    Size cell_pixels; // zero when not told
    // The secondary device attributes' first two numbers, the terminal's
    // type and version; -1 where not told.
    int terminal_type = -1;
    int terminal_version = -1;
    int status = 0; // answers to status requests (CSI 5 n), CSI 0 n or CSI 3 n
    // Whatever else arrived meanwhile: keys typed during the query.
    std::string keys;
    // A reply begun but not finished at the end of the input (or an Escape
    // key, which starts the same way): the rest may be on its way.
    std::string unfinished;
};

// Reads what the terminal sends, a byte at a time, in one pass: the replies
// to `terminal_query` and to status requests are picked out, the rest are
// keys. What it keeps is
// bounded, whatever arrives: a reply longer than any real one is taken as
// keys, and of the keys only the first few are kept (they only tell that a
// key was pressed; keys read here never reach the shell).
class ReplyReader {
public:
    static constexpr std::size_t longest_reply = 256;
    static constexpr std::size_t kept_keys = 64;

    void take(char byte);
    void take(std::string_view bytes);
    // What came so far; `unfinished` holds a reply begun but cut off.
    TerminalReplies const& replies() const { return m_replies; }
    // The beginning kept so far was no reply: counted with the keys.
    void end_unfinished();
    // Hands over the keys read so far.
    std::string take_keys();
    // Hands over the count of status answers read so far.
    int take_status();

private:
    enum class State { ground, escape, csi, apc, kitty, kitty_escape };
    void add_key(char);
    void fail();
    void csi_final(char);
    void kitty_reply(std::string_view body);

    TerminalReplies m_replies;
    State m_state = State::ground;
    char m_marker = 0; // '?' or '>' after ESC [, or none
    std::vector<int> m_parameters;
};

// Picks the replies to `terminal_query` out of what the terminal sent.
TerminalReplies parse_replies(std::string_view input);

// The pixel size of a cell a screen can have; larger, or nothing, is taken
// as unknown (a zero size), whatever a terminal reports.
inline constexpr int max_cell_pixels = 512;
Size plausible_cell_pixels(Size);
// The same from the terminal's size in cells and in pixels (TIOCGWINSZ),
// whose pixel sides are believed up to this.
inline constexpr int max_window_pixels = 16384;
Size cell_pixels_of_window(int columns, int rows, int width_pixels, int height_pixels);

// Sends the query on `output_fd` and reads `input_fd` (the same terminal,
// in the session's key-by-key mode) until the device attributes come back,
// the deadline passes, or more has come than any terminal answers (a flood
// stays unread). It reads a byte at a time, so keys typed after the replies
// stay unread.
TerminalReplies ask_terminal(int input_fd, int output_fd, std::chrono::milliseconds deadline);

}
