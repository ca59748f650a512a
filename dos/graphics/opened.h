#pragma once

#include <memory>
#include <string>

namespace graphics {

// What opening something gave: the thing, or why it could not be opened.
// The problem can be set beside a value, for what went wrong on the way.
template <typename T> struct Opened {
    std::unique_ptr<T> value; // null when it could not be opened
    std::string problem; // a message for standard error, or empty
};

}
