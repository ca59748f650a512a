#pragma once

namespace graphics::displays {

// What take_key returns for events that stand for a key.
inline constexpr int key_window_closed = 27; // as Escape
inline constexpr int key_end_of_input = 4; // as Ctrl+D

}
