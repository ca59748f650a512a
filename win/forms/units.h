#pragma once

#include <cmath>

namespace forms {

// Lengths in the forms layer. Window sizes and designed places are in twips
// (1440 per inch); drawing and run-time places use a container's scale, which
// for a form can be centimetres (567 twips each). Screen pixels are taken at a
// fixed 96 dots per inch (15 twips per pixel) on every screen, so a design has
// the same size in pixels under xcb, Wayland and offscreen, and tests can
// predict every pixel.
inline constexpr double twipsPerInch = 1440.0;
inline constexpr double twipsPerCentimetre = 567.0;
inline constexpr double twipsPerPixel = 15.0;
inline constexpr double twipsPerPoint = 20.0;

constexpr double twipsToPixels(double twips) { return twips / twipsPerPixel; }
constexpr double pixelsToTwips(double pixels) { return pixels * twipsPerPixel; }
constexpr double twipsToCentimetres(double twips) { return twips / twipsPerCentimetre; }
constexpr double centimetresToTwips(double cm) { return cm * twipsPerCentimetre; }

// Whole pixels for a widget's place or size: rounded to the nearest pixel.
inline int twipsToWholePixels(double twips) { return static_cast<int>(std::lround(twipsToPixels(twips))); }

// The unit a container measures its drawing and its children's places in.
enum class ScaleMode {
    Twips = 1,
    Points = 2,
    Pixels = 3,
    Inches = 5,
    Millimetres = 6,
    Centimetres = 7,
};

// Twips in one unit of a scale mode.
constexpr double twipsPerUnit(ScaleMode mode)
{
    switch (mode) {
    case ScaleMode::Twips:
        return 1.0;
    case ScaleMode::Points:
        return twipsPerPoint;
    case ScaleMode::Pixels:
        return twipsPerPixel;
    case ScaleMode::Inches:
        return twipsPerInch;
    case ScaleMode::Millimetres:
        return twipsPerCentimetre / 10.0;
    case ScaleMode::Centimetres:
        return twipsPerCentimetre;
    }
    return 1.0;
}

// Converts between a container's units and twips or pixels.
struct Scale {
    ScaleMode mode = ScaleMode::Twips;

    constexpr double toTwips(double units) const { return units * twipsPerUnit(mode); }
    constexpr double fromTwips(double twips) const { return twips / twipsPerUnit(mode); }
    constexpr double toPixels(double units) const { return twipsToPixels(toTwips(units)); }
    constexpr double fromPixels(double pixels) const { return fromTwips(pixelsToTwips(pixels)); }
};

// A place and size in twips, as a design gives it.
struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

}
