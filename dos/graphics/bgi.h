#pragma once

// The graphics operations by their BGI names, over a 16-colour surface that
// a display shows. One picture is open at a time, between initgraph and
// closegraph; like the library they imitate, they keep the current colour,
// text style and last result between calls.

#include "display.h"
#include "fonts/stroke_font.h"

#include <functional>

namespace graphics {

// Driver and mode numbers.
inline constexpr int DETECT = 0;
inline constexpr int EGA = 3;
inline constexpr int VGA = 9;
inline constexpr int EGALO = 0, EGAHI = 1;
inline constexpr int VGALO = 0, VGAMED = 1, VGAHI = 2;

// Results.
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;
inline constexpr int grNoLoadMem = -5;
inline constexpr int grNoScanMem = -6;
inline constexpr int grNoFloodMem = -7;
inline constexpr int grFontNotFound = -8;
inline constexpr int grNoFontMem = -9;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;
inline constexpr int grIOerror = -12;
inline constexpr int grInvalidFont = -13;
inline constexpr int grInvalidFontNum = -14;
inline constexpr int grInvalidVersion = -18;

// Text.
inline constexpr int DEFAULT_FONT = 0, TRIPLEX_FONT = 1;
inline constexpr int HORIZ_DIR = 0, VERT_DIR = 1;
inline constexpr int LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2;
inline constexpr int BOTTOM_TEXT = 0, TOP_TEXT = 2;

// The driver and font images linked into the program; registering them makes
// initgraph and settextstyle find them without reading any file.
struct DriverImage {
    char const* name;
};
struct FontImage {
    char const* name;
    StrokeFont const& (*font)();
};
extern DriverImage const EGAVGA_driver;
extern FontImage const triplex_font;

// Return the driver or font number, or a negative result.
int registerbgidriver(DriverImage const&);
int registerbgifont(FontImage const&);

// Before initgraph: the environment variable whose value (window or terminal)
// chooses the display by hand, and the program's name, which titles a window.
// Without it the displays are tried in turn and a window takes the process's
// name.
void setdisplay(char const* variable, char const* name);

// Opens the picture: with *driver DETECT, the best mode of the adapter found;
// else the mode asked for. On failure *driver holds the (negative) result.
// The path is where driver files would be; none are ever read.
void initgraph(int* driver, int* mode, char const* path);
void closegraph();

// The result of the last operation that had one, then grOk again.
int graphresult();
char const* grapherrormsg(int result);

int getmaxx();
int getmaxy();
int getmaxcolor();
int getcolor();
void setcolor(int colour);

void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void circle(int x, int y, int radius);

void settextstyle(int font, int direction, int size);
void settextjustify(int horizontal, int vertical);
void outtextxy(int x, int y, char const* text);
int textwidth(char const* text);
int textheight(char const* text);

// For tests and tools: which adapter detection finds and what opens the
// display, instead of the real detection. An empty opener restores it.
enum class Adapter { ega, vga };
using DisplayOpener = std::function<DisplayChoice(int width, int height)>;
void use_display_opener(DisplayOpener, Adapter = Adapter::vga);

// For the console routines: the open display (or null) and the picture.
Display* active_display();
Surface const* active_surface();

// Shows what was drawn since the last time, if anything.
void present_changes();

}
