#pragma once

#include "bitmap_font.h"
#include "stroke_font.h"

namespace graphics::fonts {

// Roman triplex, converted from the Hershey fonts.
StrokeFont const& triplex();

// The 8 × 8 console font.
BitmapFont const& vga8();

}
